#include "CCommunicationAgent.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "CModbusRTU2.h"
#include "CPortTable.h"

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
  m_pSerial->SetEventMask(CSerial::kDefaultEventMask);
  {
    // Bytes of an earlier connection are not part of this one.
    std::lock_guard<std::recursive_mutex> agent(m_lock);
    m_receive.Clear();
  }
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

bool CCommunicationAgent::HasSerial() {
  std::lock_guard<std::recursive_mutex> guard(m_serialLock);
  return m_pSerial != nullptr;
}

bool CCommunicationAgent::HasOpenPort() {
  std::lock_guard<std::recursive_mutex> guard(m_serialLock);
  return m_pSerial && m_pSerial->IsOpen();
}

uint32_t CCommunicationAgent::Write(const uint8_t* frame, size_t length, size_t* written) {
  if (written) *written = 0;
  std::lock_guard<std::recursive_mutex> guard(m_serialLock);
  if (!m_pSerial) return linkerr::kAccessDenied;
  if (length > sizeof m_sendArea) return linkerr::kInvalidParameter;
  std::memcpy(m_sendArea, frame, length);
  size_t done = 0;
  uint32_t err = m_pSerial->Write(m_sendArea, length, &done);
  if (written) *written = done;
  if (err != 0 && done == 0 && m_pSerial->GetLastError() == linkerr::kAccessDenied) {
    // The device has gone (adapter unplugged): drop the port so that every
    // later request fails at once until it is opened again.
    m_pSerial->Close();
    m_pSerial.reset();
  }
  return err;
}

void CCommunicationAgent::OnReceive(uint32_t events, CSerial* serial) {
  if (events != CSerial::EV_RXCHAR || !serial) return;
  uint8_t local[4096];
  size_t got = 0;
  serial->Read(local, sizeof local, &got);
  if (got == 0) return;
  AppendReceived(local, got);
  // Split at once rather than waiting for the splitting thread to be
  // scheduled: one thread hop less between the reply's last byte and the
  // requester. The pass takes the agent lock like every other pass; the
  // splitting thread's own passes pick up whatever is left.
  ProcessReceiveBuffer();
}

void CCommunicationAgent::AppendReceived(const uint8_t* data, size_t length) {
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_receive.AppendBytes(data, length);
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

void CCommunicationAgent::StartSplitterThread() {
  if (m_pSplitter) return;
  m_pSplitter = std::make_unique<CThread>();
  m_pSplitter->m_pCustomData = this;
  m_pSplitter->Start([this](CThread* thread) { SplitterThreadProc(thread); });
}

void CCommunicationAgent::SplitterThreadProc(CThread* thread) {
  // A pass runs at least every millisecond, and at once when bytes arrive.
  while (!thread->IsQuit()) {
    ProcessReceiveBuffer();
    std::unique_lock<std::mutex> wake(m_wakeLock);
    m_wake.wait_for(wake, std::chrono::milliseconds(1), [&] { return m_pendingBytes || thread->IsQuit(); });
    m_pendingBytes = false;
  }
}

size_t CCommunicationAgent::FrameLength(const uint8_t* buffer, size_t buffered) {
  if (buffered < 2) return 0;
  switch (buffer[1]) {
    case 0x03:
    case 0x45:
      return buffered >= 3 ? static_cast<size_t>(buffer[2]) + 5 : 0;
    case 0x06:
    case 0x10:
    case 0x90:
      return 8;
    case 0x7B:
      return buffered >= 6 ? 137 : 0;
    case 0x83:
    case 0x86:
    case 0xC5:
      return 5;
    case 0xFB:
      return 10;
    default:
      return 0;
  }
}

bool CCommunicationAgent::IsKnownFrameHead(const uint8_t* buffer, size_t size) {
  if (size > 4096 || size < 2) return false;
  switch (buffer[1]) {
    case 0x03: case 0x06: case 0x10: case 0x45: case 0x7B:
    case 0x83: case 0x86: case 0x90: case 0xC5: case 0xFB:
      return true;
    default:
      return false;
  }
}

size_t CCommunicationAgent::SplitFrames(uint8_t* data, size_t size) {
  CDataParser view;
  view.Attach(data, size);
  size_t offset = 0;
  while (size - offset >= 3) {
    const uint8_t* frame = view.GetData() + offset;
    size_t length = FrameLength(frame, size - offset);
    if (length == 0 || offset + length > size) break;
    if (frame[1] == 0x7B) {
      if (m_pOwner) m_pOwner->HandleStreamFrame(frame, length);
    } else {
      if (m_pOwner) m_pOwner->HandleReplyFrame(frame, length);
    }
    offset += length;
  }
  return offset;
}

void CCommunicationAgent::ProcessReceiveBuffer() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  size_t size = m_receive.GetSize();
  if (size == 0) return;
  std::vector<uint8_t> scratch(m_receive.GetData(), m_receive.GetData() + size);
  if (size <= 2) return;
  if (!IsKnownFrameHead(scratch.data(), size)) {
    m_receive.Clear();
    return;
  }
  size_t consumed = SplitFrames(scratch.data(), size);
  if (consumed == 0) return;
  m_receive.Clear();
  if (consumed < size) m_receive.AppendBytes(scratch.data() + consumed, size - consumed);
}
