#include "CDDRFeedBackSettingDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "CMotorSetupWizardDialog.h"
#include "MotorLink.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CDDRFeedBackSettingDlg::CDDRFeedBackSettingDlg(QWidget* parent) : CBaseDialog(parent) {
  setObjectName("6810");
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(U("反馈参数配置"), this);
  auto* g = new QGridLayout(group);
  m_lists.Create(group);
  g->addWidget(new QLabel(U("位置反馈类型"), group), 0, 0);
  g->addWidget(m_lists.type, 0, 1, 1, 2);
  g->addWidget(new QLabel(U("信号类型"), group), 1, 0);
  g->addWidget(m_lists.signal, 1, 1);
  g->addWidget(m_lists.resolution, 1, 2);
  g->addWidget(new QLabel(U("编码器分辨率"), group), 2, 0);
  m_edit = new QLineEdit(group);
  m_edit->setObjectName("6830");
  g->addWidget(m_edit, 2, 1);
  m_range = new QLabel(group);
  m_range->setObjectName("6759");
  g->addWidget(m_range, 2, 2);
  g->setColumnStretch(1, 1);
  top->addWidget(group);
  top->addStretch(1);
  connect(m_lists.type, &QComboBox::activated, this, [this] { m_lists.Rebuild(); });
}

void CDDRFeedBackSettingDlg::ReadFromDrive(const MotorLink& link) {
  double v = 0;
  if (link.ReadValue("P0100", v, 10)) {
    m_readP0100 = true;
    m_p0100 = static_cast<int>(v);
  }
  if (link.ReadValue("P0105", v, 10) && v >= 0) m_resolution = static_cast<uint32_t>(v);
}

void CDDRFeedBackSettingDlg::UpdateControls() {
  if (m_readP0100) m_lists.Show(motorwizard::DecodeP0100(m_p0100));
  m_edit->setText(QString::number(m_resolution));
  if (m_owner) m_range->setText(QString::fromStdString(motor::RangeText(m_owner->Context().link, "P0105")));
}

bool CDDRFeedBackSettingDlg::Take() {
  uint32_t v = 0;
  if (!typednum::UInt32(m_edit->text(), &v)) {
    motorqt::Show(this, CDriveWindow::NotAnInteger().toStdString());
    return false;
  }
  m_resolution = v;
  return true;
}

bool CDDRFeedBackSettingDlg::OnWizardBack() {
  ColourBox(false);
  return true;
}

bool CDDRFeedBackSettingDlg::OnWizardNext() {
  if (!Take()) return false;
  std::string message;
  if (!motor::CheckRange(m_owner->Context().link, "P0100", motorwizard::EncodeP0100(false, m_lists.Choice()),
                         message)) {
    motorqt::Show(this, message);
    return false;
  }
  ColourBox(false);
  return true;
}

bool CDDRFeedBackSettingDlg::OnSetActive(int reason) {
  if (reason == 1) EnableBack(true);
  else SetNextButtonText(U("下一步"));
  ColourBox(true);
  return true;
}

void CDDRFeedBackSettingDlg::CollectParameters(ParameterValueMap& values) {
  if (!Take()) return;
  values["P0100"] = motorwizard::EncodeP0100(false, m_lists.Choice());
  values["P0105"] = m_resolution;
}
