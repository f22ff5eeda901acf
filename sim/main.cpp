// drive-sim: serves one simulated drive on a pseudo-terminal until SIGINT or
// SIGTERM. The first line of standard output is the pty path.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "DriveSim.h"
#include "FaultSequence.h"
#include "TuningSequence.h"
#include "IdentifySequence.h"
#include "MotorSequence.h"
#include "MonitorSequence.h"
#include "MotionSequence.h"
#include "ScopeSequence.h"
#include "FrfSequence.h"
#include "CompensationSequence.h"
#include "GantrySequence.h"
#include "TaskSequence.h"
#ifdef TW_SIM_WITH_DATABASE
#include "SimRegisterLoader.h"
#endif

namespace {

const char kUsage[] =
    "Usage: drive-sim [options]\n"
    "Serves one simulated drive on a pseudo-terminal; prints the pty path as the\n"
    "first line of standard output and serves until SIGINT or SIGTERM.\n"
    "\n"
    "Options:\n"
    "  --station N          station address, 1-247 (default 1)\n"
    "  --word-order 0|1     word order of 32-bit values, register 0x0A05 (default 0:\n"
    "                       the first register holds the high word)\n"
#ifdef TW_SIM_WITH_DATABASE
    "  --database FILE      define every parameter of a parameter database (address,\n"
    "                       width, sign, default value) before --registers applies\n"
#endif
    "  --registers FILE     registers to add or override, one a line:\n"
    "                       \"0xADDR WIDTH VALUE [s]\" (WIDTH 16 or 32, s = signed)\n"
    "  --link PATH          also create a symlink at PATH to the pty\n"
    "  --pace               pace replies to the line time of the baud rate set on the port\n"
    "  --stream-period MS   period of the continuous 0x7B stream (default: from 0x310B/0x3109)\n"
    "  --echo               hand every byte the program sends back to it before the reply\n"
    "                       (an RS-485 adapter with its receiver left on)\n"
    "  --no-device-query    give no answer to the device query 0x45, as a standard slave\n"
    "Fault knobs:\n"
    "  --reply-delay MS     delay every reply by MS milliseconds\n"
    "  --drop N             send no reply to the first N requests (-1: never reply)\n"
    "  --silence MS         send no reply during the first MS milliseconds\n"
    "  --corrupt-crc N      corrupt one CRC byte of the first N replies\n"
    "  --noise N            send the noise bytes FF 00 before the first N replies\n"
    "  --trailer N          send bytes of an unknown function after the first N replies\n"
    "  --late N             hold each of the first N replies until the next request arrives\n"
    "  --split-reply N      send every reply in N writes, 20 ms apart\n"
    "  --repeat N           send each of the first N replies twice\n"
    "  --repeat-gap MS      the copy of a repeated reply follows it after MS milliseconds\n"
    "                       (default 0; later replies wait behind it)\n"
    "  --repeat-later L     send every reply again together with the reply to the request\n"
    "                       L later, ahead of it (a buffering gateway)\n"
    "  --freeze-after MS    freeze MS milliseconds after the start, as a drive whose\n"
    "                       processor stops: no reply, not even one on its way, nothing\n"
    "                       carried out; requests sent meanwhile are lost, and once it\n"
    "                       resumes only new ones are answered\n"
    "  --freeze-for MS      resume MS milliseconds after the freeze (default: stay frozen)\n"
    "                       SIGUSR1 freezes the drive at any time and SIGUSR2 resumes it\n"
    "  --faults-for FC      the reply knobs above count and act only on replies to\n"
    "                       function FC, e.g. 0x7B for the sample blocks (default: any)\n"
    "  --fault CODE         raise the 32-bit fault CODE at start (current fault 0x303F,\n"
    "                       fault state, history record 0), e.g. 0x10000E11\n"
    "  --history CODES      fault history records, newest first: 16-bit codes\n"
    "                       separated by commas, e.g. 0xE111,0x0E10\n"
    "  --help               show this text\n";

bool ToInt(const char* s, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(s, &end, 0);
  return errno == 0 && end != s && *end == '\0';
}

int Fail(const std::string& msg) {
  std::cerr << "drive-sim: " << msg << "\n(see drive-sim --help)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long station = 1, wordOrder = 0, replyDelay = -1, drop = 0, corrupt = 0, noise = 0, trailer = 0, late = 0,
       split = 0, streamMs = 0,
       silence = 0, repeat = 0, repeatGap = 0, repeatLater = 0, faultsFor = 0, freezeAfter = -1, freezeFor = -1;
  bool pace = false, echo = false, deviceQuery = true;
  std::string registers, link, database, history;
  long fault = 0;
  sim::FrfOptions frf;

  sim::DriveSim drive(1);
  // Serving a program for hours: only the newest requests are kept.
  drive.SetRequestLogLimit(1000);
  sim::ScopeSimOptions scopeOptions;
  // The positioning-time template's signals record the drive's move.
  scopeOptions.moveCommandCode = 130;
  scopeOptions.moveDeviationCode = 133;
  sim::MotionOptions motion;
  sim::TuningOptions tuningOptions;
  sim::GantryOptions gantry;
  bool withGantry = false;
  sim::IdentifyOptions identifyOptions;
  sim::MotorOptions motorOptions;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    std::string scopeError;
    if (const int taken = sim::ParseMotionOption(argc, argv, i, motion, scopeError)) {
      if (taken < 0) return Fail(scopeError);
      continue;
    }
    if (const int scope = sim::ParseScopeOption(argc, argv, i, scopeOptions, drive, scopeError)) {
      if (scope < 0) return Fail(scopeError);
      continue;
    }
    if (const int taken = sim::ParseGantryOption(argc, argv, i, gantry, withGantry, scopeError)) {
      if (taken < 0) return Fail(scopeError);
      continue;
    }
    std::string motorError;
    if (const int m = sim::ParseMotorOption(opt, i + 1 < argc ? argv[i + 1] : nullptr, motorOptions, motorError)) {
      if (m < 0) return Fail(motorError);
      if (m == 2) ++i;
      continue;
    }
    std::string tuneError;
    if (const int tune = sim::ParseTuningOption(opt, i + 1 < argc ? argv[i + 1] : nullptr, tuningOptions, tuneError)) {
      if (tune < 0) return Fail(tuneError);
      if (tune == 2) ++i;
      continue;
    }
    if (const int ident = sim::ParseIdentifyOption(opt, i + 1 < argc ? argv[i + 1] : nullptr, identifyOptions, tuneError)) {
      if (ident < 0) return Fail(tuneError);
      if (ident == 2) ++i;
      continue;
    }
    if (opt == "--help" || opt == "-h") {
      std::cout << kUsage << sim::kScopeUsage << sim::FrfSequence::Usage() << sim::kMotionUsage << sim::TuningUsage()
                << sim::kGantryUsage << sim::IdentifyUsage() << sim::MotorUsage();
      return 0;
    }
    if (opt == "--pace") {
      pace = true;
      continue;
    }
    if (opt == "--echo") {
      echo = true;
      continue;
    }
    if (opt == "--no-device-query") {
      deviceQuery = false;
      continue;
    }
    std::string* text = nullptr;
    long* number = nullptr;
    if (opt == "--registers") text = &registers;
#ifdef TW_SIM_WITH_DATABASE
    else if (opt == "--database") text = &database;
#endif
    else if (opt == "--link") text = &link;
    else if (opt == "--history") text = &history;
    else if (opt == "--fault") number = &fault;
    else if (opt == "--station") number = &station;
    else if (opt == "--word-order") number = &wordOrder;
    else if (opt == "--reply-delay") number = &replyDelay;
    else if (opt == "--drop") number = &drop;
    else if (opt == "--silence") number = &silence;
    else if (opt == "--corrupt-crc") number = &corrupt;
    else if (opt == "--noise") number = &noise;
    else if (opt == "--trailer") number = &trailer;
    else if (opt == "--late") number = &late;
    else if (opt == "--split-reply") number = &split;
    else if (opt == "--repeat") number = &repeat;
    else if (opt == "--repeat-gap") number = &repeatGap;
    else if (opt == "--repeat-later") number = &repeatLater;
    else if (opt == "--faults-for") number = &faultsFor;
    else if (opt == "--freeze-after") number = &freezeAfter;
    else if (opt == "--freeze-for") number = &freezeFor;
    else if (opt == "--stream-period") number = &streamMs;
    else if (sim::FrfSequence::IsOption(opt)) {
      std::string error;
      if (i + 1 >= argc) return Fail("missing value for " + opt);
      if (!sim::FrfSequence::ParseOption(opt, argv[++i], frf, error)) return Fail(error);
      continue;
    } else return Fail("unknown option " + opt);
    if (i + 1 >= argc) return Fail("missing value for " + opt);
    const char* val = argv[++i];
    if (text) *text = val;
    else if (!ToInt(val, *number)) return Fail("bad number for " + opt + ": " + val);
  }
  if (station < 1 || station > 247) return Fail("station must be 1-247");
  if (wordOrder != 0 && wordOrder != 1) return Fail("word order must be 0 or 1");

  drive.SetStation(static_cast<uint8_t>(station));
  auto& regs = drive.Registers();
  regs.Set16(sim::RegisterMap::kWordOrderRegister, static_cast<uint16_t>(wordOrder));
#ifdef TW_SIM_WITH_DATABASE
  if (!database.empty()) {
    std::string error;
    if (LoadSimRegistersFromDatabase(database, regs, &error) < 0) return Fail(database + ": " + error);
    regs.Set16(sim::RegisterMap::kWordOrderRegister, static_cast<uint16_t>(wordOrder));
    // A gantry's slave is a drive of the same model.
    if (withGantry && !gantry.prepareSlave)
      gantry.prepareSlave = [database, wordOrder](sim::RegisterMap& slave) {
        LoadSimRegistersFromDatabase(database, slave);
        slave.Set16(sim::RegisterMap::kWordOrderRegister, static_cast<uint16_t>(wordOrder));
      };
  }
#endif
  if (!registers.empty()) {
    std::string error;
    if (!regs.LoadFile(registers, &error)) return Fail(registers + ": " + error);
  }
  // The drive's own sequences.
  sim::InstallFaultSequence(regs);
  sim::InstallMonitorSequence(regs);
  sim::InstallCompensationSequence(regs);
  auto motorSequence = sim::InstallMotorSequence(regs, motorOptions);
  motion.loseLink = [&drive] { drive.GetFaults().DropReplies(sim::Faults::kAlways); };
  auto motionSequence = sim::InstallMotionSequence(regs, motion);
  sim::InstallTaskSequence(regs, {}, motionSequence);
  sim::FrfSequence frfSequence(drive, frf);
  std::shared_ptr<sim::GantrySequence> gantrySequence;
  if (withGantry) gantrySequence = sim::InstallGantrySequence(regs, gantry);
  if (!history.empty()) {
    std::vector<long> codes;
    size_t pos = 0;
    while (pos <= history.size()) {
      const size_t comma = std::min(history.find(',', pos), history.size());
      long code = 0;
      if (!ToInt(history.substr(pos, comma - pos).c_str(), code) || code < 0 || code > 0xFFFF)
        return Fail("bad fault code in --history: " + history);
      codes.push_back(code);
      pos = comma + 1;
    }
    uint32_t total = 72000;
    for (auto it = codes.rbegin(); it != codes.rend(); ++it, total += 36000)
      sim::PushHistoryRecord(regs, sim::SampleHistoryRecord(static_cast<uint16_t>(*it), total));
  }
  if (fault != 0) sim::RaiseFault(regs, static_cast<uint32_t>(fault));
  auto& f = drive.GetFaults();
  if (replyDelay >= 0) f.SetReplyDelay(std::chrono::milliseconds(replyDelay));
  if (drop != 0) f.DropReplies(drop < 0 ? sim::Faults::kAlways : static_cast<int>(drop));
  if (silence > 0) f.SilenceFor(std::chrono::milliseconds(silence));
  if (corrupt > 0) f.CorruptCrc(static_cast<int>(corrupt));
  if (noise > 0) f.SendNoise({0xFF, 0x00}, static_cast<int>(noise));
  if (trailer > 0) f.SendTrailer({0x01, 0x55, 0x00}, static_cast<int>(trailer));
  if (late > 0) f.LateReply(static_cast<int>(late));
  if (repeat > 0) f.RepeatReply(static_cast<int>(repeat), std::chrono::milliseconds(std::max(repeatGap, 0L)));
  if (repeatLater > 0) f.RepeatLater(static_cast<int>(repeatLater));
  if (faultsFor < 0 || faultsFor > 255) return Fail("bad function code in --faults-for");
  if (freezeFor >= 0 && freezeAfter < 0) return Fail("--freeze-for needs --freeze-after");
  if (freezeAfter < -1 || freezeFor < -1) return Fail("a freeze time is not negative");
  f.ApplyTo(static_cast<uint8_t>(faultsFor));
  if (split > 1) f.SplitReply(static_cast<size_t>(split), std::chrono::milliseconds(20), sim::Faults::kAlways);
  if (streamMs > 0) drive.SetStreamPeriod(std::chrono::milliseconds(streamMs));
  drive.SetLinePacing(pace);
  drive.SetEcho(echo);
  drive.SetDeviceQuery(deviceQuery);
  if (!link.empty()) drive.SetLinkPath(link);
  auto scope = sim::InstallScopeSequence(drive, scopeOptions);
  auto tuning = sim::InstallTuningSequence(drive, tuningOptions);
  auto identification = sim::InstallIdentifySequence(drive, identifyOptions);

  // Block the stop and freeze signals before the serving thread starts, then wait for them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR1);
  sigaddset(&set, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  std::string path;
  try {
    path = drive.Start();
  } catch (const std::exception& e) {
    return Fail(std::string("cannot start: ") + e.what());
  }
  std::cout << path << std::endl;

  // The timed freeze and resume, then the signals.
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  std::optional<Clock::time_point> freezeAt, resumeAt;
  if (freezeAfter >= 0) freezeAt = started + std::chrono::milliseconds(freezeAfter);
  if (freezeAfter >= 0 && freezeFor >= 0) resumeAt = *freezeAt + std::chrono::milliseconds(freezeFor);
  for (;;) {
    const auto now = Clock::now();
    if (freezeAt && now >= *freezeAt) {
      drive.Freeze();
      freezeAt.reset();
    }
    if (!freezeAt && resumeAt && now >= *resumeAt) {
      drive.Resume();
      resumeAt.reset();
    }
    const std::optional<Clock::time_point> next = freezeAt ? freezeAt : resumeAt;
    int sig = 0;
    if (next) {
      const long long ns =
          std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(*next - Clock::now()).count());
      const timespec wait{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
      sig = sigtimedwait(&set, nullptr, &wait);
      if (sig < 0) continue;  // the time of the next step (or an interruption)
    } else if (sigwait(&set, &sig) != 0) {
      continue;
    }
    if (sig == SIGUSR1) drive.Freeze();
    else if (sig == SIGUSR2) drive.Resume();
    else break;
  }
  drive.Stop();
  return 0;
}
