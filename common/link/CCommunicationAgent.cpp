#include "CCommunicationAgent.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "CModbusRTU2.h"
#include "CPortTable.h"
#include "ModbusFrames.h"

CCommunicationAgent::CCommunicationAgent(CModbusRTU2* owner)
    : m_pSerial(std::make_unique<CSerialAgent>(this)), m_pOwner(owner) {}

CCommunicationAgent::~CCommunicationAgent() { Close(); }

int CCommunicationAgent::Open(const CSerialCommParam& param) {
  std::lock_guard<std::recursive_mutex> guard(m_serialLock);
  m_pParam = std::make_unique<CSerialCommParam>(param);
  if (!m_pSerial) m_pSerial = std::make_unique<CSerialAgent>(this);
  StartSplitterThread();
  std::string device = CPortTable::DevicePath(param.m_strPort);
  if (device.empty()) return 0;
  if (m_pSerial->Open(device, 0, 0, false) != 0) return 0;
  m_pSerial->SetLineFormat(param.m_nBaudRate, 8, param.m_nParity, param.m_nStopBits);
  if (param.m_nBaudRate > 0) {
    m_baud = param.m_nBaudRate;
    m_frameGapUs = std::max<int64_t>(kMinFrameGapUs, 35LL * 11 * 1000000 / 10 / param.m_nBaudRate);
  }
  m_pSerial->SetEventMask(CSerial::kDefaultEventMask);
  {
    // Bytes of an earlier connection are not part of this one, nor is what
    // was learned of its adapter.
    std::lock_guard<std::recursive_mutex> agent(m_lock);
    m_receive.Clear();
    m_echoActive = m_echoSeen = false;
  }
  m_echoState = Echo::Unknown;
  if (m_pOwner) m_pOwner->PortOpened();
  m_pSerial->StartListener();
  return 1;
}

int CCommunicationAgent::Close() {
  {
    std::lock_guard<std::recursive_mutex> guard(m_serialLock);
    if (m_pSerial) {
      m_pSerial->Close();
      m_pSerial.reset();
    }
    m_pParam.reset();
  }
  if (m_pSplitter) {
    m_pSplitter->SetQuit();
    m_wake.notify_all();
    m_pSplitter.reset();  // waits for the pass in progress to finish
  }
  return 1;
}

void CCommunicationAgent::UseSerial(std::unique_ptr<CSerialAgent> serial) {
  std::lock_guard<std::recursive_mutex> guard(m_serialLock);
  if (m_pSerial) m_pSerial->Close();
  m_pSerial = std::move(serial);
  m_echoState = Echo::Unknown;
  if (m_pOwner) m_pOwner->PortOpened();
}

void CCommunicationAgent::WatchEcho(const uint8_t* frame, size_t length, bool expected, bool tentative) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_echo.assign(frame, frame + length);
  m_echoActive = length > 0;
  m_echoExpected = expected;
  m_echoTentative = tentative;
  m_echoHeld = false;
}

bool CCommunicationAgent::EndEchoWatch() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const bool seen = m_echoSeen;
  m_echoActive = m_echoSeen = m_echoHeld = false;
  return seen;
}

bool CCommunicationAgent::HasSerial() {
  std::lock_guard<std::recursive_mutex> guard(m_serialLock);
  return m_pSerial != nullptr;
}

bool CCommunicationAgent::HasOpenPort() {
  std::lock_guard<std::recursive_mutex> guard(m_serialLock);
  // A device that hung up (adapter pulled, far end closed) counts as gone at
  // once, not only at the next write: a stream that only listens notices it.
  return m_pSerial && m_pSerial->IsOpen() && !m_pSerial->DeviceGone();
}

uint32_t CCommunicationAgent::Write(const uint8_t* frame, size_t length, size_t* written) {
  if (written) *written = 0;
  std::lock_guard<std::recursive_mutex> guard(m_serialLock);
  if (!m_pSerial) return linkerr::kAccessDenied;
  if (length > sizeof m_sendArea) return linkerr::kInvalidParameter;
  std::memcpy(m_sendArea, frame, length);
  size_t done = 0;
  const uint32_t err = m_pSerial->Write(m_sendArea, length, &done);
  if (written) *written = done;
  DropIfGoneLocked(err, done);
  return err;
}

uint32_t CCommunicationAgent::WriteStart(const uint8_t* frame, size_t length, size_t* written) {
  if (written) *written = 0;
  std::lock_guard<std::recursive_mutex> guard(m_serialLock);
  if (!m_pSerial) return linkerr::kAccessDenied;
  size_t done = 0;
  const uint32_t err = m_pSerial->WriteSome(frame, length, &done);
  if (written) *written = done;
  DropIfGoneLocked(err, done);
  return err;
}

void CCommunicationAgent::DropIfGoneLocked(uint32_t err, size_t written) {
  if (err != linkerr::kAccessDenied || written != 0) return;
  // The device has gone (adapter unplugged): drop the port so that every
  // later request fails at once until it is opened again.
  m_pSerial->Close();
  m_pSerial.reset();
}

void CCommunicationAgent::OnReceive(uint32_t events, CSerial* serial) {
  if (events != CSerial::EV_RXCHAR || !serial) return;
  auto* listener = dynamic_cast<CSerialEx*>(serial);
  {
    std::unique_lock<std::mutex> role(m_roleLock);
    if (m_requestReading) {
      // A requester reads its own reply; stand aside until it is done, then
      // the listener looks at the port again.
      ++m_listenerWaiting;
      while (m_requestReading && !(listener && listener->StopRequested()))
        m_roleCv.wait_for(role, std::chrono::milliseconds(5));
      --m_listenerWaiting;
      return;
    }
    m_listenerReading = true;
  }
  ReadAndSplit(serial);
  {
    std::lock_guard<std::mutex> role(m_roleLock);
    m_listenerReading = false;
  }
  m_roleCv.notify_all();
}

void CCommunicationAgent::ReadAndSplit(CSerial* serial) {
  uint8_t local[4096];
  bool partial = false;
  {
    // Read under the agent lock: a look at the port that finds nothing
    // waiting then knows that every byte read before it is in the buffer.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    size_t got = 0;
    serial->Read(local, sizeof local, &got);
    if (got == 0) return;
    AppendLocked(local, got);
    // Split at once on this thread: the splitting thread is not woken for
    // bytes that are split here, only to time out a cut frame.
    ProcessReceiveBuffer();
    partial = m_receive.GetSize() != 0;
  }
  if (partial) {
    {
      std::lock_guard<std::mutex> wake(m_wakeLock);
      m_pendingBytes = true;
    }
    m_wake.notify_one();
  }
}

void CCommunicationAgent::BeginRequest() {
  {
    std::unique_lock<std::mutex> role(m_roleLock);
    m_roleCv.wait(role, [this] { return !m_listenerReading; });
    m_requestReading = true;
  }
  FinishArrivingFrame();
}

void CCommunicationAgent::FinishArrivingFrame() {
  // A frame still arriving when a request starts (a reply the line sends
  // again right behind another, one that came late) is read to its end and
  // handed on before the request goes out. Cut off, its rest would pass for
  // the head of the next frame and take that one with it, and the master
  // would never learn that it came. A rest after which the line has been
  // seen silent for the frame gap will not come: it is dropped.
  using clock = std::chrono::steady_clock;
  uint64_t end;
  clock::time_point until;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ProcessReceiveBuffer(true);
    const size_t size = m_receive.GetSize();
    if (size == 0) return;
    end = m_consumed + size;
    // Its rest comes within its line time and the frame gap; bytes that go
    // on coming longer are no frame of that length.
    size_t length = modbusframe::ReplyLength(m_receive.GetData(), size);
    if (length < size) length = kLongestFrame;
    until = clock::now() + std::chrono::microseconds(LineTimeUs(length - size) + m_frameGapUs.load());
  }
  // The bound counts only once the port was read after it: what came by
  // then is in the buffer, however long this thread was kept from reading.
  clock::time_point looked{};
  for (;;) {
    int64_t waitUs;
    {
      std::lock_guard<std::recursive_mutex> guard(m_lock);
      if (m_consumed >= end) return;
      if (SilenceSeenUsLocked() > m_frameGapUs.load() || looked >= until) {
        Discard();
        return;
      }
      waitUs = std::chrono::duration_cast<std::chrono::microseconds>(until - clock::now()).count();
    }
    looked = clock::now();
    if (ReadForRequest(static_cast<int>(std::clamp<int64_t>((waitUs + 999) / 1000, 1, 5))) < 0) {
      std::lock_guard<std::recursive_mutex> guard(m_lock);
      Discard();
      return;
    }
  }
}

void CCommunicationAgent::EndRequest() {
  // The listener, if it stood aside, looks again within its 5 ms wait: no
  // wake-up on the requester's way back.
  std::lock_guard<std::mutex> role(m_roleLock);
  m_requestReading = false;
}

int CCommunicationAgent::ReadForRequest(int timeoutMs) {
  std::lock_guard<std::recursive_mutex> guard(m_serialLock);
  if (!m_pSerial || !m_pSerial->IsOpen()) return -1;
  const int r = m_pSerial->WaitReadable(timeoutMs);
  if (r == 0) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    LookLocked();
    return 1;
  }
  if (r < 0) return -1;
  ReadAndSplit(m_pSerial.get());
  return 1;
}

int64_t CCommunicationAgent::LineTimeUs(size_t bytes) const {
  const int32_t baud = m_baud.load();
  return static_cast<int64_t>(bytes) * 11 * 1000000 / (baud > 0 ? baud : 9600);
}

void CCommunicationAgent::AppendLocked(const uint8_t* data, size_t length) {
  const auto now = std::chrono::steady_clock::now();
  if (m_receive.GetSize()) {
    const int64_t gap = m_frameGapUs.load();
    if (SilenceSeenUsLocked() > gap) {
      Discard();
    } else {
      // The time between two reads, the line's pause or the reader's own.
      const int64_t pause =
          std::min(gap, std::chrono::duration_cast<std::chrono::microseconds>(now - m_lastAppend).count());
      if (pause > m_longestPauseUs.load()) m_longestPauseUs = pause;
    }
  }
  m_receive.AppendBytes(data, length);
  m_lastAppend = now;
}

void CCommunicationAgent::LookLocked() {
  const auto at = std::chrono::steady_clock::now();
  // Nothing waiting at the port, or nothing more to be read from it (no
  // port, the device gone, the port closing): every byte that came before
  // `at` has been read and is in the buffer, as reads are made under the
  // agent lock.
  if (!m_pSerial || !m_pSerial->IsOpen() || m_pSerial->WaitReadable(0) != 1) m_lastQuiet = at;
}

void CCommunicationAgent::TryLookLocked() {
  // The serial lock comes before the agent lock; this thread may hold the
  // agent lock, so it only tries. A thread that holds the serial lock is a
  // requester that reads and looks itself, or a write that is soon done.
  std::unique_lock<std::recursive_mutex> serial(m_serialLock, std::try_to_lock);
  if (serial.owns_lock()) LookLocked();
}

int64_t CCommunicationAgent::SilenceSeenUsLocked() const {
  if (m_lastQuiet <= m_lastAppend) return 0;
  return std::chrono::duration_cast<std::chrono::microseconds>(m_lastQuiet - m_lastAppend).count();
}

void CCommunicationAgent::Discard() {
  m_consumed += m_receive.GetSize();
  m_receive.Clear();
}

void CCommunicationAgent::AppendReceived(const uint8_t* data, size_t length) {
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    AppendLocked(data, length);
  }
  {
    std::lock_guard<std::mutex> wake(m_wakeLock);
    m_pendingBytes = true;
  }
  m_wake.notify_one();
}

size_t CCommunicationAgent::BufferedBytes() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_receive.GetSize();
}

uint64_t CCommunicationAgent::ReceiveProgress(size_t* arriving) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const bool recent = SilenceSeenUsLocked() <= m_frameGapUs.load();
  if (arriving) *arriving = recent ? m_receive.GetSize() : 0;
  return m_consumed;
}

void CCommunicationAgent::StartSplitterThread() {
  if (m_pSplitter) return;
  m_pSplitter = std::make_unique<CThread>();
  m_pSplitter->m_pCustomData = this;
  m_pSplitter->Start([this](CThread* thread) { SplitterThreadProc(thread); });
}

void CCommunicationAgent::SplitterThreadProc(CThread* thread) {
  // Passes for bytes appended without one, and the time-out of a cut frame:
  // the thread sleeps until bytes are handed to it or a buffered cut frame
  // may have seen the frame gap of silence. Past the gap by the clock, it
  // looks at the port; bytes waiting there unread (a reader kept from
  // reading) are no silence, and it looks again a moment later.
  while (!thread->IsQuit()) {
    ProcessReceiveBuffer(true);
    int64_t waitUs = -1;
    {
      std::lock_guard<std::recursive_mutex> guard(m_lock);
      if (m_receive.GetSize()) {
        const int64_t since = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - m_lastAppend).count();
        waitUs = since < m_frameGapUs.load() ? m_frameGapUs.load() - since + 200 : kLookAgainUs;
      }
    }
    std::unique_lock<std::mutex> wake(m_wakeLock);
    auto ready = [&] { return m_pendingBytes || thread->IsQuit(); };
    if (waitUs < 0) m_wake.wait_for(wake, std::chrono::milliseconds(100), ready);
    else m_wake.wait_for(wake, std::chrono::microseconds(waitUs), ready);
    m_pendingBytes = false;
  }
}

size_t CCommunicationAgent::SplitFrames(uint8_t* data, size_t size) {
  CDataParser view;
  view.Attach(data, size);
  size_t offset = 0;
  while (size > offset) {
    const uint8_t* frame = view.GetData() + offset;
    const size_t avail = size - offset;
    if (m_echoActive) {
      const size_t n = m_echo.size();
      if (std::equal(frame, frame + std::min(avail, n), m_echo.begin())) {
        if (avail >= n) {
          // The port's echo of the request: not a reply (or, held back,
          // perhaps the reply).
          offset += n;
          m_echoActive = false;
          if (m_echoTentative) {
            m_echoHeld = true;
          } else {
            m_echoSeen = true;
          }
          continue;
        }
        // The start of the echo, or a reply that begins like its request.
        const size_t length = modbusframe::ReplyLength(frame, avail);
        const bool wholeReply = !m_echoExpected && length && length <= avail && modbusframe::Intact(frame, length);
        if (!wholeReply) break;
      }
    }
    if (avail < 3) break;
    size_t length = modbusframe::ReplyLength(frame, avail);
    if (length == 0 || offset + length > size) break;
    if (m_echoHeld && frame[0] == m_echo[0] &&
        (frame[1] == (m_echo[1] | 0x80) || (length == m_echo.size() && std::equal(frame, frame + length, m_echo.begin())))) {
      // The write's reply or refusal came after the held copy: that copy
      // was the echo.
      m_echoHeld = false;
      m_echoSeen = true;
    }
    if (frame[1] == 0x7B) {
      if (m_pOwner) m_pOwner->HandleStreamFrame(frame, length);
    } else {
      if (m_pOwner) m_pOwner->HandleReplyFrame(frame, length);
    }
    offset += length;
  }
  return offset;
}

void CCommunicationAgent::ProcessReceiveBuffer(bool dropStale) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  size_t size = m_receive.GetSize();
  if (size == 0) return;
  if (dropStale) {
    const auto gap = std::chrono::microseconds(m_frameGapUs.load());
    if (std::chrono::steady_clock::now() - m_lastAppend > gap && SilenceSeenUsLocked() <= gap.count())
      TryLookLocked();
    if (SilenceSeenUsLocked() > gap.count()) {
      // The line has been seen silent after a cut frame: its rest will not
      // come.
      Discard();
      return;
    }
  }
  if (size <= 2) return;
  uint8_t* data = m_receive.GetData();
  if (size > 4096 || !modbusframe::KindOfReply(data[1])) {
    Discard();
    return;
  }
  // Frames are handed on straight from the buffer: nothing appends to it
  // while the agent lock is held.
  size_t consumed = SplitFrames(data, size);
  if (consumed == 0) return;
  m_consumed += consumed;
  if (consumed == size) {
    m_receive.Clear();
    return;
  }
  std::vector<uint8_t> rest(data + consumed, data + size);
  m_receive.Clear();
  m_receive.AppendBytes(rest.data(), rest.size());
}
