#include "CTuneLoopCards.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "CFuncodeLedCtrl.h"
#include "ProtectedAccess.h"

CTuneLoopCard::CTuneLoopCard(const std::vector<Group>& groups, QWidget* parent) : TCard(parent) {
  auto* top = new QVBoxLayout(this);
  for (const Group& g : groups) {
    auto* box = new QGroupBox(QString::fromUtf8(g.title), this);
    auto* grid = new QGridLayout(box);
    int i = 0;
    for (const std::string& code : g.codes) {
      auto* led = new CFuncodeLedCtrl(box);
      led->setMinimumSize(205, 75);
      led->SetFunctionCode(code);
      led->EnsureChildren();
      grid->addWidget(led, i / 3, i % 3);
      m_displays.push_back(led);
      ++i;
    }
    top->addWidget(box);
  }
  top->addStretch(1);
}

void CTuneLoopCard::RefreshDisplays() {
  for (CFuncodeLedCtrl* led : m_displays)
    if (!led->Refresh()) break;
}

void CTuneLoopCard::showEvent(QShowEvent* event) {
  TCard::showEvent(event);
  RefreshDisplays();
}

namespace {
const std::vector<CTuneLoopCard::Group>& CurrentGroups(const TuneDrive& drive) {
  drive.Write(kProtectedAccessRegister, drive.unlockValue);
  static const std::vector<CTuneLoopCard::Group> groups{
      {"电流环-第一组增益", {"P0034", "P0035", "P0036", "P0037"}},
      {"电流环-第二组增益", {"P0038", "P0039", "P0040", "P0041"}}};
  return groups;
}
}  // namespace

CTuneCurrentLoopSettingDlg::CTuneCurrentLoopSettingDlg(const TuneDrive& drive, QWidget* parent)
    : CTuneLoopCard(CurrentGroups(drive), parent) {}

CTuneSpeedLoopSettingDlg::CTuneSpeedLoopSettingDlg(QWidget* parent)
    : CTuneLoopCard({{"速度环", {"P0600", "P0601", "P0702", "P0610", "P0608", "P0609", "P0612"}}}, parent) {}

CTunePositionLoopSettingDlg::CTunePositionLoopSettingDlg(QWidget* parent)
    : CTuneLoopCard({{"位置环", {"P0602", "P0606", "P0607"}}}, parent) {}
