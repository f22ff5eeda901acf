#include "CScopeStream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "CThread.h"
#include "LanguageTexts.h"
#include "ScopeRegisters.h"

CScopeStream::CScopeStream(ScopeDrive drive, Callbacks callbacks)
    : m_drive(std::move(drive)), m_callbacks(std::move(callbacks)) {}

CScopeStream::~CScopeStream() { Stop(); }

void CScopeStream::Unregister() {
  if (m_registered.exchange(false) && m_drive.stream) m_drive.stream->SetStreamReceiver(nullptr);
}

ScopeResult CScopeStream::Start(const CaptureSetup& setup, int interval, double basePeriodMs) {
  Stop();
  if (!m_drive.connected()) return ScopeResult::Fail(GetLangString("IDS_NewScopeView_59"), GetLangString("IDS_NewScopeView_60"));
  m_setup = setup;
  m_setup.mode = setup.mode;
  const double frameMs = 8.0 * std::max(interval, 1) * (basePeriodMs > 0 ? basePeriodMs : 0.125);
  m_silenceMs = std::max(kMinSilenceMs, static_cast<int>(std::ceil(kSilentFrames * frameMs)));
  {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.clear();
    m_stats = Stats{};
    m_lastFrame = std::chrono::steady_clock::now();
  }
  m_loss.Reset();
  // Without a stream port (EtherCAT) the set-up is written all the same and
  // no frame ever arrives.
  if (m_drive.stream) {
    m_drive.stream->SetStreamReceiver(this);
    m_registered = true;
  }
  ScopeResult r = WriteStreamConfig(m_drive, m_setup, interval);
  if (!r.ok) {
    Unregister();
    return r;
  }
  m_stopPending = true;
  {
    // The silence counts from the moment the drive was told to stream.
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_lastFrame = std::chrono::steady_clock::now();
  }
  m_drain = std::make_unique<CThread>();
  m_drain->m_dwExitTimeout = 2000;
  m_drain->m_pCustomData = this;
  m_drain->Start([this](CThread* t) { Drain(t); });
  return r;
}

void CScopeStream::Stop() {
  m_drain.reset();  // raises the quit flag and joins
  // While the link is down nothing can reach the drive: an owner that wants
  // the stop once the link is back waits for linkBack before stopping.
  if (m_stopPending.exchange(false) && m_drive.stream && m_drive.connected()) m_drive.stream->StopScopeStream();
  Unregister();
}

bool CScopeStream::IsRunning() const { return m_drain && !m_drain->HasEnded(); }

void CScopeStream::OnDataChanged(const uint8_t* frame, size_t length) {
  std::lock_guard<std::mutex> guard(m_queueLock);
  ++m_stats.received;
  if (length != kStreamFrameLength || !frame) {
    ++m_stats.droppedLength;
    return;
  }
  m_lastFrame = std::chrono::steady_clock::now();
  m_queue.emplace_back();
  std::memcpy(m_queue.back().data(), frame, kStreamFrameLength);
  if (m_queue.size() > m_stats.maxQueueDepth) m_stats.maxQueueDepth = m_queue.size();
}

CScopeStream::Stats CScopeStream::GetStats() const {
  std::lock_guard<std::mutex> guard(m_queueLock);
  return m_stats;
}

size_t CScopeStream::QueueDepth() const {
  std::lock_guard<std::mutex> guard(m_queueLock);
  return m_queue.size();
}

void CScopeStream::Drain(CThread* thread) {
  std::vector<std::array<uint8_t, kStreamFrameLength>> batch;
  while (!thread->IsQuit()) {
    if (!m_drive.connected()) {
      Unregister();
      {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_queue.clear();
      }
      if (m_callbacks.commLost) m_callbacks.commLost();
      // The drive goes on streaming; once the link is back its owner is told,
      // and the stop goes out with the owner's other commands, not from here.
      while (!thread->IsQuit() && !m_drive.connected()) thread->WaitQuit(50);
      if (!thread->IsQuit() && m_stopPending && m_drive.stream && m_callbacks.linkBack) m_callbacks.linkBack();
      return;
    }
    bool silent = false;
    {
      std::lock_guard<std::mutex> guard(m_queueLock);
      batch.swap(m_queue);
      silent = batch.empty() && m_drive.stream &&
               std::chrono::steady_clock::now() - m_lastFrame > std::chrono::milliseconds(m_silenceMs);
    }
    if (silent) {
      if (m_callbacks.silent) m_callbacks.silent();
      return;
    }
    for (const auto& f : batch) {
      if (thread->IsQuit()) break;
      StreamFrame out;
      const auto t0 = std::chrono::steady_clock::now();
      out.ok = ParseStreamFrame(f.data(), m_setup.mode, m_setup.channels, m_loss, out.samples, out.lost) != 0;
      out.sequence = f[6];
      out.decodeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
      {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (out.ok) ++m_stats.good;
        else ++m_stats.badSum;
        m_stats.lost += static_cast<uint64_t>(out.lost);
      }
      if (m_callbacks.frame) m_callbacks.frame(std::move(out));
    }
    batch.clear();
    thread->WaitQuit(1);
  }
}
