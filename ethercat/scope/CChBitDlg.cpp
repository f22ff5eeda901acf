#include "CChBitDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>

#include "ScopeTypes.h"
#include "TranslateDialog.h"

const std::array<uint32_t, 16> CChBitDlg::kColours = {
    Rgb(128, 0, 128),  Rgb(22, 30, 101),  Rgb(64, 0, 64),   Rgb(0, 128, 128),  Rgb(255, 0, 0),   Rgb(128, 255, 255),
    Rgb(255, 0, 255),  Rgb(64, 128, 128), Rgb(255, 128, 0), Rgb(150, 45, 255), Rgb(165, 42, 0),  Rgb(0, 64, 240),
    Rgb(255, 0, 128),  Rgb(255, 128, 128), Rgb(0, 128, 255), Rgb(0, 255, 128)};

CChBitDlg::CChBitDlg(uint32_t bits, const std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent), m_bits(bits & 0xFFFF), m_names(names) {
  setObjectName("IDD_183");
  setWindowTitle(QString::fromUtf8("通道比特位选择"));
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < 16; ++i) {
    const QString name = size_t(i) < m_names.size() ? QString::fromStdString(m_names[size_t(i)]) : QString();
    auto* box = new QCheckBox(QString("bit%1: %2").arg(i).arg(name));
    box->setObjectName(QString("c%1").arg(1263 + i));
    SetControlId(box, 1263 + i);
    box->setChecked((m_bits >> i) & 1);
    m_box[size_t(i)] = box;
    grid->addWidget(box, i % 8, i / 8);
  }
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QString::fromUtf8("确 定"), QDialogButtonBox::AcceptRole)->setObjectName("c1");
  buttons->addButton(QString::fromUtf8("取 消"), QDialogButtonBox::RejectRole)->setObjectName("c2");
  connect(buttons, &QDialogButtonBox::accepted, this, &CChBitDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CChBitDlg::reject);
  grid->addWidget(buttons, 8, 0, 1, 2);
  TranslateDialog(this, 183);
}

void CChBitDlg::accept() {
  m_selectedNames.clear();
  m_selectedColours.clear();
  for (int i = 0; i < 16; ++i) {
    if (m_box[size_t(i)]->isChecked()) {
      m_bits |= 1u << i;
      m_selectedNames.push_back(size_t(i) < m_names.size() ? m_names[size_t(i)] : std::string());
      m_selectedColours.push_back(kColours[size_t(i)]);
    } else {
      m_bits &= ~(1u << i);
    }
  }
  QDialog::accept();
}
