#include "MeasurePass.h"

namespace precision {

void MeasurePass::StartKeepAlive(int first) {
  state = first;
  lastKeep_ = {};
  keepOn_ = true;
}

namespace {
bool Cut(const MeasurePass::Reports& r) { return r.cut && r.cut(); }
}  // namespace

int MeasurePass::Run(const Reports& reports) {
  if (keepOn_.load() && Due(lastKeep_, kKeepAliveRestMs)) {
    const int code = KeepAlivePass(drive_, form_, state, reports.homingResult);
    lastKeep_ = Clock::now();
    if (code) {
      if (Cut(reports)) return 0;
      keepOn_ = false;
      return kKeepAliveWatch | code;
    }
  }
  if (const int word = jogWord.load(); word > 0 && Due(lastJog_, kJogWordRestMs)) {
    const int code = WatchDrive(drive_);
    lastJog_ = Clock::now();
    if (code) {
      if (Cut(reports)) return 0;
      jogWord = 0;
      return kJogWatch | code;
    }
    static const uint16_t kWords[] = {0, 0x41, 0x01, 0x11, 0x21};
    if (word <= 4) drive_.Write16(0x2000, kWords[word]);
  }
  if (Due(lastPoll_, kPollRestMs)) {
    const PositionSample s = PollPosition(drive_, positionRegister_);
    lastPoll_ = Clock::now();
    if (reports.position) reports.position(s);
  }
  return 0;
}

int MeasurePass::CheckNow(const Reports& reports) {
  if (!keepOn_.load()) return 0;
  const int code = WatchDrive(drive_);
  if (!code || Cut(reports)) return 0;
  keepOn_ = false;
  return kKeepAliveWatch | code;
}

}  // namespace precision
