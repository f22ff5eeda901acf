#include "CModbusRTUOper.h"

#include <chrono>

#include "CModbusRTU2.h"
#include "CThread.h"
#include "DebugOutput.h"

bool CModbusRTUOper::LockForWorker() {
  CThread* worker = CThread::Current();
  if (!worker) {
    m_lock.lock();
    return true;
  }
  // A worker waits for its turn, its wait ended by its quit request.
  return m_lock.LockUnless([worker] { return worker->IsQuit(); }, kLockTryMs);
}

int CModbusRTUOper::WithTries(int tries, const std::function<int(CModbusRTU2*, uint8_t)>& attempt) {
  if (tries < 1) return 0;
  if (!LockForWorker()) return 0;
  std::lock_guard<CDriveAccessLock> guard(m_lock, std::adopt_lock);
  // An emergency stop clicked while a try's request is being readied goes
  // before that request, which is then tried afresh (it did not go out):
  // the request's last look and its write are one step against the click.
  const CModbusRTU2::StepAside aside(m_lock);
  for (int i = 0; i < tries; ++i) {
    if (CThread::CurrentQuitRequested()) return 0;
    // An emergency stop waiting goes out before each try (also when the
    // caller holds the lock around a sequence), an urgent caller when this
    // request is all the holder holds it for. Not after the last: its error
    // is the caller's to read.
    m_lock.YieldToUrgent();
    CModbusRTU2* master = m_context.GetMaster();
    if (master && attempt(master, static_cast<uint8_t>(m_context.GetModAddr()))) return 1;
    if (master && master->GetLastError() == modbuserr::kSteppedAside) {
      master->SetLastError(modbuserr::kNone);
      --i;
      continue;
    }
    if (i + 1 < tries) m_lock.YieldToUrgent();
    if (!CThread::Pause(kPauseMs)) return 0;
  }
  return 0;
}

int CModbusRTUOper::StopScopeStream() {
  std::lock_guard<CDriveAccessLock> guard(m_lock);
  const CModbusRTU2::StepAside aside(m_lock);
  CModbusRTU2* master = m_context.GetMaster();
  return master ? master->StopScopeStream(static_cast<uint8_t>(m_context.GetModAddr())) : 0;
}

int CModbusRTUOper::LinkCheck(int& count, uint8_t* data) {
  std::lock_guard<CDriveAccessLock> guard(m_lock);
  const CModbusRTU2::StepAside aside(m_lock);
  CModbusRTU2* master = m_context.GetMaster();
  if (!master) return 0;
  const auto address = static_cast<uint8_t>(m_context.GetModAddr());
  return master->TryUnspent([&] { return ReadDeviceBlock(count, master, address, data); });
}

int CModbusRTUOper::WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) {
  return WithTries(tries, [&](CModbusRTU2* m, uint8_t a) { return WriteHoldingRegister32(m, a, reg, value, wordOrder); });
}

int CModbusRTUOper::WriteRegister16(uint16_t reg, uint32_t value, int tries) {
  return WithTries(tries, [&](CModbusRTU2* m, uint8_t a) {
    return WriteSingleRegister(m, a, reg, static_cast<uint16_t>(value));
  });
}

int CModbusRTUOper::ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) {
  return WithTries(tries, [&](CModbusRTU2* m, uint8_t a) { return ReadHoldingRegister32(reg, m, a, value, wordOrder); });
}

int CModbusRTUOper::ReadRegister16(uint16_t reg, uint32_t& value, int tries) {
  return WithTries(tries, [&](CModbusRTU2* m, uint8_t a) {
    uint16_t word = 0;
    if (!ReadHoldingRegister(reg, m, a, word)) return 0;
    value = word;
    return 1;
  });
}

int CModbusRTUOper::ReadBlock(uint16_t blockIndex, uint8_t* data128) {
  return WithTries(10, [&](CModbusRTU2* m, uint8_t a) { return ReadSampleBlock(blockIndex, m, a, data128); });
}

int CModbusRTUOper::IsLinearDirectDrive() { return m_context.GetLinearDirectDrive(); }

int CModbusRTUOper::VerifyPoleIdentification() { return m_context.CheckPoleIdentification(this); }
