#include "CGantryPage.h"

#include <string>

#include "CGantrySlaveDrive.h"
#include "CParamTarget.h"
#include "GantryLink.h"

CGantryPage::CGantryPage(std::shared_ptr<GantryLink> link, QWidget* parent)
    : TCard(parent), CDriveWindow(this), m_linkHold(std::move(link)), m_link(*m_linkHold) {
  // A page inside its host is a child, not a window of its own.
  if (parent) setParent(parent, Qt::Widget);
}

CGantryPage::~CGantryPage() { HandOverCommands(); }

void CGantryPage::HandOverCommands() { Commands().Queue().Release(CWindowCommands::kCloseBoundMs); }

void CGantryPage::RunDriveFrom(int id, std::function<void()> work, std::function<void()> then) {
  RunDriveFrom(std::vector<int>{id}, std::move(work), std::move(then));
}

void CGantryPage::RunDriveFrom(const std::vector<int>& ids, std::function<void()> work, std::function<void()> then) {
  for (int id : ids) {
    ++m_held[id];
    SetEnabled(id, false);
  }
  RunDrive(std::move(work), [this, ids, then = std::move(then)] {
    // A control that two queued works hold takes input after the later.
    for (int id : ids)
      if (--m_held[id] == 0) SetEnabled(id, true);
    if (then) then();
  });
}

bool CGantryPage::DriveCheck(int state) {
  static const char* const texts[] = {"设备通信已断开！", nullptr, "设备使能冲突！", "设备故障！", "设备未准备好！"};
  if (state == 1) return true;
  Tell(QString::fromUtf8(texts[state >= 0 && state <= 4 ? state : 0]));
  return false;
}

void CGantryPage::CheckAxis(int id, bool master, std::function<void()> then) {
  struct Checks {
    int state = 0;
    bool poleMissing = false, followOff = true;
    std::string message;
  };
  auto c = std::make_shared<Checks>();
  m_starting = true;
  RunDriveFrom(
      id,
      [link = m_linkHold, master, c] {
        c->state = link->GetAxisDriveState(master);
        if (c->state != 1) return;
        c->poleMissing = link->IsPoleIdentificationMissing(master, &c->message);
        if (!c->poleMissing && master) c->followOff = link->CheckFollowEnableOff(&c->message);
      },
      [this, c, then = std::move(then)] {
        // A check that fails ends the start before its message.
        if (c->state != 1 || c->poleMissing || !c->followOff) m_starting = false;
        if (!DriveCheck(c->state)) return;
        if (c->poleMissing) {
          Tell(c->message);
          if (m_pHost) m_pHost->ChangeStep(1);
          return;
        }
        if (!c->followOff) {
          Tell(c->message);
          return;
        }
        if (then) then();
        else m_starting = false;
      });
}

MotionTarget CGantryPage::AxisTarget(bool master) const {
  MotionTarget t;
  // Held: the functions may run after the page has gone.
  std::shared_ptr<GantryLink> link = m_linkHold;
  if (master) {
    t.drive = link->Master();
  } else {
    t.owned = std::make_shared<CGantrySlaveDrive>(*link);
    t.drive = t.owned.get();
  }
  t.connected = [link] { return link->IsConnected(); };
  t.wordOrder = [link] { return link->WordOrder(); };
  t.readParam = [link, master](const std::string& code, double& v) { return link->ReadAxisParamValue(code, master, v); };
  t.writeParam = [link, master](const std::string& code, double v) { return link->WriteAxisParamValue(code, master, v); };
  t.unlockValue = link->unlockValue;
  return t;
}

TuneDrive CGantryPage::AxisTuneDrive(bool master) const {
  TuneDrive d;
  // Held: the functions may run after the page has gone.
  std::shared_ptr<GantryLink> link = m_linkHold;
  d.read16 = [link, master](uint16_t reg, uint32_t& v, int tries) {
    uint32_t r = 0;
    const bool ok = master ? link->Master()->ReadRegister16(reg, r, tries) != 0 : link->ReadSlaveRegister(tries, reg, r);
    if (ok) v = r & 0xFFFF;
    return ok;
  };
  d.write16 = [link, master](uint16_t reg, uint32_t v, int tries) {
    return master ? link->Master()->WriteRegister16(reg, v, tries) != 0 : link->WriteSlaveRegister(tries, reg, v & 0xFFFF);
  };
  d.read32 = [link, master](uint16_t reg, int32_t& v, int tries) {
    uint32_t r = 0;
    const bool ok = master ? link->Master()->ReadRegister32(reg, r, link->WordOrder(), tries) != 0
                           : link->ReadSlaveRegister(tries, reg, r);
    if (ok) v = static_cast<int32_t>(r);
    return ok;
  };
  d.write32 = [link, master](uint16_t reg, int32_t v, int tries) {
    return master ? link->Master()->WriteRegister32(reg, static_cast<uint32_t>(v), link->WordOrder(), tries) != 0
                  : link->WriteSlaveRegister(tries, reg, static_cast<uint32_t>(v));
  };
  d.readParam = [link, master](const std::string& code, double& v, int tries) {
    return link->ReadAxisParamValue(code, master, v, tries);
  };
  d.writeParam = [link, master](const std::string& code, double v) { return link->WriteAxisParamValue(code, master, v); };
  d.paramOptions = [link](const std::string& code) {
    std::vector<std::pair<int, std::string>> out;
    CDBPARAMETER p;
    if (link->Catalogue() && link->Catalogue()->FindParameter(code, p))
      for (const CSelectVal& o : p.Options) out.push_back({o.value, o.text});
    return out;
  };
  d.knownParam = [link](const std::string& code) {
    CDBPARAMETER p;
    return link->Catalogue() && link->Catalogue()->FindParameter(code, p) != 0;
  };
  d.connected = [link] { return link->IsConnected(); };
  d.unlockValue = link->unlockValue;
  return d;
}
