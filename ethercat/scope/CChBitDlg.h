// Choice of the bits of a word-bit scope channel that are drawn as bit
// traces: one box per bit, labelled with the bit's name; each chosen bit
// is drawn in the fixed colour of its bit number.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;

class CChBitDlg : public QDialog {
  Q_OBJECT
 public:
  // Fewer than sixteen names leave the remaining boxes with their bit number only.
  CChBitDlg(uint32_t bits, const std::vector<std::string>& names, QWidget* parent = nullptr);

  uint32_t Bits() const { return m_bits; }
  const std::vector<std::string>& Names() const { return m_selectedNames; }
  const std::vector<uint32_t>& Colours() const { return m_selectedColours; }
  QCheckBox* Box(int bit) const { return m_box[size_t(bit)]; }
  void accept() override;

  static const std::array<uint32_t, 16> kColours;

 private:
  uint32_t m_bits;
  std::vector<std::string> m_names;
  std::vector<std::string> m_selectedNames;
  std::vector<uint32_t> m_selectedColours;
  std::array<QCheckBox*, 16> m_box{};
};
