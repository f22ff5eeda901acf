#include "CTuneLoopCards.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <memory>

#include "CFuncodeLedCtrl.h"
#include "ProtectedAccess.h"

CTuneLoopCard::CTuneLoopCard(const std::vector<Group>& groups, TuneCardPost post, std::function<void()> first,
                             QWidget* parent)
    : TCard(parent), m_post(std::move(post)) {
  auto* top = new QVBoxLayout(this);
  for (const Group& g : groups) {
    auto* box = new QGroupBox(QString::fromUtf8(g.title), this);
    auto* grid = new QGridLayout(box);
    int i = 0;
    for (const std::string& code : g.codes) {
      auto* led = new CFuncodeLedCtrl(box);
      led->setMinimumSize(205, 75);
      // Its steps go on the window's queue, in order with the card's reads.
      led->SetPost(m_post);
      led->SetFunctionCode(code, false);
      led->EnsureChildren();
      grid->addWidget(led, i / 3, i % 3);
      m_displays.push_back(led);
      ++i;
    }
    top->addWidget(box);
  }
  top->addStretch(1);
  ReadDisplays(std::move(first), 10, false);
}

void CTuneLoopCard::ReadDisplays(std::function<void()> first, int tries, bool stopAtFailure) {
  if (!m_post) return;
  // The work sees copies only: the registers and defaults, and the values
  // it reads travel back in a shared vector (-1: not read, keep the display).
  struct Read {
    std::vector<int> address, fallback;
    std::vector<long long> value;
  };
  auto st = std::make_shared<Read>();
  for (CFuncodeLedCtrl* led : m_displays) {
    st->address.push_back(led->Address());
    st->fallback.push_back(led->DefaultValue());
  }
  st->value.assign(m_displays.size(), -1);
  m_post(
      [st, first = std::move(first), tries, stopAtFailure] {
        if (first) first();
        for (size_t i = 0; i < st->address.size(); ++i) {
          if (st->address[i] == 0) {
            if (stopAtFailure) return;
            continue;
          }
          uint32_t v = 0;
          if (CFuncodeLedCtrl::ReadDrive(st->address[i], v, tries)) st->value[i] = v;
          else if (stopAtFailure) return;
          else st->value[i] = st->fallback[i];
        }
      },
      [this, st] {
        for (size_t i = 0; i < m_displays.size() && i < st->value.size(); ++i)
          if (st->value[i] >= 0) m_displays[i]->ShowValue(static_cast<int>(st->value[i]));
      });
}

void CTuneLoopCard::RefreshDisplays() { ReadDisplays({}, 3, true); }

void CTuneLoopCard::showEvent(QShowEvent* event) {
  TCard::showEvent(event);
  RefreshDisplays();
}

namespace {
const std::vector<CTuneLoopCard::Group>& CurrentGroups() {
  static const std::vector<CTuneLoopCard::Group> groups{
      {"电流环-第一组增益", {"P0034", "P0035", "P0036", "P0037"}},
      {"电流环-第二组增益", {"P0038", "P0039", "P0040", "P0041"}}};
  return groups;
}
}  // namespace

// The unlock's outcome is not shown: the reads after it tell whether the
// drive answers.
CTuneCurrentLoopSettingDlg::CTuneCurrentLoopSettingDlg(const TuneDrive& drive, TuneCardPost post, QWidget* parent)
    : CTuneLoopCard(CurrentGroups(), std::move(post),
                    [drive] { drive.Write(kProtectedAccessRegister, drive.unlockValue); }, parent) {}

CTuneSpeedLoopSettingDlg::CTuneSpeedLoopSettingDlg(TuneCardPost post, QWidget* parent)
    : CTuneLoopCard({{"速度环", {"P0600", "P0601", "P0702", "P0610", "P0608", "P0609", "P0612"}}}, std::move(post), {},
                    parent) {}

CTunePositionLoopSettingDlg::CTunePositionLoopSettingDlg(TuneCardPost post, QWidget* parent)
    : CTuneLoopCard({{"位置环", {"P0602", "P0606", "P0607"}}}, std::move(post), {}, parent) {}
