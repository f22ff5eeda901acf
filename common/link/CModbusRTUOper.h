#pragma once
#include <cstdint>
#include <functional>
#include <mutex>

#include "CDriveAccessLock.h"
#include "CInterfaceModbusRtu.h"
#include "ILinkContext.h"

class CModbusRTU2;

// The drive-access object over the Modbus RTU master: tries, the 10 ms pause
// after a failed try, and the one drive-access lock that serialises all drive
// traffic of the process. A worker asked to quit stops trying.
class CModbusRTUOper : public CInterfaceModbusRtu {
 public:
  static constexpr uint32_t kPauseMs = 10;

  explicit CModbusRTUOper(ILinkContext& context) : m_context(context) {}

  int WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) override;
  int WriteRegister16(uint16_t reg, uint32_t value, int tries) override;
  int ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) override;
  int ReadRegister16(uint16_t reg, uint32_t& value, int tries) override;
  int ReadBlock(uint16_t blockIndex, uint8_t* data128) override;
  int IsLinearDirectDrive() override;
  int VerifyPoleIdentification() override;

  // The drive-access lock; hold it around sequences that must not be
  // interleaved with other requests (connect, stream stop). It is handed out
  // in the order asked for; a worker's wait ends at its quit request.
  CDriveAccessLock& Lock() { return m_lock; }
  static constexpr uint32_t kLockTryMs = 1;
  // Takes the lock, or gives up (false) when the calling worker is asked to quit.
  bool LockForWorker();
  ILinkContext& Context() { return m_context; }

  // Runs `attempt` up to `tries` times under the lock, pausing 10 ms after
  // each failed try (also the last); returns 1 at the first success.
  int WithTries(int tries, const std::function<int(CModbusRTU2*, uint8_t)>& attempt);

  // The scope stream's stop (CModbusRTU2::StopScopeStream, its own tries)
  // and the link check (one device query, one try, its count and bytes as
  // ReadDeviceBlock gives them), under the lock as the connect and the
  // oscilloscope make them. Each try goes through the send gate as a try of
  // WithTries does: one that stepped aside for an emergency stop is made
  // again after the stop, not spent.
  int StopScopeStream();
  int LinkCheck(int& count, uint8_t* data);

 private:
  ILinkContext& m_context;
  CDriveAccessLock m_lock;
};
