#pragma once
#include <atomic>
#include <thread>

#include "CSerial.h"

// A serial port with a listener thread that waits for receive events and
// reports them through OnCommEvent.
class CSerialEx : public CSerial {
 public:
  CSerialEx();
  ~CSerialEx() override;

  // Always opened for asynchronous use; the listener starts only when asked.
  uint32_t Open(const std::string& device, uint32_t inQueue = 0, uint32_t outQueue = 0,
                bool startListener = false) override;
  // Stops the listener (2000 ms wait), then closes the port.
  uint32_t Close() override;

  uint32_t StartListener();
  uint32_t StopListener(uint32_t timeoutMs = INFINITE_WAIT);
  bool IsListening() const { return m_listener.joinable(); }
  // True while the listener is being stopped; event handlers that wait end their wait.
  bool StopRequested() const { return m_stop.load(); }

 protected:
  virtual void OnCommEvent(uint32_t events, uint32_t lineErrors) {}

 private:
  void ListenerThreadProc();

  std::atomic<bool> m_stop{false};
  std::thread m_listener;
};
