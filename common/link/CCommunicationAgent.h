#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "CDataParser.h"
#include "CSerialAgent.h"
#include "CSerialCommParam.h"
#include "CThread.h"

class CModbusRTU2;

// Owns the serial port, the receive buffer and the frame-splitting thread.
// The listener appends received bytes; the splitting thread cuts complete
// frames out of the buffer and hands them to the Modbus master.
class CCommunicationAgent {
 public:
  explicit CCommunicationAgent(CModbusRTU2* owner);
  ~CCommunicationAgent();
  CCommunicationAgent(const CCommunicationAgent&) = delete;
  CCommunicationAgent& operator=(const CCommunicationAgent&) = delete;

  // Opens the port the request names; 1 on success, 0 on failure.
  int Open(const CSerialCommParam& param);
  // Closes the port, ends the listener and the splitting thread; returns 1.
  int Close();
  // Writes one frame; 0 on success, else an error code (5 without a port).
  // A write that finds the device gone drops the port.
  uint32_t Write(const uint8_t* frame, size_t length, size_t* written);
  // Receive event from the listener of `serial`.
  void OnReceive(uint32_t events, CSerial* serial);

  // True when the serial object exists and its port is open.
  bool HasOpenPort();
  bool HasSerial();

  // Frame length for the function code at byte 1 of a buffer holding
  // `buffered` bytes; 0 when the code is not a frame head.
  static size_t FrameLength(const uint8_t* buffer, size_t buffered);
  // Whether a buffer survives the head test.
  static bool IsKnownFrameHead(const uint8_t* buffer, size_t size);

  // One split pass (exposed for tests that feed the buffer directly).
  void ProcessReceiveBuffer();
  // Appends bytes as the listener would.
  void AppendReceived(const uint8_t* data, size_t length);
  size_t BufferedBytes();

 private:
  void StartSplitterThread();
  void SplitterThreadProc(CThread* thread);
  size_t SplitFrames(uint8_t* data, size_t size);

  std::unique_ptr<CSerialCommParam> m_pParam;
  std::recursive_mutex m_lock;  // the agent lock: receive buffer and split passes
  std::recursive_mutex m_serialLock;  // the serial object's lifetime (open, close, write)
  std::unique_ptr<CSerialAgent> m_pSerial;
  CDataParser m_receive;
  std::unique_ptr<CThread> m_pSplitter;
  CModbusRTU2* m_pOwner;  // not owned
  uint8_t m_sendArea[8192];

  std::mutex m_wakeLock;
  std::condition_variable m_wake;
  bool m_pendingBytes = false;
};
