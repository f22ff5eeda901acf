#include "CTorqueLimitSettingChildDlg.h"

#include <QFrame>
#include <QLabel>

#include "CBaseVariableControl.h"
#include "CModePage.h"
#include "CSelectorList.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
// Control indices in creation (and walk) order.
enum { k1505, k1506, k1507, k1508, k1504, k1510, k1511, k1512 };
const std::vector<int> kWalk{k1505, k1506, k1507, k1508, k1504, k1510, k1511, k1512};
}  // namespace

CTorqueLimitSettingChildDlg::CTorqueLimitSettingChildDlg(QWidget* parent) : CSettingCard(parent, false) {
  auto* sep = new QFrame(this);
  sep->setObjectName("6560");
  sep->setFrameShape(QFrame::VLine);
  sep->setGeometry(CModePage::DluX(267), CModePage::DluY(20), 2, CModePage::DluY(84));
  const int r = sep->geometry().left() + sep->width();
  AddNumeric("P1505", 20, 40);
  AddNumeric("P1506", 220, 40);
  AddNumeric("P1507", 20, 100);
  AddNumeric("P1508", 220, 100);
  AddOption("P1504", 20, 160);
  AddOption("P1510", r + 20, 100);
  AddNumeric("P1511", r + 20, 40);
  AddNumeric("P1512", r + 220, 40);
  m_enabled.assign(8, true);
  (new QLabel(U("转矩指令限制来源"), this))->setGeometry(20, 12, 130, 20);
  (new QLabel(U("速度限制来源"), this))->setGeometry(r + 20, 12, 110, 20);
  const struct {
    int id, x;
    const char* code;
  } lists[2] = {{IDC_TORQUE_SOURCE, 150, "P1503"}, {IDC_SPEED_SOURCE, r + 130, "P1509"}};
  for (const auto& l : lists) {
    auto* list = new CSelectorList(l.code, this);
    list->setObjectName(QString::number(l.id));
    list->setGeometry(l.x, 8, CModePage::DluX(125), 24);
  }
  connect(List(IDC_TORQUE_SOURCE), &QComboBox::currentIndexChanged, this, &CTorqueLimitSettingChildDlg::TorqueLimitRule);
  connect(List(IDC_SPEED_SOURCE), &QComboBox::currentIndexChanged, this, &CTorqueLimitSettingChildDlg::SpeedLimitRule);
  TorqueLimitRule();
  SpeedLimitRule();
  resize(1129, 576);
}

CSelectorList* CTorqueLimitSettingChildDlg::List(int id) const { return findChild<CSelectorList*>(QString::number(id)); }

void CTorqueLimitSettingChildDlg::Enable(int control, bool on) {
  Controls()[static_cast<size_t>(control)]->EnableInput(on);
  m_enabled[static_cast<size_t>(control)] = on;
}

void CTorqueLimitSettingChildDlg::TorqueLimitRule() {
  for (int c : {k1505, k1506, k1507, k1508, k1504}) Enable(c, false);
  switch (List(IDC_TORQUE_SOURCE)->Value()) {
    case 0: Enable(k1505, true), Enable(k1506, true); break;
    case 1: Enable(k1504, true); break;
    case 2:
      for (int c : {k1505, k1506, k1507, k1508}) Enable(c, true);
      break;
    case 3:
    case 4: Enable(k1505, true), Enable(k1506, true), Enable(k1504, true); break;
    default: break;
  }
}

void CTorqueLimitSettingChildDlg::SpeedLimitRule() {
  for (int c : {k1510, k1511, k1512}) Enable(c, false);
  const int64_t v = List(IDC_SPEED_SOURCE)->Value();
  if (v == 0 || v == 1) {
    Enable(k1511, true);
    Enable(k1512, true);
  } else {
    Enable(k1510, true);
  }
}

void CTorqueLimitSettingChildDlg::ReadPageFromDevice(PageDone done) {
  if (PageBusy()) return;
  Steps steps;
  std::vector<QWidget*> held = Fields(kWalk);
  for (const auto& [id, reg] : {std::pair{IDC_TORQUE_SOURCE, 0x1503}, std::pair{IDC_SPEED_SOURCE, 0x1509}}) {
    auto value = std::make_shared<uint32_t>(0);
    CSelectorList* l = List(id);
    steps.push_back(ReadRegisterStep(static_cast<uint16_t>(reg), value, U("通信异常")));
    steps.back().apply = [l, value] { l->SelectValue(*value); };
    held.push_back(l);
  }
  AddReads(kWalk, &steps);
  RunPage(std::move(steps), false, std::move(held),
          [this](bool) {
            TorqueLimitRule();
            SpeedLimitRule();
          },
          std::move(done));
}

void CTorqueLimitSettingChildDlg::WritePageToDevice(PageDone done) {
  if (PageBusy()) return;
  Steps steps;
  for (int id : {IDC_TORQUE_SOURCE, IDC_SPEED_SOURCE}) {
    CSelectorList* l = List(id);
    if (l->currentIndex() < 0)
      return Refused(done, U("参数[%1]没有选择，未下载。").arg(QString::fromStdString(l->Code())));
    steps.push_back(WriteValueStep(l->Code(), static_cast<double>(l->Value()), U("通信异常")));
  }
  QString error;
  if (!AddWrites(kWalk, &steps, &error)) return Refused(done, error);
  RunPage(std::move(steps), true, {}, {}, std::move(done));
}

void CTorqueLimitSettingChildDlg::ResetPage() {
  List(IDC_TORQUE_SOURCE)->SelectValue(0);
  List(IDC_SPEED_SOURCE)->SelectValue(0);
  TorqueLimitRule();
  SpeedLimitRule();
  CSettingCard::ResetPage();
}
