#pragma once
#include <QComboBox>
#include <string>

// A plain drop-down list that selects a drive parameter's option: the
// catalogue's option texts in text order, each entry carrying the option's
// value. A card's read selects the entry of the value read, its write
// writes the selected entry's value (not its position in the sorted list).
class CSelectorList : public QComboBox {
  Q_OBJECT
 public:
  CSelectorList(const std::string& code, QWidget* parent = nullptr);

  const std::string& Code() const { return m_code; }
  // Empties the list and fills it from the catalogue; the entry of the
  // record's current value is selected. A missing code leaves it empty.
  void Fill();
  // Selects the entry of value; none when no entry has it.
  void SelectValue(int64_t value);
  // The selected entry's value, -1 without a selection.
  int64_t Value() const;

 private:
  std::string m_code;
};
