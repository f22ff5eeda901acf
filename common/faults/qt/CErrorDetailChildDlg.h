#pragma once
#include "TCard.h"
#include <string>

class CErrorDictionary;
class CGlbError;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The panel with one fault's details: code key, names, cause, detection and
// remedy, level and whether it can be reset. Shared by the current-fault
// page and the dictionary browser. Enter and Escape never close it and the
// three text fields have no context menu.
class CErrorDetailChildDlg : public TCard {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 6132;

  CErrorDetailChildDlg(const CErrorDictionary& dictionary, QWidget* parent = nullptr);

  // Fills the panel from the dictionary: an empty key clears it, an unknown
  // key leaves it as it is.
  void ShowFault(const std::string& key);
  void ClearFault();
  void ShowRecord(const CGlbError& record);

  // The field with the control identifier (6738-6740, 1009-1011, 6750, 6751).
  QString FieldText(int id) const;

 private:
  const CErrorDictionary& m_dictionary;
  QLineEdit* m_code = nullptr;
  QLineEdit* m_main = nullptr;
  QLineEdit* m_sub = nullptr;
  QPlainTextEdit* m_cause = nullptr;
  QPlainTextEdit* m_detection = nullptr;
  QPlainTextEdit* m_remedy = nullptr;
  QLabel* m_level = nullptr;
  QLabel* m_resettable = nullptr;
};
