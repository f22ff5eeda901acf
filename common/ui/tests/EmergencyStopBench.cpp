// Time from an emergency-stop click to its write reaching the drive while
// other windows keep the line busy (a JOG's keep-alive, a plain read loop, a
// status poll, each asking again as soon as it has its answer), with or
// without a JOG window's watch (the stop look every 100 ms, ahead of the
// ordinary callers) and the parameter view's refresh of its rows; against a
// plain write made from the clicking thread, which waits its turn behind the
// others. The simulated drive paces its replies to the baud rate the program
// set. Beside the program, on a drive of its own set up the same way, the rig
// alone: a bare client that keeps its line busy with the very requests the
// program's windows sent (replayed in the order its drive took them in
// after each stop) and, at each click, waits for the reply on its line and
// writes the stop frame at once. It is clicked with the program, at the same
// moments.
//
// The figures (ms, and as a multiple of line_ms):
//   p50_ms, p99_ms, max_ms  click to the drive's receipt of the 0x2002 frame.
//                           The pseudo-terminal carries bytes without line
//                           time, so this is the moment the frame goes onto
//                           the line; the drive holds it whole request_ms
//                           later.
//   line_ms                 one request's line time, the goal's measure (p99
//                           within it): a single-register request and its
//                           reply, 16 characters of 11 bits, plus the drive's
//                           reply delay.
//   request_ms              the emergency stop's own frame, 8 characters.
//   floor_ms                line_ms + request_ms: the physical floor of a
//                           click that lands as another request goes out. That
//                           exchange must end before the stop may go (no
//                           request talks over a reply), then the stop's frame
//                           takes its own time. Both ends at the frame's last
//                           byte: *_at_drive_per_floor compares the time until
//                           the drive holds the frame whole (the receipt
//                           above plus request_ms) with it; at most 1 is the
//                           goal.
//   ahead_max               requests that reached the drive between the click
//                           and the stop frame, the exchange on the line at
//                           the click not counted (0 is the goal). The click
//                           here is the one the program's senders see: the
//                           moment the stop's turn was put in line, against
//                           which every request's last look and write are
//                           ordered (a plain write's: the same point in that
//                           order, taken at the click). The exchange on the
//                           line is the request the program had handed to
//                           the port before that point and the drive had
//                           not yet read (however late a loaded machine lets
//                           the drive read it); every request sent after it
//                           counts, also one sent while the line was free.
//   line_free_p99_ms        what is left once the exchange already on the line
//                           at the click is taken off: the path's own time
//                           (the reading of the reply, the stop's first try
//                           made by the thread that read it) and the
//                           pseudo-terminal's.
//   pty_crossing_us         the median time bytes written to a
//                           pseudo-terminal take to wake a reader waiting on
//                           its other end, measured on this machine before the
//                           row. Every stop that waits for the exchange on the
//                           line pays it twice (the reply to the program, the
//                           stop to the drive), and once more for that
//                           exchange's request, whose line time the drive
//                           starts when it has read it; a serial line has no
//                           such step, its adapter one of its own.
//   p99_at_drive_per_floor_and_pty
//                           p99_at_drive_per_floor with two of those
//                           crossings counted in the floor; the strict figure
//                           above is the goal's.
//   rig_p99_ms              p99_ms of the rig's bare client: what this rig
//                           costs a stop that adds nothing to it. The drive
//                           starts a request's line time when it has read the
//                           request, so besides the line times its path holds
//                           three pseudo-terminal crossings (the request on
//                           the line at the click, its reply, the stop) and
//                           the drive's own lateness in sending.
//   rig_p99_at_drive_per_floor
//                           p99_at_drive_per_floor of the bare client.
//   p99_at_drive_per_rig    the program's time until the drive holds the
//                           frame whole over the bare client's, both at p99:
//                           what the program adds on this rig (1 is
//                           nothing).
//   click_floor_p99_ms      the floor click by click: what an ideal line
//                           takes for that click, the rest of the exchange
//                           on the line at the click (its line time from
//                           when the program handed its request to the port,
//                           the request's own bytes and its reply's) and
//                           then the stop's frame; 0 for the exchange when
//                           it was over by the click. Its p99 over the same
//                           clicks as p99_ms.
//   p99_at_drive_per_click_floor
//                           the program's p99 until the drive holds the frame
//                           whole over click_floor_p99_ms: the goal's
//                           measure with each click held to its own
//                           exchange. floor_ms is the worst click of a
//                           single-register exchange; this one counts the
//                           exchange each click really met.
//   longer_exchange_clicks  the share of clicks that met an exchange of more
//                           characters than floor_ms counts (16), and
//                           exchange_chars_max the most any click met: where
//                           floor_ms would ask more than an ideal line does.
//   rig_click_floor_p99_ms, rig_p99_at_drive_per_click_floor
//                           the same for the bare client on its own line.
//   rig_*_us (p50 and p99)  where the bare client's time goes, click by
//                           click: request_crossing from its write of the
//                           request on the line to the drive's reading it;
//                           reply_after_line from the end of that exchange's
//                           line time, counted from the drive's reading, to
//                           the client's having the reply whole (the drive's
//                           own lateness and the reply's crossing); turn to
//                           its write of the stop; stop_crossing to the
//                           drive's reading the stop.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BareStopRig.h"
#include "CDriveCommands.h"
#include "CEmergencyStop.h"
#include "Crc16.h"
#include "EmergencyStopWrite.h"
#include "PacedDriveLine.h"
#include "ReplyMatcher.h"
#include "WindowLoad.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPort = 398;


struct Figures {
  std::vector<double> ms;  // sorted
  double Median() const { return ms[ms.size() / 2]; }
  double P99() const { return ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]; }
  double Max() const { return ms.back(); }
};

// One exchange's characters as the drive's log shows it: the request's own
// bytes and its reply's (a read answers 5 bytes and two a register, a write
// repeats its first 8).
size_t ExchangeChars(const sim::RequestRecord& r) {
  return r.frame.size() + (r.function == 0x03 ? 5 + 2 * size_t{r.count} : 8);
}

// Its line time: those characters of 11 bits each, plus the reply delay.
double ExchangeMs(const sim::RequestRecord& r, int baud, int replyDelayMs) {
  return double(ExchangeChars(r)) * 11.0 * 1000.0 / baud + replyDelayMs;
}

// The exchange on a line at a click: when the drive read its request, its
// line time, its characters.
struct OnLine {
  Clock::time_point read{};
  double ms = 0;
  size_t chars = 0;
};

OnLine ExchangeOf(const sim::RequestRecord& r, int baud, int replyDelayMs) {
  return {r.time, ExchangeMs(r, baud, replyDelayMs), ExchangeChars(r)};
}

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The median time an 8-byte frame written to a pseudo-terminal takes to wake
// a reader waiting on the other end (µs), or -1.
double PtyCrossingUs() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  std::vector<double> us;
  std::atomic<int64_t> sentNs{0};
  std::thread reader([&] {
    uint8_t buf[64];
    size_t got = 0;
    while (us.size() < 200) {
      pollfd p{slave, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) break;
      const long n = ::read(slave, buf, sizeof buf);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (got < 8) continue;
      got = 0;
      const int64_t now = Clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
      us.push_back(double(now - sentNs.load()) / 1000.0);
    }
  });
  const uint8_t frame[8] = {1, 6, 0x20, 2, 0, 1, 0xE2, 0x0A};
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(700));
    sentNs = Clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
    if (::write(master, frame, sizeof frame) != sizeof frame) break;
  }
  reader.join();
  ::close(master);
  ::close(slave);
  if (us.empty()) return -1;
  std::sort(us.begin(), us.end());
  return us[us.size() / 2];
}

// path 0: the emergency-stop path; 1: a plain write from the clicking thread.
// watch 1: a JOG window's watch and the parameter view's refresh run too.
void BM_EmergencyStopToDrive(benchmark::State& state) {
  const bool plain = state.range(2) != 0;
  const bool watched = state.range(3) != 0;
  const double ptyUs = PtyCrossingUs();
  PacedDriveLine line(kPort, state);
  if (!line.open) return;
  const int baud = line.baud, replyDelayMs = line.replyDelayMs;
  sim::DriveSim& drive = line.drive;
  CModbusRTUOper& oper = line.oper;
  // Connected, as the program is before any window queues work: the first
  // read has shown whether the adapter echoes, so no write waits for the
  // turn-around that tells an echo from a reply; and the port is past the
  // requests right after its opening, in which a reply taken on trust waits
  // for the line's next chance to send another frame (a stop then waits for
  // that too: the port in service is what is measured).
  for (uint64_t i = 0; i <= ReplyMatcher::kNewPortRequests; ++i) {
    uint32_t v = 0;
    if (!oper.ReadRegister16(0x2028, v, 10)) {
      state.SkipWithError("the drive did not answer the first reads");
      return;
    }
  }
  const size_t opened = drive.RequestLog().size();
  BareStopRig rig(baud, replyDelayMs);
  const sim::LineSettings programs = drive.CurrentLineSettings(), rigs = rig.drive.CurrentLineSettings();
  if (!rig.IsOpen() || rigs.baud != programs.baud || rigs.bitsPerChar != programs.bitsPerChar) {
    state.SkipWithError("the rig's line did not open as the program's is");
    return;
  }
  // The other windows: a JOG's word written again and again and a parameter
  // refresh on their queues, and the status poll on a thread of its own.
  std::atomic<bool> quit{false};
  CDriveCommands jog, refresh;
  const auto busy = [&oper, &quit](uint16_t reg, bool write) {
    return [&oper, &quit, reg, write](const CDriveCommands::Context& ctx) {
      uint32_t v = 0;
      if (!quit) write ? oper.WriteRegister16(reg, 0, 10) : oper.ReadRegister16(reg, v, 10);
      return quit ? 1 : 0;
    };
  };
  jog.Repeat(busy(0x300B, true), 0);
  refresh.Repeat(busy(0x0100, false), 0);
  // The JOG window's watch and the parameter view's live refresh.
  CDriveCommands watch, view;
  if (watched) {
    windowload::RepeatWatch(watch, &oper);
    windowload::RepeatRefresh(view, &oper, quit);
  }
  std::thread poll([&] {
    while (!quit) {
      uint32_t v = 0;
      oper.ReadRegister16(0x2028, v, 10);
    }
  });
  CEmergencyStop estop(nullptr, CEmergencyStop::Serial(&oper));
  // The rig's client starts with the first requests the windows sent.
  using Frame = BareStopRig::Frame;
  const auto isStop = [](const sim::RequestRecord& r) { return r.function == 0x06 && r.address == estop::kRegister; };
  std::vector<Frame> carry;
  for (int wait = 0; wait < 1000; ++wait) {
    const auto log = drive.RequestLog();
    if (log.size() >= opened + 6) {
      for (size_t i = opened; i < log.size(); ++i) carry.push_back(log[i].frame);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (carry.empty()) {
    state.SkipWithError("the windows sent no requests");
  } else {
    Frame stop{carry.front()[0], 0x06, estop::kRegister >> 8, estop::kRegister & 0xFF, 0, 1};
    AppendModbusCrc(stop);
    rig.Start(std::move(stop), carry);
  }
  carry.clear();
  size_t skip = opened;  // the first reads, before the windows began
  std::mt19937 random(11);
  const double lineMs = TransactionMs(baud) + replyDelayMs;
  std::uniform_real_distribution<double> when(0.0, 2.0 * lineMs);
  Figures f, after;  // from the click; from the end of the exchange on the line at the click
  Figures clickFloor;  // click by click: the rest of the exchange on the line, then the stop's frame
  Figures bare, bareFloor;  // the rig's client, on its own line
  Figures requestCrossing, replyAfterLine, turn, stopCrossing;  // the rig's client's time, µs
  OnLine lastOnLine, rigLastOnLine;
  long aheadMax = 0;
  size_t longer = 0, charsMax = 0;
  const double requestMs = RequestMs(baud);
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(when(random) * 1000.0)));
    const Clock::time_point clicked = Clock::now();
    CDriveAccessLock::StopMark mark{};
    rig.Click();
    if (plain) {
      mark = oper.Lock().MarkNow();
      oper.WriteRegister16(estop::kRegister, 1, estop::kTries);
    } else {
      estop.Post(1);
      mark = oper.Lock().LastStopMark();
      estop.WaitIdle(5000);
    }
    if (mark.queuedAt < clicked) {
      state.SkipWithError("the click put no stop's turn in line");
      break;
    }
    const bool rigStopped = rig.WaitStopped(5000);
    double ms = -1;
    const auto sinceMs = [&clicked](Clock::time_point t) {
      return std::chrono::duration<double, std::milli>(t - clicked).count();
    };
    // The exchange on the line at the click ends its line time after its
    // request came (perhaps before the last click's log was taken); until
    // then nothing else can go out.
    OnLine onLine = lastOnLine;
    Clock::time_point lastRead = lastOnLine.read;  // by the drive, before the senders saw the click
    const auto log = drive.TakeRequestLog();
    long ahead = 0;
    OnLine firstAhead;
    for (const auto& r : log) {
      if (r.time < mark.queuedAt) {
        onLine = ExchangeOf(r, baud, replyDelayMs);
        lastRead = r.time;
      } else if (isStop(r)) {
        ms = sinceMs(r.time);
        break;
      } else if (ahead++ == 0) {
        firstAhead = ExchangeOf(r, baud, replyDelayMs);
      }
    }
    // The drive reads a request a little after it went out (much later on a
    // loaded machine): the program's last request before the click, not yet
    // read by the drive then, is the first it read after it. The program
    // has one request out at a time, so every later one was sent after the
    // click.
    if (ahead > 0 && mark.sentBefore > lastRead) {
      --ahead;
      onLine = firstAhead;
    }
    aheadMax = std::max(aheadMax, ahead);
    const double busyMs = std::max(0.0, sinceMs(onLine.read) + onLine.ms);
    // On an ideal line that exchange took its line time from when the
    // program handed its request to the port, the last send before the
    // click (the drive reads it one crossing later, or later still).
    const double idealBusyMs = std::max(0.0, sinceMs(mark.sentBefore) + onLine.ms);
    if (!log.empty()) lastOnLine = ExchangeOf(log.back(), baud, replyDelayMs);
    // The rig's line carries next what the program's carried: the requests
    // its drive took in between the last stop and this one.
    size_t stopAt = log.size();
    for (size_t i = skip; i < log.size(); ++i)
      if (isStop(log[i])) stopAt = i;
    std::vector<Frame> batch = std::move(carry);
    carry.clear();
    for (size_t i = skip; i < log.size(); ++i)
      if (!isStop(log[i])) (i < stopAt ? batch : carry).push_back(log[i].frame);
    skip = 0;
    rig.Replay(std::move(batch));
    // On the rig's line the exchange at the click is its client's last
    // request before the stop: it makes one after the other, the stop next
    // once one is owed.
    double rigMs = -1;
    OnLine rigOnLine = rigLastOnLine;
    Clock::time_point rigStopRead{};
    const auto rigLog = rig.drive.TakeRequestLog();
    for (const auto& r : rigLog) {
      if (isStop(r) && r.time >= clicked) {
        rigMs = sinceMs(r.time);
        rigStopRead = r.time;
        break;
      }
      rigOnLine = ExchangeOf(r, baud, replyDelayMs);
    }
    if (!rigLog.empty()) rigLastOnLine = ExchangeOf(rigLog.back(), baud, replyDelayMs);
    if (ms < 0) {
      state.SkipWithError("the emergency stop never reached the drive");
      break;
    }
    if (!rigStopped || rigMs < 0) {
      state.SkipWithError("the rig's stop never reached its drive");
      break;
    }
    const BareStopRig::StopTimes rt = rig.LastStop();
    const double rigIdealBusyMs = std::max(0.0, sinceMs(rt.requestWritten) + rigOnLine.ms);
    if (rt.replyRead > clicked) {
      const auto lineEnd = rigOnLine.read + std::chrono::microseconds(static_cast<long>(rigOnLine.ms * 1000.0));
      requestCrossing.ms.push_back(Us(rigOnLine.read - rt.requestWritten));
      replyAfterLine.ms.push_back(Us(rt.replyRead - std::max(clicked, lineEnd)));
    }
    turn.ms.push_back(Us(rt.stopWritten - std::max(clicked, rt.replyRead)));
    stopCrossing.ms.push_back(Us(rigStopRead - rt.stopWritten));
    const size_t chars = idealBusyMs > 0 ? onLine.chars : 0;
    if (chars > 16) ++longer;
    charsMax = std::max(charsMax, chars);
    f.ms.push_back(ms);
    after.ms.push_back(std::max(0.0, ms - busyMs));
    clickFloor.ms.push_back(idealBusyMs + requestMs);
    bare.ms.push_back(rigMs);
    bareFloor.ms.push_back(rigIdealBusyMs + requestMs);
    state.SetIterationTime(ms / 1000.0);
  }
  quit = true;
  poll.join();
  for (CDriveCommands* q : {&jog, &refresh, &watch, &view}) {
    q->StopRepeating();
    q->WaitIdle(2000);
  }
  if (f.ms.empty()) return;
  for (Figures* x : {&f, &after, &clickFloor, &bare, &bareFloor, &requestCrossing, &replyAfterLine, &turn, &stopCrossing})
    std::sort(x->ms.begin(), x->ms.end());
  const double floorMs = lineMs + requestMs;
  state.counters["p50_ms"] = f.Median();
  state.counters["p99_ms"] = f.P99();
  state.counters["max_ms"] = f.Max();
  state.counters["line_ms"] = lineMs;
  state.counters["request_ms"] = requestMs;
  state.counters["floor_ms"] = floorMs;
  state.counters["p50_per_line"] = f.Median() / lineMs;
  state.counters["p99_per_line"] = f.P99() / lineMs;
  state.counters["max_per_line"] = f.Max() / lineMs;
  state.counters["p99_at_drive_per_floor"] = (f.P99() + requestMs) / floorMs;
  state.counters["max_at_drive_per_floor"] = (f.Max() + requestMs) / floorMs;
  state.counters["line_free_p99_ms"] = after.P99();
  state.counters["click_floor_p99_ms"] = clickFloor.P99();
  state.counters["p99_at_drive_per_click_floor"] = (f.P99() + requestMs) / clickFloor.P99();
  state.counters["longer_exchange_clicks"] = double(longer) / double(f.ms.size());
  state.counters["exchange_chars_max"] = double(charsMax);
  if (ptyUs >= 0) {
    state.counters["pty_crossing_us"] = ptyUs;
    state.counters["p99_at_drive_per_floor_and_pty"] = (f.P99() + requestMs) / (floorMs + 2 * ptyUs / 1000.0);
  }
  state.counters["ahead_max"] = static_cast<double>(aheadMax);
  state.counters["rig_p99_ms"] = bare.P99();
  state.counters["rig_p99_at_drive_per_floor"] = (bare.P99() + requestMs) / floorMs;
  state.counters["rig_click_floor_p99_ms"] = bareFloor.P99();
  state.counters["rig_p99_at_drive_per_click_floor"] = (bare.P99() + requestMs) / bareFloor.P99();
  state.counters["p99_at_drive_per_rig"] = (f.P99() + requestMs) / (bare.P99() + requestMs);
  const std::pair<const char*, const Figures*> parts[] = {{"rig_request_crossing", &requestCrossing},
                                                          {"rig_reply_after_line", &replyAfterLine},
                                                          {"rig_turn", &turn},
                                                          {"rig_stop_crossing", &stopCrossing}};
  for (const auto& [name, part] : parts)
    if (!part->ms.empty()) {
      state.counters[std::string(name) + "_p50_us"] = part->Median();
      state.counters[std::string(name) + "_p99_us"] = part->P99();
    }
}

}  // namespace

// baud, reply delay (ms), plain write (1) or the emergency-stop path (0),
// with a JOG window's watch and the parameter refresh (1) or without (0).
// The stop's rows take enough clicks for their p99 to be more than the worst
// (the row with late replies, a click four times as long, fewer of them); a
// plain write waits behind every other window's request (about a second at
// 9,600 baud with late replies), so its rows take a few, enough to show how
// far over the floor it is.
BENCHMARK(BM_EmergencyStopToDrive)
    ->Args({9600, 0, 0, 1})
    ->Args({19200, 0, 0, 1})
    ->Args({57600, 0, 0, 1})
    ->Args({57600, 0, 0, 0})
    ->Iterations(500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyStopToDrive)
    ->Args({9600, 60, 0, 1})
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyStopToDrive)
    ->Args({9600, 60, 1, 1})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmergencyStopToDrive)
    ->Args({19200, 0, 1, 1})
    ->Args({57600, 0, 1, 1})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
