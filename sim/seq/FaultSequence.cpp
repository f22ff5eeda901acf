#include "FaultSequence.h"

namespace sim {

namespace {

uint16_t StateOf(uint16_t status) { return static_cast<uint16_t>((status >> 12) & 0x3); }

}  // namespace

void InstallFaultSequence(RegisterMap& m) {
  if (!m.IsDefined(kHistoryClearRegister)) m.Define(kHistoryClearRegister, 16, 0);
  if (!m.IsDefined(kFaultResetRegister)) m.Define(kFaultResetRegister, 16, 0);
  for (int i = 0; i < kHistoryRecords; ++i) {
    const uint16_t key = static_cast<uint16_t>(kFirstHistoryRecord + i);
    if (!m.IsBlock(key)) m.DefineBlock(key, 2 * kHistoryRecordWords, std::vector<uint8_t>(2 * kHistoryRecordWords, 0));
  }
  m.OnWrite(kHistoryClearRegister, [](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    if (a.value & 2u) {
      for (int i = 0; i < kHistoryRecords; ++i)
        map.SetBlock(static_cast<uint16_t>(kFirstHistoryRecord + i), std::vector<uint8_t>(2 * kHistoryRecordWords, 0));
      a.value &= ~2u;  // the clear bit reads back 0 once done
    }
    return 0;
  });
  m.OnWrite(kFaultResetRegister, [](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    if (a.value != 1) return 0;
    const uint16_t status = map.Get16(kStatusWordRegister);
    if (StateOf(status) == 2) return kExDeviceFailure;
    map.Set32(kCurrentFaultRegister, 0);
    if (StateOf(status) == 3) map.Set16(kStatusWordRegister, static_cast<uint16_t>((status & ~0x3000u) | 0x1000u));
    a.value = 0;  // the reset command clears itself
    return 0;
  });
}

uint16_t HistoryCode(uint32_t code) {
  return static_cast<uint16_t>(((code & 0x0FFFu) << 4) | ((code >> 28) & 0xFu));
}

void PushHistoryRecord(RegisterMap& m, const std::vector<uint16_t>& words) {
  for (int i = kHistoryRecords - 1; i > 0; --i) {
    const uint16_t to = static_cast<uint16_t>(kFirstHistoryRecord + i);
    m.SetBlock(to, m.Block(static_cast<uint16_t>(to - 1)));
  }
  std::vector<uint16_t> record = words;
  record.resize(kHistoryRecordWords, 0);
  m.SetBlockWords(kFirstHistoryRecord, record);
}

std::vector<uint16_t> SampleHistoryRecord(uint16_t code, uint32_t total) {
  std::vector<uint16_t> w(kHistoryRecordWords, 0);
  w[1] = code;
  w[2] = static_cast<uint16_t>(total & 0xFFFF);
  w[3] = static_cast<uint16_t>(total >> 16);
  w[4] = static_cast<uint16_t>((total / 4) & 0xFFFF);
  w[5] = static_cast<uint16_t>((total / 4) >> 16);
  w[6] = 0x0011;
  w[8] = static_cast<uint16_t>(static_cast<int16_t>(-125));  // -1.25 A
  w[9] = 131;                                                 // 1.31 A
  w[10] = 3105;                                               // 310.5 V
  w[11] = 1500;                                               // rpm
  w[12] = 0x0005;
  w[13] = 0x0002;
  w[15] = 0x000F;
  w[16] = 0x1237;
  return w;
}

void RaiseFault(RegisterMap& m, uint32_t code) {
  m.Set32(kCurrentFaultRegister, code);
  const uint16_t status = m.Get16(kStatusWordRegister);
  m.Set16(kStatusWordRegister, static_cast<uint16_t>(status | 0x3000u));
  const std::vector<uint16_t> previous = m.BlockWords(kFirstHistoryRecord);
  const uint32_t total = previous.size() > 3 ? (previous[2] | (uint32_t(previous[3]) << 16)) + 36000u : 36000u;
  PushHistoryRecord(m, SampleHistoryRecord(HistoryCode(code), total));
}

}  // namespace sim
