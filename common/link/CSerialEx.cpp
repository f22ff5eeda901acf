#include "CSerialEx.h"

#include <poll.h>

#include <chrono>

#include "DebugOutput.h"

CSerialEx::CSerialEx() = default;

CSerialEx::~CSerialEx() { Close(); }

uint32_t CSerialEx::Open(const std::string& device, uint32_t inQueue, uint32_t outQueue, bool startListener) {
  uint32_t err = CSerial::Open(device, inQueue, outQueue, true);
  if (err != 0) return err;
  if (startListener) return StartListener();
  return 0;
}

uint32_t CSerialEx::Close() {
  StopListener(2000);
  return CSerial::Close();
}

uint32_t CSerialEx::StartListener() {
  if (!IsOpen()) return SetError(linkerr::kInvalidHandle);
  if (m_listener.joinable()) return SetError(0);
  m_stop = false;
  ResetCancel();
  m_listener = std::thread([this] { ListenerThreadProc(); });
  return SetError(0);
}

uint32_t CSerialEx::StopListener(uint32_t timeoutMs) {
  if (!m_listener.joinable()) return 0;
  m_stop = true;
  CancelIo();
  // The listener only waits in poll(), which the cancel wakes at once, so the
  // join is bounded in practice; a listener stuck elsewhere is reported and
  // still joined (never left running against a closed descriptor).
  auto started = std::chrono::steady_clock::now();
  m_listener.join();
  auto took = std::chrono::steady_clock::now() - started;
  if (timeoutMs != INFINITE_WAIT && took > std::chrono::milliseconds(timeoutMs)) {
    OutputDebugTrace("CSerialEx: listener took longer than its stop time-out\n");
  }
  m_stop = false;
  ResetCancel();
  return 0;
}

void CSerialEx::ListenerThreadProc() {
  while (!m_stop) {
    int r = WaitReady(POLLIN, -1);
    if (m_stop) break;
    if (r == 1) {
      uint32_t events = CSerial::EV_RXCHAR & GetEventMask();
      if (events) OnCommEvent(events, 0);
      if (!DeviceGone()) continue;
    }
    if (r == -2 || DeviceGone()) {
      // The device has gone: nothing more will arrive. The next write fails
      // and drops the port.
      break;
    }
  }
}
