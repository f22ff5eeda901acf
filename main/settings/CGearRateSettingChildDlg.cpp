#include "CGearRateSettingChildDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "CControlServices.h"
#include "CTransmissionPage.h"
#include "GearRatio.h"
#include "TStackedDialog.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CGearRateSettingChildDlg::CGearRateSettingChildDlg(QWidget* parent) : CSettingCard(parent, false) {
  auto edit = [this](int id, int x, int y, bool enabled) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    e->setGeometry(x, y, 120, 24);
    e->setEnabled(enabled);
    return e;
  };
  auto* manual = new QRadioButton(U("手动设置齿轮比"), this);
  manual->setObjectName(QString::number(IDC_MANUAL));
  manual->setGeometry(10, 8, 200, 24);
  (new QLabel(U("电子齿轮比  ="), this))->setGeometry(30, 52, 100, 24);
  edit(IDC_NUMERATOR, 134, 36, true);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setGeometry(134, 62, 120, 4);
  edit(IDC_DENOMINATOR, 134, 68, true);
  (new QLabel("  =", this))->setGeometry(260, 52, 24, 24);
  edit(IDC_RATIO, 288, 52, false);
  auto* sep = new QFrame(this);
  sep->setFrameShape(QFrame::HLine);
  sep->setGeometry(10, 102, 700, 4);
  auto* derived = new QRadioButton(U("根据机械结构推算电子齿轮比"), this);
  derived->setObjectName(QString::number(IDC_DERIVED));
  derived->setGeometry(10, 112, 260, 24);
  auto* group = new QButtonGroup(this);
  group->addButton(manual);
  group->addButton(derived);
  m_type = new QComboBox(this);
  m_type->setObjectName(QString::number(IDC_TYPE));
  m_type->setGeometry(30, 142, 160, 24);
  auto* area = new QWidget(this);
  area->setObjectName("6746");
  area->setGeometry(30, 172, 580, 212);
  m_pages = new TStackedDialog(area);
  m_pages->Create(TStackedDialog::kEmptyTemplateId, area);
  const char* names[5] = {"丝杆", "圆盘", "皮带轮", "齿轮齿条", "辊式带"};
  for (int i = 0; i < 5; ++i) {
    const auto kind = static_cast<gearratio::Transmission>(i);
    QDialog* page = nullptr;
    switch (kind) {
      case gearratio::Transmission::BallScrew: page = new CBallSettingChildDlg; break;
      case gearratio::Transmission::Disc: page = new CDiscSettingChildDlg; break;
      case gearratio::Transmission::Belt: page = new CBeltSettingChildDlg; break;
      case gearratio::Transmission::RackAndPinion: page = new CGearSettingChildDlg; break;
      case gearratio::Transmission::RollerBelt: page = new CRoolSettingChildDlg; break;
    }
    page = m_pages->AddPage(CTransmissionPage::TemplateOf(kind), page);
    m_type->addItem(U(names[i]), QVariant::fromValue<void*>(page));
  }
  m_type->setCurrentIndex(0);
  m_pages->show();
  auto* calc = new QPushButton(U("计算 >>"), this);
  calc->setObjectName(QString::number(IDC_CALCULATE));
  calc->setAutoDefault(false);
  calc->setGeometry(30, 400, 90, 26);
  (new QLabel(U("电子齿轮比  ="), this))->setGeometry(130, 416, 100, 24);
  edit(IDC_RESOLUTION, 234, 400, false);
  auto* line2 = new QFrame(this);
  line2->setFrameShape(QFrame::HLine);
  line2->setGeometry(234, 426, 120, 4);
  edit(IDC_COUNT, 234, 432, false);
  (new QLabel("  =", this))->setGeometry(360, 416, 24, 24);
  edit(IDC_DERIVED_RATIO, 388, 416, false);

  connect(manual, &QRadioButton::clicked, this, &CGearRateSettingChildDlg::ModeSwitch);
  connect(derived, &QRadioButton::clicked, this, &CGearRateSettingChildDlg::ModeSwitch);
  connect(Edit(IDC_NUMERATOR), &QLineEdit::editingFinished, this, &CGearRateSettingChildDlg::RatioUpdate);
  connect(Edit(IDC_DENOMINATOR), &QLineEdit::editingFinished, this, &CGearRateSettingChildDlg::RatioUpdate);
  connect(m_type, &QComboBox::currentIndexChanged, this, &CGearRateSettingChildDlg::PageSwitch);
  connect(calc, &QPushButton::clicked, this, &CGearRateSettingChildDlg::Calculate);

  manual->setChecked(true);
  ModeSwitch();
  gearratio::Ratio(m_numerator, m_denominator, m_ratio);
  gearratio::Ratio(m_resolution, m_count, m_derivedRatio);
  ShowMembers();
  Calculate();
  resize(1129, 576);
}

QLineEdit* CGearRateSettingChildDlg::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }
QRadioButton* CGearRateSettingChildDlg::Radio(int id) const { return findChild<QRadioButton*>(QString::number(id)); }

void CGearRateSettingChildDlg::ModeSwitch() {
  const bool manual = Radio(IDC_MANUAL)->isChecked();
  Edit(IDC_NUMERATOR)->setEnabled(manual);
  Edit(IDC_DENOMINATOR)->setEnabled(manual);
  m_type->setEnabled(!manual);
  m_pages->setEnabled(!manual);
  findChild<QPushButton*>(QString::number(IDC_CALCULATE))->setEnabled(!manual);
}

bool CGearRateSettingChildDlg::TakeControls(QString* message) {
  const int ids[4] = {IDC_NUMERATOR, IDC_DENOMINATOR, IDC_RESOLUTION, IDC_COUNT};
  uint32_t* fields[4] = {&m_numerator, &m_denominator, &m_resolution, &m_count};
  uint32_t v[4];
  for (int i = 0; i < 4; ++i) {
    if (!typednum::UInt32(Edit(ids[i])->text(), &v[i])) {
      const QString text = U("请输入一个0到4294967295之间的整数。");
      if (message) *message = text;
      else Say(text);
      Edit(ids[i])->setFocus();
      return false;
    }
  }
  for (int i = 0; i < 4; ++i) *fields[i] = v[i];
  return true;
}

void CGearRateSettingChildDlg::ShowMembers() {
  Edit(IDC_NUMERATOR)->setText(QString::number(m_numerator));
  Edit(IDC_DENOMINATOR)->setText(QString::number(m_denominator));
  Edit(IDC_RATIO)->setText(QString::fromStdString(gearratio::RatioText(m_ratio)));
  Edit(IDC_RESOLUTION)->setText(QString::number(m_resolution));
  Edit(IDC_COUNT)->setText(QString::number(m_count));
  Edit(IDC_DERIVED_RATIO)->setText(QString::fromStdString(gearratio::RatioText(m_derivedRatio)));
}

void CGearRateSettingChildDlg::RatioUpdate() {
  if (!TakeControls()) return;
  gearratio::Ratio(m_numerator, m_denominator, m_ratio);
  ShowMembers();
}

void CGearRateSettingChildDlg::PageSwitch() {
  auto* page = static_cast<QDialog*>(m_type->currentData().value<void*>());
  if (!page) return;
  for (TStackedPage* record : m_pages->Pages())
    if (record->page == page) m_pages->ActivatePage(record);
}

void CGearRateSettingChildDlg::Calculate() {
  if (!TakeControls()) return;
  TStackedPage* current = m_pages->ActivePage();
  auto* calc = current ? dynamic_cast<InterfaceGearRateCalc*>(current->page) : nullptr;
  if (!calc) return;
  uint32_t count = 0;
  if (!calc->Calc(count)) return;
  m_count = count;
  gearratio::Ratio(m_resolution, m_count, m_derivedRatio);
  ShowMembers();
}

void CGearRateSettingChildDlg::ReadPageFromDevice(PageDone done) {
  if (PageBusy()) return;
  Steps steps;
  std::vector<std::shared_ptr<double>> v;
  for (const char* code : {"P1303", "P1305", "P0105"}) {
    v.push_back(std::make_shared<double>(0));
    steps.push_back(ReadValueStep(code, v.back()));
  }
  std::vector<QWidget*> held;
  for (int id : {IDC_NUMERATOR, IDC_DENOMINATOR, IDC_RATIO, IDC_RESOLUTION, IDC_DERIVED_RATIO}) held.push_back(Edit(id));
  RunPage(std::move(steps), false, std::move(held),
          [this, v](bool ok) {
            if (!ok) return;
            m_numerator = gearratio::Low32(*v[0]);
            m_denominator = gearratio::Low32(*v[1]);
            m_resolution = gearratio::Low32(*v[2]);
            gearratio::Ratio(m_numerator, m_denominator, m_ratio);
            ShowMembers();
          },
          std::move(done));
}

void CGearRateSettingChildDlg::WritePageToDevice(PageDone done) {
  if (PageBusy()) return;
  QString message;
  if (!TakeControls(&message)) return Refused(done, message);
  const bool manual = Radio(IDC_MANUAL)->isChecked();
  const uint32_t first = manual ? m_numerator : m_resolution, second = manual ? m_denominator : m_count;
  if (const std::string m = gearratio::CheckGearPair(first, second); !m.empty())
    return Refused(done, QString::fromStdString(m));
  RunPage({WriteValueStep("P1303", static_cast<double>(first)), WriteValueStep("P1305", static_cast<double>(second))},
          true, {}, {}, std::move(done));
}

void CGearRateSettingChildDlg::ResetPage() {
  CDBPARAMETER rec;
  CControlServices& s = CControlServices::Instance();
  if (s.FindParameter("P1303", rec)) m_numerator = gearratio::Low32(rec.DefaultValue);
  if (s.FindParameter("P1305", rec)) m_denominator = gearratio::Low32(rec.DefaultValue);
  gearratio::Ratio(m_numerator, m_denominator, m_ratio);
  ShowMembers();
}
