#include "DriveSim.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <iterator>
#include <stdexcept>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "DefaultRegisters.h"
#include "Crc16.h"

namespace sim {
namespace {

constexpr auto kInterFrameGap = std::chrono::milliseconds(50);
constexpr int kReplyWriteTimeoutMs = 500;
// A paced chunk due sooner than this is not slept for: a wake-up on a loaded
// machine comes later than that.
constexpr auto kPaceWatch = std::chrono::microseconds(150);

uint16_t Be16(const std::vector<uint8_t>& f, size_t i) { return static_cast<uint16_t>((f[i] << 8) | f[i + 1]); }

void DefaultStreamData(uint64_t frameNo, uint8_t* data) {
  // Four channels of eight 32-bit samples, LOW byte first; channel c counts by c + 1.
  const uint32_t sample = static_cast<uint32_t>(frameNo * 8);
  for (int c = 0; c < 4; ++c)
    for (int j = 0; j < 8; ++j) {
      const uint32_t v = (sample + j) * static_cast<uint32_t>(c + 1);
      uint8_t* p = data + c * 32 + j * 4;
      p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = (v >> 16) & 0xFF, p[3] = v >> 24;
    }
}

}  // namespace

DriveSim::DriveSim(uint8_t station) : station_(station) {
  InstallDefaultRegisters(regs_);
  label_ = DefaultLabel();
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Run control of the scope: 1 starts what the sampling mode says, 2 stops.
  // It acts once the whole write has been accepted (RunControlWritten).
  regs_.OnWrite(kRunControlRegister, [this](RegisterMap&, RegisterAccess& a) -> uint8_t {
    pendingRunControl_ = static_cast<int>(a.value);
    return 0;
  });
}

DriveSim::~DriveSim() {
  Stop();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::string DriveSim::Start() {
  if (IsRunning()) return SlavePath();
  const std::string path = pty_.Open();
  {
    std::lock_guard lock(mutex_);
    slavePath_ = path;
  }
  if (const std::string why = UpdateLink(); !why.empty()) {
    pty_.Close();
    std::lock_guard lock(mutex_);
    throw std::runtime_error("cannot create the link " + linkPath_ + ": " + why);
  }
  quit_ = false;
  thread_ = std::thread([this] { Serve(); });
  return path;
}

void DriveSim::Stop() {
  if (thread_.joinable()) {
    quit_ = true;
    Wake();
    thread_.join();
  }
  std::vector<std::function<void()>> cmds;
  {
    std::lock_guard lock(mutex_);
    cmds.swap(commands_);
  }
  for (auto& c : cmds) c();  // posted while the thread was ending
  pty_.Close();
  std::string link;
  {
    std::lock_guard lock(mutex_);
    link = linkPath_;
    streaming_ = false;
  }
  if (!link.empty()) RemoveOwnLink(link, SlavePath());
  scheduled_.clear();
  line_.clear();
  held_.reset();
  laterRepeats_.clear();
}

void DriveSim::Unplug() {
  std::string link;
  {
    std::lock_guard lock(mutex_);
    link = linkPath_;
  }
  if (!link.empty()) RemoveOwnLink(link, SlavePath());
  RunOnThread([this] {
    pty_.Close();
    scheduled_.clear();
    line_.clear();
    held_.reset();
    laterRepeats_.clear();
    inbuf_.clear();
    midFrame_ = false;
  });
  std::lock_guard lock(mutex_);
  streaming_ = false;
}

std::string DriveSim::Reopen() {
  std::string path;
  RunOnThread([this, &path] {
    scheduled_.clear();
    line_.clear();
    held_.reset();
    laterRepeats_.clear();
    inbuf_.clear();
    midFrame_ = false;
    path = pty_.Open();
  });
  {
    std::lock_guard lock(mutex_);
    slavePath_ = path;
  }
  UpdateLink();
  return path;
}

void DriveSim::Freeze() {
  RunOnThread([this] { FreezeNow(); });
}

void DriveSim::FreezeNow() {
  frozen_ = true;
  scheduled_.clear();
  line_.clear();
  held_.reset();
  laterRepeats_.clear();
  midFrame_ = false;
}

void DriveSim::FreezeOnRequest(std::function<bool(const std::vector<uint8_t>& frame)> when) {
  std::lock_guard lock(mutex_);
  freezeWhen_ = std::move(when);
}

void DriveSim::Resume() {
  RunOnThread([this] {
    // A request cut by the freeze is lost with the rest.
    inbuf_.clear();
    frozen_ = false;
    std::lock_guard lock(mutex_);
    if (streaming_) nextFrame_ = Clock::now();
  });
  Wake();
}

std::string DriveSim::SlavePath() const {
  std::lock_guard lock(mutex_);
  return slavePath_;
}

void DriveSim::SetLinkPath(std::string path) {
  std::lock_guard lock(mutex_);
  linkPath_ = std::move(path);
}

std::string DriveSim::UpdateLink() {
  std::string link, target;
  {
    std::lock_guard lock(mutex_);
    link = linkPath_;
    target = slavePath_;
  }
  if (link.empty() || target.empty()) return {};
  // Only a symlink is ever replaced: a file of any other kind at that path is left alone.
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return "a file that is not a symlink is in the way";
    if (::unlink(link.c_str()) != 0)
      return std::string("a link that cannot be removed is in the way (") + std::strerror(errno) +
             (st.st_uid != ::geteuid() ? ", it belongs to another user)" : ")");
  }
  if (::symlink(target.c_str(), link.c_str()) != 0) return std::strerror(errno);
  return {};
}

void DriveSim::RemoveOwnLink(const std::string& link, const std::string& target) {
  // Removed only while it still points to this drive's pty.
  char buf[512] = {};
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n > 0 && std::string(buf, static_cast<size_t>(n)) == target) ::unlink(link.c_str());
}

void DriveSim::SetLabel(std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  label_ = std::move(bytes);
}

void DriveSim::SetDeviceQuery(bool on) {
  std::lock_guard lock(mutex_);
  deviceQuery_ = on;
}

void DriveSim::SetEcho(bool on) { echo_ = on; }

void DriveSim::SetStandardRefusal(bool on) {
  std::lock_guard lock(mutex_);
  standardRefusal_ = on;
}

std::vector<uint8_t> DriveSim::Label() const {
  std::lock_guard lock(mutex_);
  return label_;
}

void DriveSim::SetServoStatus(uint16_t status) {
  std::lock_guard lock(mutex_);
  servoStatus_ = status;
}

void DriveSim::SetSamplePage(uint16_t page, std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  pages_[page] = std::move(bytes);
}

std::vector<uint8_t> DriveSim::SamplePage(uint16_t page) const {
  std::lock_guard lock(mutex_);
  auto it = pages_.find(page);
  return it == pages_.end() ? std::vector<uint8_t>{} : it->second;
}

void DriveSim::StartStream() {
  const auto period = StreamPeriod();
  {
    std::lock_guard lock(mutex_);
    if (!streaming_) nextFrame_ = Clock::now() + period;
    streaming_ = true;
  }
  Wake();
}

void DriveSim::StopStream() {
  std::lock_guard lock(mutex_);
  streaming_ = false;
}

bool DriveSim::IsStreaming() const {
  std::lock_guard lock(mutex_);
  return streaming_;
}

void DriveSim::SetStreamPeriod(std::chrono::microseconds period) {
  std::lock_guard lock(mutex_);
  streamPeriod_ = period;
}

void DriveSim::SetStreamGenerator(StreamGenerator generator) {
  std::lock_guard lock(mutex_);
  generator_ = std::move(generator);
}

void DriveSim::SetStreamSequence(uint8_t next) {
  std::lock_guard lock(mutex_);
  seq_ = next;
}

uint64_t DriveSim::StreamFramesSent() const {
  std::lock_guard lock(mutex_);
  return framesSent_;
}

std::chrono::microseconds DriveSim::StreamPeriod() {
  {
    std::lock_guard lock(mutex_);
    if (streamPeriod_.count() > 0) return streamPeriod_;
  }
  const uint32_t interval = std::max<uint16_t>(regs_.Get16(kIntervalRegister), 1);
  const uint32_t base = std::max<uint16_t>(regs_.Get16(kBaseFrequencyRegister), 1);
  const long long us = 8LL * interval * 1000000LL / base;
  return std::chrono::microseconds(std::max<long long>(us, 1000));
}

void DriveSim::SetFunctionHandler(uint8_t function, FunctionHandler handler, RequestLength length) {
  std::lock_guard lock(mutex_);
  handlers_[function] = {std::move(handler), std::move(length)};
}

void DriveSim::ClearFunctionHandler(uint8_t function) {
  std::lock_guard lock(mutex_);
  handlers_.erase(function);
}

void DriveSim::SetRawHandler(RawHandler handler) {
  std::lock_guard lock(mutex_);
  raw_ = std::move(handler);
}

void DriveSim::WriteRaw(std::vector<uint8_t> bytes) {
  if (IsRunning() && std::this_thread::get_id() == thread_.get_id()) {
    Emit(bytes, kReplyWriteTimeoutMs);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    commands_.push_back([this, b = std::move(bytes)] { Emit(b, kReplyWriteTimeoutMs); });
  }
  Wake();
}

void DriveSim::SetLinePacing(bool on) {
  std::lock_guard lock(mutex_);
  pacing_ = on;
}

LineSettings DriveSim::CurrentLineSettings() {
  LineSettings ls;
  RunOnThread([this, &ls] { ls = pty_.GetLineSettings(); });
  return ls;
}

std::vector<RequestRecord> DriveSim::RequestLog() const {
  std::lock_guard lock(mutex_);
  return {log_.begin(), log_.end()};
}

void DriveSim::ClearRequestLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
  logTotal_ = 0;
}

std::vector<RequestRecord> DriveSim::TakeRequestLog() {
  std::lock_guard lock(mutex_);
  std::vector<RequestRecord> taken(std::make_move_iterator(log_.begin()), std::make_move_iterator(log_.end()));
  log_.clear();
  logTotal_ = 0;
  return taken;
}

void DriveSim::SetRequestLogLimit(size_t limit) {
  std::lock_guard lock(mutex_);
  logLimit_ = limit;
  while (logLimit_ > 0 && log_.size() > logLimit_) log_.pop_front();
}

void DriveSim::AppendToLog(RequestRecord rec) {
  log_.push_back(std::move(rec));
  ++logTotal_;
  if (logLimit_ > 0 && log_.size() > logLimit_) log_.pop_front();
}

bool DriveSim::WaitForRequests(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return logChanged_.wait_for(lock, timeout, [&] { return logTotal_ >= n; });
}

std::vector<uint8_t> DriveSim::ExceptionFrame(uint8_t station, uint8_t function, uint8_t code, bool standardForm) {
  std::vector<uint8_t> f{station, static_cast<uint8_t>(function | 0x80), code};
  // The drive refuses a multiple write in 8 bytes; a standard slave in 5.
  if (function == 0x10 && !standardForm) f.insert(f.end(), {0x00, 0x00, 0x00});
  AppendModbusCrc(f);
  return f;
}

std::vector<uint8_t> DriveSim::BlockFrame(uint8_t station, uint8_t byte6, const uint8_t* data128) {
  std::vector<uint8_t> f{station, 0x7B, 0xAA, 0x0F, 0x55, 0xF0, byte6};
  f.insert(f.end(), data128, data128 + 128);
  uint16_t sum = 0;
  for (uint8_t b : f) sum = static_cast<uint16_t>(sum + b);
  f.push_back(static_cast<uint8_t>(sum & 0xFF));
  f.push_back(static_cast<uint8_t>(sum >> 8));
  return f;
}

void DriveSim::Wake() {
  if (wakeFd_ < 0) return;
  const uint64_t one = 1;
  if (::write(wakeFd_, &one, sizeof one) < 0) { /* already signalled */ }
}

void DriveSim::RunOnThread(std::function<void()> fn) {
  if (!IsRunning() || std::this_thread::get_id() == thread_.get_id()) {
    fn();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  {
    std::lock_guard lock(mutex_);
    commands_.push_back([fn = std::move(fn), done] {
      fn();
      done->set_value();
    });
  }
  Wake();
  future.wait();
}

double DriveSim::ByteTimeSeconds() const {
  const LineSettings ls = pty_.GetLineSettings();
  if (ls.baud <= 0) return 0.0;
  return double(ls.bitsPerChar) / double(ls.baud);
}

void DriveSim::Serve() {
  // Timed waits end within microseconds of their time, not the default 50.
  ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
  uint8_t buf[4096];
  while (!quit_) {
    const auto now = Clock::now();
    auto next = now + std::chrono::milliseconds(50);
    if (!scheduled_.empty()) next = std::min(next, scheduled_.front().due);
    if (!line_.empty()) next = std::min(next, line_.front().due);
    {
      std::lock_guard lock(mutex_);
      if (streaming_) next = std::min(next, nextFrame_);
    }
    if (!inbuf_.empty()) next = std::min(next, lastByte_ + kInterFrameGap);
    // Waits to the microsecond: a stream frame every millisecond must not
    // turn into a busy loop for the last part of each period.
    long long waitNs = std::clamp<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count(), 0, 50'000'000LL);
    // A chunk due within the watch is not slept for: the wake-up would come
    // after its time. Otherwise the thread sleeps to the chunk's time and is
    // late by its wake-up (tens of microseconds); waking early to spin up to
    // each frame's end costs less at the median but more at the tail on a
    // loaded machine, where the spinning thread is pushed off the processor.
    if (!line_.empty() && line_.front().due - now < kPaceWatch) waitNs = 0;
    const timespec timeout{static_cast<time_t>(waitNs / 1'000'000'000LL), static_cast<long>(waitNs % 1'000'000'000LL)};

    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {pty_.MasterFd(), POLLIN, 0}};
    const int nfds = pty_.IsOpen() ? 2 : 1;
    ::ppoll(fds, static_cast<nfds_t>(nfds), &timeout, nullptr);
    if (fds[0].revents & POLLIN) {
      uint64_t v;
      if (::read(wakeFd_, &v, sizeof v) < 0) { /* nothing pending */ }
    }

    std::vector<std::function<void()>> cmds;
    {
      std::lock_guard lock(mutex_);
      cmds.swap(commands_);
    }
    for (auto& c : cmds) c();

    if (nfds == 2 && pty_.IsOpen() && (fds[1].revents & POLLIN)) {
      const long n = pty_.Read(buf, sizeof buf);
      if (n > 0) HandleInput(buf, static_cast<size_t>(n));
    }
    const auto t = Clock::now();
    if (!inbuf_.empty() && t - lastByte_ >= kInterFrameGap) inbuf_.clear();  // a silence ends a broken frame
    SendDue(t);
    StreamTick(t);
  }
}

void DriveSim::HandleInput(const uint8_t* data, size_t size) {
  // The echo is on the line while the program sends: ahead of any reply
  // and of the line time that paces replies.
  if (echo_ && pty_.IsOpen()) pty_.WriteAll(std::vector<uint8_t>(data, data + size), kReplyWriteTimeoutMs);
  RawHandler raw;
  {
    std::lock_guard lock(mutex_);
    raw = raw_;
  }
  if (raw && !frozen_) {
    inbuf_.clear();
    raw(data, size);
    return;
  }
  inbuf_.insert(inbuf_.end(), data, data + size);
  lastByte_ = Clock::now();
  while (inbuf_.size() >= 2) {
    const size_t len = FrameLength(inbuf_.data(), inbuf_.size());
    if (len == SIZE_MAX) {
      // A function this drive does not know: a whole frame with a sound CRC
      // gets exception 01; anything else is noise, and the line resynchronises.
      if (inbuf_.size() >= 4 && ModbusCrcHolds(inbuf_)) {
        std::vector<uint8_t> frame;
        frame.swap(inbuf_);
        HandleRequest(frame);
      }
      inbuf_.clear();
      break;
    }
    if (len == 0 || inbuf_.size() < len) break;
    std::vector<uint8_t> frame(inbuf_.begin(), inbuf_.begin() + static_cast<long>(len));
    inbuf_.erase(inbuf_.begin(), inbuf_.begin() + static_cast<long>(len));
    if (!ModbusCrcHolds(frame)) continue;  // a damaged request gets no answer
    HandleRequest(frame);
  }
}

size_t DriveSim::FrameLength(const uint8_t* data, size_t size) {
  const uint8_t fc = data[1];
  RequestLength custom;
  {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(fc);
    if (it != handlers_.end()) custom = it->second.second;
  }
  if (custom) return custom(data, size);
  switch (fc) {
    case 0x03:
    case 0x06:
    case 0x45:
    case 0x7B:
      return 8;
    case 0x10:
      return size < 7 ? 0 : 9u + data[6];
    default:
      return SIZE_MAX;
  }
}

void DriveSim::HandleRequest(const std::vector<uint8_t>& frame) {
  RequestRecord rec;
  rec.time = Clock::now();
  rec.station = frame[0];
  rec.function = frame[1];
  rec.frame = frame;
  if (frame.size() >= 6) {
    rec.address = Be16(frame, 2);
    rec.count = Be16(frame, 4);
  }
  const bool forUs = frame[0] == station_;
  if (!frozen_) {
    std::function<bool(const std::vector<uint8_t>&)> when;
    {
      std::lock_guard lock(mutex_);
      when = freezeWhen_;
    }
    if (when && when(frame)) {
      {
        std::lock_guard lock(mutex_);
        freezeWhen_ = {};
      }
      FreezeNow();
    }
  }
  if (frozen_) {
    rec.frozen = true;
    // The words it would have written, as the log shows them for a write carried out.
    if (frame[1] == 0x06 && frame.size() >= 8) {
      rec.count = 1;
      rec.values = {Be16(frame, 4)};
    } else if (frame[1] == 0x10 && frame.size() >= 9) {
      const bool block = regs_.IsBlock(rec.address);
      for (size_t i = 7; i + 1 < 7u + frame[6] && i + 1 < frame.size(); i += 2)
        rec.values.push_back(block ? static_cast<uint16_t>(frame[i] | (frame[i + 1] << 8)) : Be16(frame, i));
    }
    {
      std::lock_guard lock(mutex_);
      AppendToLog(std::move(rec));
    }
    logChanged_.notify_all();
    return;
  }
  // Station 0 is a broadcast: every drive carries out a write, none answers.
  if (frame[0] == 0 && (frame[1] == 0x06 || frame[1] == 0x10)) {
    (void)Answer(frame, rec);
    {
      std::lock_guard lock(mutex_);
      AppendToLog(std::move(rec));
    }
    logChanged_.notify_all();
    return;
  }
  std::optional<std::vector<uint8_t>> reply;
  if (forUs) {
    // A reply held back by the late-reply fault goes out now that the next request is here.
    if (held_) {
      Schedule(std::move(*held_), Clock::now(), 1, {});
      held_.reset();
    }
    reply = Answer(frame, rec);
  }
  {
    std::lock_guard lock(mutex_);
    AppendToLog(std::move(rec));
  }
  logChanged_.notify_all();
  // Replies due again with this request's.
  std::vector<uint8_t> ahead, behind;
  std::chrono::milliseconds aheadGap{0};
  if (forUs) {
    for (auto it = laterRepeats_.begin(); it != laterRepeats_.end();) {
      if (--it->left > 0) {
        ++it;
        continue;
      }
      if (it->ahead) aheadGap = std::max(aheadGap, it->gap);
      auto& to = it->ahead ? ahead : behind;
      to.insert(to.end(), it->bytes.begin(), it->bytes.end());
      it = laterRepeats_.erase(it);
    }
  }
  auto sendRepeatsAlone = [&] {
    ahead.insert(ahead.end(), behind.begin(), behind.end());
    if (!ahead.empty()) Schedule(std::move(ahead), Clock::now(), 1, {});
  };
  if (!reply) {
    sendRepeatsAlone();
    return;
  }

  const Faults::ReplyPlan plan = faults_.TakeReplyPlan(frame[1]);
  if (plan.drop) {
    sendRepeatsAlone();
    return;
  }
  auto earliest = Clock::now() + plan.delay;
  if (aheadGap > std::chrono::milliseconds(0) && !ahead.empty()) {
    // The copies go now; the reply they come ahead of follows the gap later.
    Schedule(std::move(ahead), Clock::now(), 1, {});
    ahead.clear();
    earliest += aheadGap;
  }
  std::vector<uint8_t> bytes = std::move(ahead);
  bytes.insert(bytes.end(), plan.noise.begin(), plan.noise.end());
  if (plan.corruptCrc && !reply->empty()) reply->back() ^= 0xFF;
  bytes.insert(bytes.end(), reply->begin(), reply->end());
  bytes.insert(bytes.end(), plan.trailer.begin(), plan.trailer.end());
  bytes.insert(bytes.end(), behind.begin(), behind.end());
  if (plan.repeatLag > 0) laterRepeats_.push_back({*reply, plan.repeatLag, plan.repeatAhead, plan.repeatLaterGap});
  if (plan.late) {
    held_ = std::move(bytes);
    if (plan.repeat) held_->insert(held_->end(), reply->begin(), reply->end());
    return;
  }
  bool pacing;
  {
    std::lock_guard lock(mutex_);
    pacing = pacing_;
  }
  if (pacing) {
    // The request itself took its line time to arrive.
    const double bt = ByteTimeSeconds();
    earliest += std::chrono::microseconds(static_cast<long long>(bt * 1e6 * double(frame.size())));
  }
  Schedule(std::move(bytes), earliest, plan.parts, plan.gap);
  if (plan.repeat) Schedule(*reply, earliest + plan.repeatGap, 1, {});
}

std::optional<std::vector<uint8_t>> DriveSim::Answer(const std::vector<uint8_t>& req, RequestRecord& rec) {
  const uint8_t a = req[0], fc = req[1];
  FunctionHandler custom;
  bool deviceQuery, standardRefusal;
  {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(fc);
    if (it != handlers_.end()) custom = it->second.first;
    deviceQuery = deviceQuery_;
    standardRefusal = standardRefusal_;
  }
  if (custom) return custom(req);
  auto ExceptionFrame = [standardRefusal](uint8_t station, uint8_t function, uint8_t code) {
    return DriveSim::ExceptionFrame(station, function, code, standardRefusal);
  };

  switch (fc) {
    case 0x03: {
      const uint16_t start = rec.address, count = rec.count;
      if (const uint8_t ex = faults_.TakeException(fc, start, count, {})) return ExceptionFrame(a, fc, ex);
      if (count == 0 || count > 125) return ExceptionFrame(a, fc, kExIllegalValue);
      std::vector<uint8_t> data;
      if (regs_.IsBlock(start)) {
        if (const uint8_t ex = regs_.ReadBlockBytes(start, count, data)) return ExceptionFrame(a, fc, ex);
      } else {
        std::vector<uint16_t> words;
        if (const uint8_t ex = regs_.ReadWords(start, count, words, fc)) return ExceptionFrame(a, fc, ex);
        for (uint16_t w : words) data.insert(data.end(), {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)});
      }
      std::vector<uint8_t> f{a, fc, static_cast<uint8_t>(data.size())};
      f.insert(f.end(), data.begin(), data.end());
      AppendModbusCrc(f);
      return f;
    }
    case 0x06: {
      const uint16_t reg = rec.address, value = Be16(req, 4);
      rec.count = 1;
      rec.values = {value};
      if (const uint8_t ex = faults_.TakeException(fc, reg, 1, rec.values)) return ExceptionFrame(a, fc, ex);
      pendingRunControl_ = -1;
      const uint8_t ex = regs_.WriteWords(reg, {value}, fc);
      RunControlWritten(ex == 0);
      if (ex) return ExceptionFrame(a, fc, ex);
      return std::vector<uint8_t>(req.begin(), req.begin() + 8);
    }
    case 0x10: {
      const uint16_t start = rec.address, count = rec.count;
      const uint8_t bc = req[6];
      const bool block = regs_.IsBlock(start);
      for (size_t i = 7; i + 1 < 7u + bc; i += 2)
        rec.values.push_back(block ? static_cast<uint16_t>(req[i] | (req[i + 1] << 8)) : Be16(req, i));
      if (const uint8_t ex = faults_.TakeException(fc, start, count, rec.values)) return ExceptionFrame(a, fc, ex);
      if (count == 0 || bc != 2u * count) return ExceptionFrame(a, fc, kExIllegalValue);
      uint8_t ex;
      if (block) ex = regs_.WriteBlockBytes(start, std::vector<uint8_t>(req.begin() + 7, req.begin() + 7 + bc));
      else {
        pendingRunControl_ = -1;
        ex = regs_.WriteWords(start, rec.values, fc);
        RunControlWritten(ex == 0);
      }
      if (ex) return ExceptionFrame(a, fc, ex);
      std::vector<uint8_t> f(req.begin(), req.begin() + 6);
      AppendModbusCrc(f);
      return f;
    }
    case 0x45: {
      if (!deviceQuery) return std::nullopt;
      const uint16_t addr = rec.address, count = rec.count;
      if (const uint8_t ex = faults_.TakeException(fc, addr, count, {})) return ExceptionFrame(a, fc, ex);
      std::vector<uint8_t> data;
      {
        std::lock_guard lock(mutex_);
        if (addr == 0x0010 && count >= 1 && count <= 16) {
          data = label_;
          data.resize(size_t(count) * 2, 0);
        } else if (addr == 0x0004 && count == 1) {
          data = {static_cast<uint8_t>(servoStatus_ >> 8), static_cast<uint8_t>(servoStatus_ & 0xFF)};
        }
      }
      if (data.empty()) return ExceptionFrame(a, fc, kExIllegalAddress);
      std::vector<uint8_t> f{a, fc, static_cast<uint8_t>(data.size())};
      f.insert(f.end(), data.begin(), data.end());
      AppendModbusCrc(f);
      return f;
    }
    case 0x7B:
      rec.address = static_cast<uint16_t>(req[3] | (req[4] << 8));
      rec.count = req[5];
      return AnswerBlockRead(req);
    default:
      return ExceptionFrame(a, fc, kExIllegalFunction);
  }
}

void DriveSim::RunControlWritten(bool accepted) {
  const int v = pendingRunControl_;
  pendingRunControl_ = -1;
  if (!accepted || v < 0) return;
  if (v == 1 && regs_.Get16(kSamplingModeRegister) == kStreamMode) StartStream();
  else if (v == 2) StopStream();
}

std::vector<uint8_t> DriveSim::AnswerBlockRead(const std::vector<uint8_t>& req) {
  const uint8_t a = req[0];
  const uint16_t index = static_cast<uint16_t>(req[3] | (req[4] << 8));
  const Faults::BlockPlan fault = faults_.TakeBlockFault();
  auto errorFrame = [a](uint16_t word) {
    return std::vector<uint8_t>{a, 0xFB, 0, 0, 0, 0, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF), 0, 0};
  };
  if (fault.kind == BlockFault::ErrorWord) return errorFrame(fault.errorWord);
  if (req[2] != 0xAD || req[5] != 0x40) return errorFrame(kExIllegalValue);

  uint8_t data[128] = {};
  const uint16_t page = regs_.Get16(kPageRegister);
  {
    std::lock_guard lock(mutex_);
    auto it = pages_.find(page);
    if (it != pages_.end()) {
      const size_t off = size_t(index) * 128;
      if (off < it->second.size()) std::copy_n(it->second.begin() + static_cast<long>(off), std::min<size_t>(128, it->second.size() - off), data);
    }
  }
  std::vector<uint8_t> f = BlockFrame(a, 0, data);
  switch (fault.kind) {
    case BlockFault::Short: f.resize(8); break;
    case BlockFault::BadSum: f[135] ^= 0x01; break;
    case BlockFault::BadHeader: {
      // Wrong header with a sum that still holds, so the header test is what fails.
      f[3] ^= 0x01;
      uint16_t sum = 0;
      for (size_t i = 0; i < 135; ++i) sum = static_cast<uint16_t>(sum + f[i]);
      f[135] = static_cast<uint8_t>(sum & 0xFF);
      f[136] = static_cast<uint8_t>(sum >> 8);
      break;
    }
    default: break;
  }
  return f;
}

void DriveSim::Schedule(std::vector<uint8_t> bytes, Clock::time_point earliest, size_t parts,
                        std::chrono::milliseconds gap) {
  // Replies leave in the order their requests came, whatever their delays.
  auto due = std::max(earliest, lastReplyDue_);
  parts = std::clamp<size_t>(parts, 1, std::max<size_t>(bytes.size(), 1));
  const size_t step = (bytes.size() + parts - 1) / parts;
  for (size_t off = 0; off < bytes.size() || off == 0; off += step) {
    const size_t end = std::min(bytes.size(), off + step);
    scheduled_.push_back({due, std::vector<uint8_t>(bytes.begin() + static_cast<long>(off), bytes.begin() + static_cast<long>(end)),
                          end >= bytes.size()});
    if (end >= bytes.size()) break;
    due += gap;
  }
  lastReplyDue_ = due;
}

void DriveSim::Emit(const std::vector<uint8_t>& bytes, int timeoutMs, Clock::time_point from) {
  if (!pty_.IsOpen() || bytes.empty()) return;
  bool pacing;
  {
    std::lock_guard lock(mutex_);
    pacing = pacing_;
  }
  const double bt = pacing ? ByteTimeSeconds() : 0.0;
  if (bt <= 0.0 && line_.empty()) {
    pty_.WriteAll(bytes, timeoutMs);
    return;
  }
  // Paced: chunks of about a millisecond of line time, each due when its last byte would have arrived.
  const size_t chunk = bt > 0.0 ? std::max<size_t>(1, static_cast<size_t>(0.001 / bt)) : bytes.size();
  auto t = std::max(from == Clock::time_point{} ? Clock::now() : from, lineFreeAt_);
  for (size_t off = 0; off < bytes.size(); off += chunk) {
    const size_t end = std::min(bytes.size(), off + chunk);
    t += std::chrono::microseconds(static_cast<long long>(bt * 1e6 * double(end - off)));
    line_.push_back({t, std::vector<uint8_t>(bytes.begin() + static_cast<long>(off), bytes.begin() + static_cast<long>(end)), true});
  }
  lineFreeAt_ = t;
}

void DriveSim::SendDue(Clock::time_point now) {
  while (!scheduled_.empty() && scheduled_.front().due <= now) {
    Scheduled s = std::move(scheduled_.front());
    scheduled_.pop_front();
    midFrame_ = !s.lastPart;
    // Its line time runs from when it was due, however late this pass is.
    Emit(s.bytes, kReplyWriteTimeoutMs, s.due);
  }
  while (!line_.empty() && line_.front().due <= now) {
    pty_.WriteAll(line_.front().bytes, 50);
    line_.pop_front();
  }
}

void DriveSim::StreamTick(Clock::time_point now) {
  StreamGenerator gen;
  uint8_t seq;
  uint64_t frameNo;
  {
    std::lock_guard lock(mutex_);
    if (!streaming_ || now < nextFrame_ || midFrame_ || !pty_.IsOpen() || frozen_) return;
    gen = generator_;
  }
  const auto period = StreamPeriod();
  {
    std::lock_guard lock(mutex_);
    seq_ = static_cast<uint8_t>(seq_ + faults_.TakeStreamSkip());
    seq = seq_++;
    nextFrame_ += period;
    if (nextFrame_ < now) nextFrame_ = now + period;  // fell behind: do not burst
    frameNo = framesSent_++;
  }
  // The line cannot carry the stream at this rate: the frame is lost, its number with it.
  if (!line_.empty() && lineFreeAt_ - now > period) return;
  uint8_t data[128] = {};
  if (gen) gen(seq, data);
  else DefaultStreamData(frameNo, data);
  std::vector<uint8_t> f = BlockFrame(station_, seq, data);
  if (faults_.TakeStreamBadSum()) f[135] ^= 0x01;
  // A stream nobody reads must not hold up the replies: no waiting for room.
  Emit(f, 0);
}

}  // namespace sim
