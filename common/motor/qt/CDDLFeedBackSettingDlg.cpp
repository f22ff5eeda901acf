#include "CDDLFeedBackSettingDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CFeedbackChildDlg.h"
#include "CMotorSetupWizardDialog.h"
#include "MotorLink.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CDDLFeedBackSettingDlg::CDDLFeedBackSettingDlg(MotorWizardForm form, QWidget* parent)
    : CBaseDialog(parent), m_form(form) {
  setObjectName("6053");
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(U("反馈参数配置"), this);
  auto* g = new QGridLayout(group);
  int row = 0;
  if (!Quillfen()) {
    m_lists.Create(group);
    g->addWidget(new QLabel(U("位置反馈类型"), group), row, 0);
    g->addWidget(m_lists.type, row++, 1, 1, 2);
    g->addWidget(new QLabel(U("信号类型"), group), row, 0);
    g->addWidget(m_lists.signal, row, 1);
    g->addWidget(m_lists.resolution, row++, 2);
    g->addWidget(new QLabel(U("栅尺分辨率"), group), row, 0);
    m_scale = new QLineEdit(group);
    m_scale->setObjectName("6503");
    g->addWidget(m_scale, row, 1);
    m_scaleRange = new QLabel(U("um"), group);
    m_scaleRange->setObjectName("6552");
    g->addWidget(m_scaleRange, row++, 2);
    connect(m_lists.type, &QComboBox::activated, this, [this] { m_lists.Rebuild(); });
  } else {
    g->addWidget(new QLabel(U("编码器反馈信号形态"), group), row, 0);
    m_kind = new QComboBox(group);
    m_kind->setObjectName("6783");
    m_kind->addItem(U("AB模拟量带Z"), 0);
    m_kind->addItem(U("AB模拟量不带Z"), 2);
    m_kind->addItem(U("AB脉冲带Z"), 3);
    m_kind->addItem(U("AB脉冲不带Z"), 4);
    g->addWidget(m_kind, row++, 1, 1, 2);
    m_hall = new QCheckBox(U("装有霍尔"), group);
    m_hall->setObjectName("6270");
    m_ptc = new QCheckBox(U("装有PTC"), group);
    m_ptc->setObjectName("6271");
    g->addWidget(m_hall, row, 1);
    g->addWidget(m_ptc, row++, 2);
    m_lineNote = new QLabel(U("编码器线数：8388608p/(N-N极距)"), group);
    m_lineNote->setObjectName("6632");
    g->addWidget(m_lineNote, row++, 0, 1, 3);
    m_panelFrame = new QWidget(group);
    m_panelFrame->setObjectName("6633");
    auto* pf = new QVBoxLayout(m_panelFrame);
    pf->setContentsMargins(0, 0, 0, 0);
    m_panel = new CFeedbackChildDlg(m_panelFrame);
    pf->addWidget(m_panel);
    m_panelFrame->hide();
    g->addWidget(m_panelFrame, row++, 0, 1, 3);
    connect(m_kind, &QComboBox::activated, this, [this] { ShowPanel(); });
  }
  m_optical = new QRadioButton(U("光栅"), group);
  m_optical->setObjectName("6570");
  m_magnetic = new QRadioButton(U("磁栅"), group);
  m_magnetic->setObjectName("6571");
  g->addWidget(m_optical, row, 1);
  g->addWidget(m_magnetic, row++, 2);
  g->addWidget(new QLabel(U("磁栅栅距"), group), row, 0);
  m_pitch = new QLineEdit(group);
  m_pitch->setObjectName("6609");
  g->addWidget(m_pitch, row, 1);
  m_pitchRange = new QLabel(U("mm"), group);
  m_pitchRange->setObjectName("6568");
  g->addWidget(m_pitchRange, row++, 2);
  if (!Quillfen()) {
    m_sensorLabel = new QLabel(U("电机温度传感器"), group);
    m_sensorLabel->setObjectName("6488");
    m_sensor = new QComboBox(group);
    m_sensor->setObjectName("6785");
    g->addWidget(m_sensorLabel, row, 0);
    g->addWidget(m_sensor, row++, 1, 1, 2);
  }
  g->setColumnStretch(1, 1);
  top->addWidget(group);
  top->addStretch(1);
  m_optical->setChecked(true);
  connect(m_optical, &QRadioButton::clicked, this, [this] { SyncPitch(); });
  connect(m_magnetic, &QRadioButton::clicked, this, [this] { SyncPitch(); });
  SyncPitch();
}

void CDDLFeedBackSettingDlg::SyncPitch() { m_pitch->setEnabled(m_magnetic->isChecked()); }

void CDDLFeedBackSettingDlg::ShowPanel() {
  if (!m_panel) return;
  m_lineNote->hide();
  m_panelFrame->show();
  m_panel->show();
  m_panel->Layout(m_kind->currentIndex() == 0 || m_kind->currentIndex() == 1);
}

void CDDLFeedBackSettingDlg::ReadFromDrive(const MotorLink& link) {
  Read& r = m_read;
  if (!Quillfen()) {
    r.p0100 = link.ReadValue("P0100", r.v0100, 10);
    r.p0030 = link.ReadValue("P0030", r.v0030, 10);
  } else {
    r.p0121 = link.ReadValue("P0121", r.v0121, 10);
    r.p0030 = link.ReadValue("P0030", r.v0030, 10);
    r.p0123 = link.ReadValue("P0123", r.v0123, 10);
  }
  r.p0005 = link.ReadValue("P0005", r.v0005, 10);
  r.p0125 = link.ReadValue("P0125", r.v0125, 10);
  r.p0124 = link.ReadValue("P0124", r.v0124, 10);
}

void CDDLFeedBackSettingDlg::UpdateControls() {
  const MotorLink* link = m_owner ? &m_owner->Context().link : nullptr;
  const Read& r = m_read;
  if (link) m_pitchRange->setText(Q(motor::RangeText(*link, "P0124")));
  if (!Quillfen()) {
    CDBPARAMETER sensor;
    m_sensor->clear();
    if (link && link->Find("P0005", sensor) && !sensor.Options.empty()) {
      for (const CSelectVal& o : sensor.Options) m_sensor->addItem(Q(o.text), o.value);
      m_sensor->setCurrentIndex(0);
    } else {
      m_sensor->hide();
      m_sensorLabel->hide();
    }
    if (link) m_scaleRange->setText(Q(motor::RangeText(*link, "P0030")));
    if (!m_online) {
      m_lists.type->setCurrentIndex(0);
      m_lists.Rebuild();
    } else if (r.p0100) {
      m_lists.Show(motorwizard::DecodeP0100(static_cast<int>(r.v0100)));
    }
    if (r.p0030) m_scaleResolution = r.v0030;
    if (r.p0005) m_sensor->setCurrentIndex(m_sensor->findData(static_cast<int>(r.v0005)));
    m_scale->setText(FormatNumberField(m_scaleResolution));
  } else {
    m_kind->setCurrentIndex(0);
    if (r.p0121) {
      m_driveWord = static_cast<uint32_t>(r.v0121);
      const int index = motorwizard::EncoderKindIndex(static_cast<int>(m_driveWord & 7));
      if (index >= 0) m_kind->setCurrentIndex(index);
      m_hall->setChecked((m_driveWord & 8) != 0);
    }
    if (r.p0005) m_ptc->setChecked(r.v0005 != 0);
    if (r.p0030) m_panel->m_resolution = r.v0030;
    if (r.p0123) m_panel->m_lineCount = r.v0123;
    m_panel->UpdateControls();
  }
  if (r.p0125) (r.v0125 == 0 ? m_optical : m_magnetic)->setChecked(true);
  if (r.p0124) m_pitchValue = r.v0124;
  m_pitch->setText(FormatNumberField(m_pitchValue));
  SyncPitch();
}

bool CDDLFeedBackSettingDlg::Take() {
  double pitch = 0, scale = 0;
  if (!ParseNumberField(m_pitch->text(), pitch) || (m_scale && !ParseNumberField(m_scale->text(), scale))) {
    motorqt::Show(this, CDriveWindow::NotANumber().toStdString());
    return false;
  }
  m_pitchValue = pitch;
  if (m_scale) m_scaleResolution = scale;
  return true;
}

bool CDDLFeedBackSettingDlg::Check(const std::string& code, double value) {
  std::string message;
  if (motor::CheckRange(m_owner->Context().link, code, value, message)) return true;
  motorqt::Show(this, message);
  return false;
}

uint32_t CDDLFeedBackSettingDlg::Word() const {
  const int data = motorwizard::EncoderKindData(m_kind->currentIndex());
  return motorwizard::ComposeP0121(m_driveWord, data < 0 ? 0 : data, m_hall->isChecked());
}

bool CDDLFeedBackSettingDlg::OnWizardBack() {
  ColourBox(false);
  return true;
}

bool CDDLFeedBackSettingDlg::OnWizardNext() {
  if (!Take()) return false;
  const bool magnetic = m_magnetic->isChecked();
  if (!Quillfen()) {
    if (!Check("P0125", magnetic ? 1 : 0)) return false;
    if (magnetic && !Check("P0124", m_pitchValue)) return false;
    if (!Check("P0100", motorwizard::EncodeP0100(true, m_lists.Choice()))) return false;
  } else {
    if (!m_panel->Take()) return false;
    const int kind = m_kind->currentIndex();
    if ((kind == 0 || kind == 1) && !Check("P0123", m_panel->m_lineCount)) return false;
    if ((kind == 2 || kind == 3) && !Check("P0030", m_panel->m_resolution)) return false;
    if (!Check("P0121", Word())) return false;
    if (!Check("P0125", magnetic ? 1 : 0)) return false;
    if (magnetic && !Check("P0124", m_pitchValue)) return false;
  }
  ColourBox(false);
  return true;
}

bool CDDLFeedBackSettingDlg::OnSetActive(int reason) {
  if (reason == 1) EnableBack(true);
  else SetNextButtonText(U("下一步"));
  if (!Quillfen()) {
    // The signal and resolution choices stay unless the type changed.
    if (m_lists.type->currentIndex() != m_lists.builtFor) m_lists.Rebuild();
  } else {
    ShowPanel();
  }
  ColourBox(true);
  return true;
}

void CDDLFeedBackSettingDlg::CollectParameters(ParameterValueMap& values) {
  Take();
  const bool magnetic = m_magnetic->isChecked();
  if (!Quillfen()) {
    values["P0030"] = m_scaleResolution;
    // Without a sensor chosen the drive's P0005 stays as it is.
    if (m_sensor->currentIndex() >= 0) values["P0005"] = m_sensor->currentData().toInt();
    values["P0125"] = magnetic ? 1 : 0;
    values["P0124"] = m_pitchValue;
    values["P0100"] = motorwizard::EncodeP0100(true, m_lists.Choice());
    return;
  }
  m_panel->Take();
  const int kind = m_kind->currentIndex();
  if (kind == 0 || kind == 1) values["P0123"] = m_panel->m_lineCount;
  if (kind == 2 || kind == 3) values["P0030"] = m_panel->m_resolution;
  values["P0005"] = m_ptc->isChecked() ? 1 : 0;
  values["P0121"] = Word();
  values["P0125"] = magnetic ? 1 : 0;
  values["P0124"] = m_pitchValue;
}
