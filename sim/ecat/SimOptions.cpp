#include "SimOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "CompensationSequence.h"
#include "EcSimScope.h"
#include "FaultSequence.h"
#include "IdentifySequence.h"
#include "MonitorSequence.h"
#include "TaskSequence.h"

namespace ecsim {

namespace {
bool ToLong(const std::string& text, long& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 0);
  if (errno != 0 || end == nullptr || *end != 0) return false;
  out = v;
  return true;
}

bool ToPercent(const std::string& text, double& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == nullptr || *end != 0 || !(v >= 0 && v <= 100)) return false;
  out = v;
  return true;
}

struct Knob {
  const char* name;
  const char* help;
  bool takesValue;
  // Checks the value and gives the setter.
  std::function<bool(const std::string&, std::function<void(SimSlave&)>&)> make;
};

template <typename Field>
Knob Counter(const char* name, const char* help, Field field, long min, long max) {
  return {name, help, true, [=](const std::string& v, std::function<void(SimSlave&)>& set) {
            long n = 0;
            if (!ToLong(v, n) || n < min || n > max) return false;
            set = [=](SimSlave& s) { (s.*field).store(static_cast<decltype((s.*field).load())>(n)); };
            return true;
          }};
}

template <typename Field>
Knob Flag(const char* name, const char* help, Field field) {
  return {name, help, false, [=](const std::string&, std::function<void(SimSlave&)>& set) {
            set = [=](SimSlave& s) { (s.*field).store(true); };
            return true;
          }};
}

const std::vector<Knob>& Knobs() {
  static const std::vector<Knob> k = {
      Flag("--dropped", "the slave is gone, and every slave behind it", &SimSlave::dropped),
      Flag("--wrong-wkc", "answers without counting the datagrams", &SimSlave::wrongWkc),
      Flag("--normal-upload", "answers uploads in the normal (not expedited) form", &SimSlave::normalUpload),
      Counter("--silent-mailbox", "N: takes the next N requests without answering (-1: all)",
              &SimSlave::silentMailbox, -1, 1000000000),
      Counter("--emergencies", "N: an emergency message before each of the next N replies", &SimSlave::emergencies,
              0, 1000000000),
      Counter("--emergency-code", "CODE: the error code of those emergencies", &SimSlave::emergencyCode, 0, 0xFFFF),
      Counter("--mailbox-errors", "N: answers the next N requests with a mailbox error", &SimSlave::mailboxErrors, 0,
              1000000000),
      Counter("--mailbox-error-detail", "DETAIL: the detail of those mailbox errors", &SimSlave::mailboxErrorDetail,
              0, 0xFFFF),
      Counter("--refuse-preop", "CODE: refuses PRE-OP with this AL status code", &SimSlave::refusePreOp, 1, 0xFFFF),
      Counter("--refuse-safeop", "CODE: refuses SAFE-OP with this AL status code", &SimSlave::refuseSafeOp, 1,
              0xFFFF),
      Counter("--refuse-op", "CODE: refuses OP with this AL status code", &SimSlave::refuseOp, 1, 0xFFFF),
      Counter("--refuse-boot", "CODE: refuses BOOT with this AL status code", &SimSlave::refuseBoot, 1, 0xFFFF),
      Counter("--lone-emergencies", "N: N emergency messages sent on the slave's own, one each 20 frames",
              &SimSlave::loneEmergencies, 0, 1000000000),
      Flag("--no-segments", "refuses objects larger than one mailbox message (SDO abort 0x06010005)",
           &SimSlave::noSegments),
      Counter("--init-after", "N: falls back to INIT on its own once its reply to the Nth next SDO request is read", &SimSlave::initAfter,
              1, 1000000000),
      Counter("--init-code", "CODE: the AL status code of that fall back to INIT (error indicator set; 0: none)",
              &SimSlave::initCode, 0, 0xFFFF),
      Flag("--hung", "the application hangs: datagrams counted, the mailbox silent, state requests not taken",
           &SimSlave::hung),
      Counter("--hang-after", "MS: the application hangs this long after the start", &SimSlave::hangAfterMs, 0,
              1000000000),
      Counter("--hang-after-requests", "N: the application hangs once its reply to the Nth next SDO request is read",
              &SimSlave::hangAfter, 1, 1000000000),
      Counter("--power-cycle-after", "MS: switched off this long after the start, back in INIT with station address 0",
              &SimSlave::powerCycleAfterMs, 0, 1000000000),
      Counter("--power-off-ms", "MS: how long that power cycle keeps it off (300)", &SimSlave::powerOffMs, 0,
              1000000000),
      Flag("--empty-segments", "answers uploads in segments that carry nothing and are never the last",
           &SimSlave::emptySegments),
      Flag("--stuck-toggle", "answers uploads in segments of one byte whose toggle bit never changes",
           &SimSlave::stuckToggle),
      {"--device-name", "TEXT: the device name (object 0x1008), as long as wanted", true,
       [](const std::string& v, std::function<void(SimSlave&)>& set) {
         set = [=](SimSlave& s) { s.SetDeviceName(v); };
         return true;
       }},
      Counter("--eeprom-busy", "N: status reads showing the EEPROM busy after each command",
              &SimSlave::eepromBusyReads, 0, 1000),
      Counter("--eeprom-nack", "N: the next N EEPROM commands end without acknowledge", &SimSlave::eepromNack, 0,
              1000000000),
      Counter("--mailbox-delay", "N: frames that pass before a written request is taken",
              &SimSlave::mailboxDelayFrames, 0, 1000),
      {"--slave-loss-before", "PCT: frames lost on their way into the slave, in percent", true,
       [](const std::string& v, std::function<void(SimSlave&)>& set) {
         double p = 0;
         if (!ToPercent(v, p)) return false;
         set = [=](SimSlave& s) { s.lossBeforePercent = p; };
         return true;
       }},
      {"--slave-loss-after", "PCT: frames lost on their way out of the slave, in percent", true,
       [](const std::string& v, std::function<void(SimSlave&)>& set) {
         double p = 0;
         if (!ToPercent(v, p)) return false;
         set = [=](SimSlave& s) { s.lossAfterPercent = p; };
         return true;
       }},
      {"--abort", "INDEX:SUB:CODE: an SDO abort for one object", true,
       [](const std::string& v, std::function<void(SimSlave&)>& set) {
         size_t a = v.find(':'), b = a == std::string::npos ? a : v.find(':', a + 1);
         long index = 0, sub = 0, code = 0;
         if (b == std::string::npos || !ToLong(v.substr(0, a), index) || !ToLong(v.substr(a + 1, b - a - 1), sub) ||
             !ToLong(v.substr(b + 1), code) || index < 0 || index > 0xFFFF || sub < 0 || sub > 0xFF || code < 0 ||
             code > 0xFFFFFFFFL)
           return false;
         set = [=](SimSlave& s) {
           s.SetAbort(static_cast<uint16_t>(index), static_cast<uint8_t>(sub), static_cast<uint32_t>(code));
         };
         return true;
       }},
  };
  return k;
}
// The drive's sequences on one slave, as the serial simulated drive plays
// them. A link loss they strike with silences the slave's mailbox.
void InstallSequences(const SimOptions& o, SimSlave& s) {
  sim::RegisterMap& r = s.Registers();
  sim::InstallFaultSequence(r);
  sim::InstallMonitorSequence(r);
  sim::InstallCompensationSequence(r);
  s.KeepSequence(sim::InstallMotorSequence(r, o.motor));
  const auto silence = [&s] { s.silentMailbox = -1; };
  sim::MotionOptions motion = o.motion;
  motion.loseLink = silence;
  auto axis = sim::InstallMotionSequence(r, motion);
  s.KeepSequence(axis);
  s.KeepSequence(sim::InstallTaskSequence(r, {}, axis));
  s.KeepSequence(std::make_shared<sim::TuningSequence>(r, o.tuning, silence));
  s.KeepSequence(std::make_shared<sim::IdentifySequence>(r, o.identify, silence));
  InstallSlaveScope(s, o.scope);
}

}  // namespace

std::string SimUsage() {
  std::ostringstream o;
  o << "usage: ecat-sim [--netns NAME] --if IFNAME [options]\n"
       "  --slaves N               number of slaves (1)\n"
       "  --version V              version word of every slave (after --at K: of slave K)\n"
       "  --db FILE                registers of a parameter database (after --at K: slave K's)\n"
       "  --loss PCT               frames lost before and after the slaves, in percent each\n"
       "  --loss-before PCT        frames lost before the first slave, in percent\n"
       "  --loss-after PCT         frames lost after the last slave, in percent\n"
       "  --late PCT               frames answered late, in percent\n"
       "  --late-us US             how late (5000)\n"
       "  --seed N                 seed of the loss (1)\n"
       "  --no-mailbox             the slave has no mailbox\n"
       "  --at K                   the slave knobs after it are for slave K only (0: all)\n";
  for (const Knob& k : Knobs()) {
    std::string name = k.name;
    name.resize(std::max<size_t>(name.size() + 1, 25), ' ');
    o << "  " << name << k.help << "\n";
  }
  o << sim::kMotionUsage << sim::TuningUsage() << sim::MotorUsage() << sim::IdentifyUsage() << sim::ScopeSequenceUsage();
  return o.str();
}

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error) {
  out = SimOptions{};
  // The positioning-time template's signals record the drive's move.
  out.scope.moveCommandCode = 130;
  out.scope.moveDeviationCode = 133;
  int at = 0;
  // The sequences' own options, parsed by the sequences.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& k = args[i];
    int next = static_cast<int>(i);
    if (const int taken = sim::ParseMotionOption(argc, argv.data(), next, out.motion, error)) {
      if (taken < 0) return false;
      i = static_cast<size_t>(next);
      continue;
    }
    // The knobs of the sequences drive-sim also plays, parsed as drive-sim parses them.
    const char* value = i + 1 < args.size() ? args[i + 1].c_str() : nullptr;
    int taken = sim::ParseTuningOption(k, value, out.tuning, error);
    if (taken == 0) taken = sim::ParseMotorOption(k, value, out.motor, error);
    if (taken == 0) taken = sim::ParseIdentifyOption(k, value, out.identify, error);
    if (taken == 0) taken = sim::ParseScopeSequenceOption(k, value, out.scope, error);
    if (taken != 0) {
      if (taken < 0) return false;
      i += static_cast<size_t>(taken - 1);
      continue;
    }
    const Knob* knob = nullptr;
    for (const Knob& c : Knobs())
      if (k == c.name) knob = &c;
    const bool flag = (knob != nullptr && !knob->takesValue) || k == "--no-mailbox";
    const bool known = knob != nullptr || flag || k == "--netns" || k == "--if" || k == "--slaves" ||
                       k == "--version" || k == "--db" || k == "--seed" || k == "--loss" || k == "--loss-before" ||
                       k == "--loss-after" || k == "--late" || k == "--late-us" || k == "--at";
    if (!known) {
      error = "unknown option " + k;
      return false;
    }
    std::string v;
    if (!flag) {
      if (i + 1 >= args.size()) {
        error = "option " + k + " needs a value";
        return false;
      }
      v = args[++i];
    }
    auto bad = [&] {
      error = "bad value for " + k + ": " + v;
      return false;
    };
    long n = 0;
    if (k == "--netns") {
      out.netns = v;
    } else if (k == "--if") {
      out.ifname = v;
    } else if (k == "--db") {
      if (at == 0) out.db = v;
      else out.slaveDbs[at] = v;
    } else if (k == "--slaves") {
      if (!ToLong(v, n) || n < 1 || n > 64) return bad();
      out.slaves = static_cast<int>(n);
    } else if (k == "--version") {
      if (!ToLong(v, n) || n < 0 || n > 0xFFFF) return bad();
      if (at == 0) out.version = n;
      else out.slaveVersions[at] = n;
    } else if (k == "--seed") {
      if (!ToLong(v, n) || n < 0 || n > 0xFFFFFFFFL) return bad();
      out.seed = static_cast<uint32_t>(n);
    } else if (k == "--loss" || k == "--loss-before" || k == "--loss-after") {
      double p = 0;
      if (!ToPercent(v, p)) return bad();
      if (k != "--loss-after") out.lossBefore = p;
      if (k != "--loss-before") out.lossAfter = p;
    } else if (k == "--late") {
      if (!ToPercent(v, out.late)) return bad();
    } else if (k == "--late-us") {
      if (!ToLong(v, n) || n < 0 || n > 10000000) return bad();
      out.lateUs = static_cast<int>(n);
    } else if (k == "--at") {
      if (!ToLong(v, n) || n < 0 || n > 64) return bad();
      at = static_cast<int>(n);
    } else if (k == "--no-mailbox") {
      out.withoutMailbox.push_back(at);
    } else {
      std::function<void(SimSlave&)> set;
      if (!knob->make(v, set)) return bad();
      out.knobs.emplace_back(at, std::move(set));
    }
  }
  if (out.ifname.empty()) {
    error = "the adapter is missing (--if IFNAME)";
    return false;
  }
  return true;
}

bool BuildSegment(const SimOptions& o, SimSegment& seg, std::string& error) {
  auto outside = [&](int station) {
    if (station <= o.slaves) return false;
    error = "slave " + std::to_string(station) + " is not on the segment of " + std::to_string(o.slaves);
    return true;
  };
  for (int st : o.withoutMailbox)
    if (outside(st)) return false;
  for (const auto& knob : o.knobs)
    if (outside(knob.first)) return false;
  for (const auto& entry : o.slaveDbs)
    if (outside(entry.first)) return false;
  for (const auto& entry : o.slaveVersions)
    if (outside(entry.first)) return false;
  for (int i = 1; i <= o.slaves; ++i) {
    bool noMailbox = std::any_of(o.withoutMailbox.begin(), o.withoutMailbox.end(),
                                 [&](int st) { return st == 0 || st == i; });
    SimSlave& s = seg.AddSlave(!noMailbox);
    auto db = o.slaveDbs.find(i);
    const std::string& path = db != o.slaveDbs.end() ? db->second : o.db;
    if (!path.empty() && s.LoadParameterDatabase(path) < 0) {
      error = "cannot read " + path;
      return false;
    }
    auto version = o.slaveVersions.find(i);
    const long word = version != o.slaveVersions.end() ? version->second : o.version;
    if (word >= 0) s.SetVersion(static_cast<uint16_t>(word));
    InstallSequences(o, s);
  }
  for (const auto& [station, set] : o.knobs)
    for (int i = 1; i <= o.slaves; ++i)
      if (station == 0 || station == i) set(seg.Slave(i));
  seg.lossBeforePercent = o.lossBefore;
  seg.lossAfterPercent = o.lossAfter;
  seg.latePercent = o.late;
  seg.lateUs = o.lateUs;
  seg.seed = o.seed;
  return true;
}

}  // namespace ecsim
