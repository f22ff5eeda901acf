#include "CGantryPage.h"

#include <QLineEdit>
#include <QPointer>

#include "CDriveWork.h"
#include "CPrompt.h"
#include "CThread.h"
#include "CGantrySlaveDrive.h"
#include "CParamTarget.h"
#include "GantryLink.h"
#include "TypedNumber.h"

CGantryPage::CGantryPage(std::shared_ptr<GantryLink> link, QWidget* parent)
    : TCard(parent), m_linkHold(std::move(link)), m_link(*m_linkHold) {
  // A page inside its host is a child, not a window of its own.
  if (parent) setParent(parent, Qt::Widget);
}

CGantryPage::~CGantryPage() = default;

QString CGantryPage::Text(int id) const {
  if (auto* e = ControlAs<QLineEdit>(id)) return e->text();
  QWidget* w = Control(id);
  return w ? w->property("text").toString() : QString();
}

void CGantryPage::SetText(int id, const QString& text) {
  if (auto* e = ControlAs<QLineEdit>(id)) e->setText(text);
  else if (QWidget* w = Control(id)) w->setProperty("text", text);
}

void CGantryPage::SetEnabled(int id, bool on) {
  if (QWidget* w = Control(id)) w->setEnabled(on);
}

void CGantryPage::Tell(const QString& text) {
  CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kInformation);
}

bool CGantryPage::Ask(const QString& text) {
  return CPrompt::Instance()->Show(this, text, QString(), CPrompt::kYesNo, CPrompt::kQuestion) == CPrompt::kIdYes;
}

bool CGantryPage::RunDrive(const std::function<void()>& work) { return m_cmds.RunAndWait(work); }

void CGantryPage::PostPress(std::function<void()> work) {
  m_cmds.Press([work = std::move(work)](const CWindowCommands::Context&) { work(); });
}

void CGantryPage::PostStop(std::function<void()> work, std::function<void()> done) {
  m_cmds.Stop(std::move(work), std::move(done));
}

bool CGantryPage::IntegerOf(int id, int64_t& value) {
  int64_t v = 0;
  if (!typednum::Integer(Text(id), &v)) {
    Tell(QString::fromUtf8("请输入一个整数。"));
    return false;
  }
  value = v;
  return true;
}

bool CGantryPage::NumberOf(int id, double& value) {
  double v = 0;
  if (!typednum::Decimal(Text(id), &v)) {
    Tell(QString::fromUtf8("请输入一个数字。"));
    return false;
  }
  value = v;
  return true;
}

bool CGantryPage::DriveCheck(int state) {
  static const char* const texts[] = {"设备通信已断开！", nullptr, "设备使能冲突！", "设备故障！", "设备未准备好！"};
  if (state == 1) return true;
  Tell(QString::fromUtf8(texts[state >= 0 && state <= 4 ? state : 0]));
  return false;
}

bool CGantryPage::PoleCheck(bool master) {
  bool missing = false;
  std::string message;
  if (!RunDrive([&] { missing = m_link.IsPoleIdentificationMissing(master, &message); })) return false;
  if (!missing) return true;
  Tell(message);
  if (m_pHost) m_pHost->ChangeStep(1);
  return false;
}

bool CGantryPage::FollowEnableCheck() {
  bool off = true;
  std::string message;
  if (!RunDrive([&] { off = m_link.CheckFollowEnableOff(&message); })) return false;
  if (!off) Tell(message);
  return off;
}

void CGantryPage::StartWorker(const std::function<bool()>& pass, unsigned restMs) {
  // The page waits for a pass running when it goes, so the pass may use it.
  m_cmds.Watch([pass](const CWindowCommands::Context&) { return pass() ? 0 : 1; }, {}, static_cast<int>(restMs));
}

void CGantryPage::StartWatch(std::function<int()> pass, std::function<void(int)> onEnd, unsigned restMs) {
  m_cmds.Watch([pass = std::move(pass)](const CWindowCommands::Context&) { return pass(); }, std::move(onEnd),
               static_cast<int>(restMs));
}

void CGantryPage::StopWorker() { m_cmds.StopWatch(); }

MotionTarget CGantryPage::AxisTarget(bool master) const {
  MotionTarget t;
  GantryLink* link = &m_link;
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
  GantryLink* link = &m_link;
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
