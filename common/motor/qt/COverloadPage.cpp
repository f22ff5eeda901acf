#include "COverloadPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CMotorSetupWizardDialog.h"
#include "MotorLink.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

COverloadPage::COverloadPage(int templateId, std::vector<Preset> presets, QWidget* parent)
    : CBaseDialog(parent), m_presets(std::move(presets)) {
  setObjectName(QString::number(templateId));
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(U("过载保护设定"), this);
  auto* v = new QVBoxLayout(group);
  auto* radios = new QHBoxLayout;
  for (const Preset& p : m_presets) {
    auto* r = new QRadioButton(U(p.text), group);
    r->setObjectName(QString::number(p.id));
    connect(r, &QRadioButton::clicked, this, &COverloadPage::ApplyPreset);
    radios->addWidget(r);
    m_radios.push_back(r);
  }
  radios->addStretch(1);
  v->addLayout(radios);
  auto* g = new QGridLayout;
  auto edit = [&](int id, const char* caption, int row) {
    g->addWidget(new QLabel(U(caption), group), row, 0);
    auto* e = new QLineEdit(group);
    e->setObjectName(QString::number(id));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    g->addWidget(e, row, 1);
    g->addWidget(new QLabel(U("%"), group), row, 2);
    return e;
  };
  m_compressionEdit = edit(6619, "电机过载电流压缩倍数：", 0);
  m_gainEdit = edit(6617, "过载保护增益：", 1);
  g->setColumnStretch(1, 1);
  v->addLayout(g);
  auto* note = new QLabel(U("注：若电机过载能力较弱，请根据实际情况降低上述两个系数。过载保护系数越小，则驱动器过载保护报警越灵敏"),
                          group);
  note->setWordWrap(true);
  v->addWidget(note);
  top->addWidget(group);
  top->addStretch(1);
  Radio(6616)->setChecked(true);
  ApplyPreset();
}

QRadioButton* COverloadPage::Radio(int id) const {
  for (size_t i = 0; i < m_presets.size(); ++i)
    if (m_presets[i].id == id) return m_radios[i];
  return nullptr;
}

void COverloadPage::ApplyPreset() {
  m_compressionEdit->setEnabled(false);
  m_gainEdit->setEnabled(false);
  for (size_t i = 0; i < m_presets.size(); ++i) {
    if (!m_radios[i]->isChecked()) continue;
    if (m_presets[i].value > 0) {
      m_compression = m_gain = m_presets[i].value;
    } else {
      m_compressionEdit->setEnabled(true);
      m_gainEdit->setEnabled(true);
    }
    break;
  }
  UpdateControls();
}

void COverloadPage::ReadFromDrive(const MotorLink& link) {
  double v = 0;
  if (link.ReadValue("P0814", v, 10)) m_gain = static_cast<int>(v);
  if (link.ReadValue("P0823", v, 10)) m_compression = static_cast<int>(v);
}

void COverloadPage::UpdateControls() {
  m_compressionEdit->setText(QString::number(m_compression));
  m_gainEdit->setText(QString::number(m_gain));
}

bool COverloadPage::Take() {
  int c = 0, g = 0;
  if (!typednum::Int32(m_compressionEdit->text(), &c) || !typednum::Int32(m_gainEdit->text(), &g)) {
    motorqt::Show(this, CDriveWindow::NotAnInteger().toStdString());
    return false;
  }
  m_compression = c;
  m_gain = g;
  return true;
}

bool COverloadPage::OnWizardBack() {
  ColourBox(false);
  return true;
}

bool COverloadPage::OnWizardNext() {
  ColourBox(false);
  if (!Take()) return false;
  const MotorLink& link = m_owner->Context().link;
  std::string message;
  if (!motor::CheckRange(link, "P0814", m_gain, message) || !motor::CheckRange(link, "P0823", m_compression, message)) {
    motorqt::Show(this, message);
    return false;
  }
  return true;
}

bool COverloadPage::OnSetActive(int) {
  ColourBox(true);
  SetNextButtonText(U("完成"));
  return true;
}

void COverloadPage::CollectParameters(ParameterValueMap& values) {
  values["P0814"] = m_gain;
  values["P0823"] = m_compression;
}

CDDLOverloadSettingChildDlg::CDDLOverloadSettingChildDlg(QWidget* parent)
    : COverloadPage(6812, {{6615, "平板型", 100}, {6613, "U型", 90}, {6614, "桶型", 85}, {6616, "自定义", 0}}, parent) {}

CDDROverloadSettingChildDlg::CDDROverloadSettingChildDlg(QWidget* parent)
    : COverloadPage(6079, {{6615, "内转子", 100}, {6613, "外转子", 90}, {6616, "自定义", 0}}, parent) {}
