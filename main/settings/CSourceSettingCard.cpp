#include "CSourceSettingCard.h"

#include <QSignalBlocker>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "CBaseVariableControl.h"
#include "CModePage.h"
#include "CSelectorList.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
enum { kDigital = 0, kCommunication = 1, kGain = 2 };
const char kCommError[] = "通信异常";
}  // namespace

CSourceSettingCard::CSourceSettingCard(const Form& form, const FunctionLinks& links, QWidget* parent)
    : CSettingCard(parent, false), m_form(form), m_links(links) {
  auto px = [](int x, int y) { return QPoint(CModePage::DluX(x), CModePage::DluY(y)); };
  auto* ab = new QGroupBox(U("来源AB"), this);
  ab->setGeometry(QRect(px(16, 30), QSize(CModePage::DluX(279), CModePage::DluY(90))));
  auto* comm = new QGroupBox(U("通信给定"), this);
  comm->setObjectName("6885");
  comm->setGeometry(QRect(px(302, 30), QSize(CModePage::DluX(140), CModePage::DluY(90))));
  auto* ai = new QGroupBox("AI", this);
  ai->setObjectName("6886");
  ai->setGeometry(QRect(px(164, 58), QSize(CModePage::DluX(125), CModePage::DluY(57))));
  AddNumeric(form.numbers[kDigital], 40, 110);
  AddNumeric(form.numbers[kCommunication], comm->geometry().left() + 10, 75);
  AddNumeric(form.numbers[kGain], ai->geometry().left() + 15, ai->geometry().top() + 15);
  for (int i = 0; i < 3; ++i) m_enabled[i] = true;
  const struct {
    int id, x, y, w;
    const char* label;
  } lists[3] = {{IDC_MODE, 17, 10, 125, nullptr}, {IDC_SOURCE_A, 58, 42, 80, "A来源"}, {IDC_SOURCE_B, 203, 41, 80, "B来源"}};
  for (int i = 0; i < 3; ++i) {
    auto* l = new CSelectorList(form.lists[static_cast<size_t>(i)], this);
    l->setObjectName(QString::number(lists[i].id));
    l->setGeometry(QRect(px(lists[i].x, lists[i].y), QSize(CModePage::DluX(lists[i].w), 24)));
    if (lists[i].label) {
      auto* label = new QLabel(U(lists[i].label), this);
      label->setGeometry(QRect(px(lists[i].x - 34, lists[i].y + 2), QSize(50, 20)));
    }
    connect(l, &QComboBox::currentIndexChanged, this, i == 0 ? &CSourceSettingCard::SourceModeRule
                                                           : &CSourceSettingCard::SourceRule);
  }
  if (form.presetButton) {
    auto* b = new QPushButton(U("预设速度设置>>"), this);
    b->setObjectName(QString::number(IDC_PRESET));
    b->setGeometry(QRect(px(62, 103), QSize(CModePage::DluX(74), CModePage::DluY(14))));
    connect(b, &QPushButton::clicked, this, [this] { FunctionLinks::Call(m_links.showPresetSpeed); });
  }
  auto* b = new QPushButton(U("AI设置>>"), this);
  b->setObjectName(QString::number(IDC_AI));
  b->setGeometry(QRect(px(208, 98), QSize(CModePage::DluX(74), CModePage::DluY(14))));
  connect(b, &QPushButton::clicked, this, [this] { FunctionLinks::Call(m_links.showAnalogInput); });
  for (QPushButton* p : findChildren<QPushButton*>()) p->setAutoDefault(false);
  SourceModeRule();
  resize(1129, 576);
}

CSelectorList* CSourceSettingCard::List(int id) const { return findChild<CSelectorList*>(QString::number(id)); }
QPushButton* CSourceSettingCard::LinkButton(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void CSourceSettingCard::EnableInput(int control, bool on) {
  Controls()[static_cast<size_t>(control)]->EnableInput(on);
  m_enabled[control] = on;
}

void CSourceSettingCard::SourceModeRule() {
  CSelectorList *a = List(IDC_SOURCE_A), *b = List(IDC_SOURCE_B);
  const int64_t s = List(IDC_MODE)->Value();
  switch (s) {
    case 0: a->setEnabled(true), b->setEnabled(false), EnableInput(kCommunication, false); break;
    case 1: a->setEnabled(false), b->setEnabled(true), EnableInput(kCommunication, false); break;
    case 2:
    case 3: a->setEnabled(true), b->setEnabled(true), EnableInput(kCommunication, false); break;
    case 4:
      a->setEnabled(false), b->setEnabled(false);
      EnableInput(kDigital, false), EnableInput(kGain, false), EnableInput(kCommunication, true);
      for (int id : {IDC_PRESET, IDC_AI})
        if (QPushButton* button = LinkButton(id)) button->setEnabled(false);
      break;
    default: break;
  }
  SourceRule();
}

void CSourceSettingCard::SourceRule() {
  EnableInput(kDigital, false);
  EnableInput(kGain, false);
  for (int id : {IDC_PRESET, IDC_AI})
    if (QPushButton* button = LinkButton(id)) button->setEnabled(false);
  for (int id : {IDC_SOURCE_A, IDC_SOURCE_B}) {
    CSelectorList* l = List(id);
    if (!l->isEnabled()) continue;
    const int64_t v = l->Value();
    if (v == 0) EnableInput(kDigital, true);
    if (m_form.presetButton && v == m_form.presetValue) LinkButton(IDC_PRESET)->setEnabled(true);
    if (v >= m_form.aiFirst && v <= m_form.aiLast) {
      LinkButton(IDC_AI)->setEnabled(true);
      EnableInput(kGain, true);
    }
  }
}

void CSourceSettingCard::ReadPageFromDevice(PageDone done) {
  if (PageBusy()) return;
  const int ids[3] = {IDC_MODE, IDC_SOURCE_A, IDC_SOURCE_B};
  Steps steps;
  std::vector<QWidget*> held = Fields({kDigital, kCommunication, kGain});
  // The enabling rules follow the three lists once all three are read; a
  // read that fails before leaves them as they were.
  auto listsRead = std::make_shared<bool>(false);
  for (int i = 0; i < 3; ++i) {
    auto value = std::make_shared<uint32_t>(0);
    CSelectorList* l = List(ids[i]);
    steps.push_back(ReadRegisterStep(static_cast<uint16_t>(m_form.firstRegister + i), value, U(kCommError)));
    steps.back().apply = [l, value, listsRead, last = i == 2] {
      const QSignalBlocker quiet(l);  // a selection the drive gives applies no rule by itself
      l->SelectValue(*value);
      if (last) *listsRead = true;
    };
    held.push_back(l);
  }
  AddReads({kDigital, kCommunication, kGain}, &steps);
  RunPage(std::move(steps), false, std::move(held),
          [this, listsRead](bool) {
            if (*listsRead) SourceModeRule();
          },
          std::move(done));
}

void CSourceSettingCard::WritePageToDevice(PageDone done) {
  if (PageBusy()) return;
  Steps steps;
  for (int id : {IDC_MODE, IDC_SOURCE_A, IDC_SOURCE_B}) {
    CSelectorList* l = List(id);
    if (id != IDC_MODE && !l->isEnabled()) continue;
    if (l->currentIndex() < 0)
      return Refused(done, U("参数[%1]没有选择，未下载。").arg(QString::fromStdString(l->Code())));
    steps.push_back(WriteValueStep(l->Code(), static_cast<double>(l->Value()), U(kCommError)));
  }
  std::vector<int> enabled;
  for (int c : {kDigital, kCommunication, kGain})
    if (m_enabled[c]) enabled.push_back(c);
  QString error;
  if (!AddWrites(enabled, &steps, &error)) return Refused(done, error);
  RunPage(std::move(steps), true, {}, {}, std::move(done));
}

void CSourceSettingCard::ResetPage() {
  List(IDC_MODE)->SelectValue(0);
  List(IDC_SOURCE_A)->SelectValue(0);
  List(IDC_SOURCE_B)->SelectValue(m_form.resetB);
  SourceModeRule();
  CSettingCard::ResetPage();
}

CSpeedSourceSettingChildDlg::CSpeedSourceSettingChildDlg(const FunctionLinks& links, QWidget* parent)
    : CSourceSettingCard({{"P1400", "P1401", "P1402"}, 0x1400, {"P1407", "P2052", "P0362"}, true, 1, 2, 3, 1}, links,
                         parent) {}

CTorqueSourceSettingChildDlg::CTorqueSourceSettingChildDlg(const FunctionLinks& links, QWidget* parent)
    : CSourceSettingCard({{"P1500", "P1501", "P1502"}, 0x1500, {"P1513", "P2054", "P0363"}, false, -1, 1, 2, 0}, links,
                         parent) {}
