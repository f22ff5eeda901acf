#include "LinkOperations.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"

int ReadHoldingRegisters(uint8_t* data, int& byteCount, CInterfaceModbusRtu* drive, uint16_t start, int count) {
  auto* oper = dynamic_cast<CModbusRTUOper*>(drive);
  if (!oper || count < 1) return 0;
  return oper->WithTries(10, [&](CModbusRTU2* m, uint8_t a) {
    std::vector<uint8_t> bytes;
    if (!ReadHoldingRegisterN(start, count, m, a, bytes)) return 0;
    byteCount = static_cast<int>(bytes.size());
    std::memcpy(data, bytes.data(), std::min<size_t>(bytes.size(), static_cast<size_t>(2 * count)));
    return 1;
  });
}

int WriteMultipleRegisters(const uint16_t* words, CInterfaceModbusRtu* drive, uint16_t start, int count) {
  auto* oper = dynamic_cast<CModbusRTUOper*>(drive);
  if (!oper || count < 1 || count > 127) return 0;
  return oper->WithTries(10, [&](CModbusRTU2* m, uint8_t a) { return WriteHoldingRegisterN(m, a, start, words, count); });
}

int WriteDataBlock(const uint8_t* bytes, CInterfaceModbusRtu* drive, int length) {
  auto* oper = dynamic_cast<CModbusRTUOper*>(drive);
  if (!oper) return 0;
  return oper->WithTries(10, [&](CModbusRTU2* m, uint8_t a) { return WriteBlockRequest(m, a, bytes, length); });
}

int IsPortOpen(CInterfaceModbusRtu* drive) {
  auto* oper = dynamic_cast<CModbusRTUOper*>(drive);
  if (!oper) return 0;
  std::lock_guard<CDriveAccessLock> guard(oper->Lock());
  CModbusRTU2* master = oper->Context().GetMaster();
  return master && master->GetAgent() && master->GetAgent()->HasOpenPort() ? 1 : 0;
}

int LastLinkError(CInterfaceModbusRtu* drive) {
  auto* oper = dynamic_cast<CModbusRTUOper*>(drive);
  if (!oper) return 0;
  std::lock_guard<CDriveAccessLock> guard(oper->Lock());
  CModbusRTU2* master = oper->Context().GetMaster();
  return master ? master->GetLastError() : 0;
}

void ClosePort(CInterfaceModbusRtu* drive) {
  auto* oper = dynamic_cast<CModbusRTUOper*>(drive);
  if (!oper) return;
  std::lock_guard<CDriveAccessLock> guard(oper->Lock());
  CModbusRTU2* master = oper->Context().GetMaster();
  if (!master) return;
  std::lock_guard<std::recursive_mutex> port(master->PortLock());
  master->GetAgent()->Close();
}
