#include "FaultHistory.h"

#include <cstdio>

#include <mutex>

#include "CInterfaceModbusRtu.h"
#include "CModbusRTUOper.h"
#include "CThread.h"
#include "LinkOperations.h"
#include "ProtectedAccess.h"
#include "common/ini/GbkText.h"

namespace faulthistory {

namespace {

std::string Printf(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}
std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}
std::string Dec(int v) { return std::to_string(v); }

uint32_t Word32(const Entry& e, int low) {
  return static_cast<uint32_t>(e.Word(low)) | (static_cast<uint32_t>(e.Word(low + 1)) << 16);
}

const char* const kNames[] = {"总上电时间(s)", "单次上电时间(s)", "FPGA系统状态", "FPGA系统故障", "U相电流(A)",
                              "V相电流(A)", "母线电压(V)", "电机转速(rpm)", "DI状态", "DO状态", "编码器状态",
                              "控制字", "状态字", "Port0帧无效计数", "Port1帧无效计数",
                              "Port0或1帧发送错误计数", "Port0或1帧丢失错误计数", "FPGA超时故障信息"};
constexpr int kBasicRows = 11;   // words 2 to 14
constexpr int kExtendedRows = 6;  // words 15 to 20

std::string CsvField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

int LastError(CInterfaceModbusRtu* drive) { return LastLinkError(drive); }

}  // namespace

uint16_t Entry::Word(int k) const {
  return static_cast<uint16_t>(bytes[static_cast<size_t>(2 * k)] | (bytes[static_cast<size_t>(2 * k + 1)] << 8));
}

bool IsExtendedModel(int modelCode) {
  switch (modelCode) {
    case 1: case 2: case 3: case 31: case 33: case 35: case 42: return true;
    default: return false;
  }
}

std::vector<Entry> ReadHistory(CInterfaceModbusRtu* drive, CThread* worker) {
  std::vector<Entry> out;
  for (int i = 0; i < kRecordCount; ++i) {
    if (worker != nullptr && worker->IsQuit()) break;
    Entry e;
    e.index = i;
    int count = 0;
    if (!ReadHoldingRegisters(e.bytes.data(), count, drive, static_cast<uint16_t>(kFirstRecordRegister + i),
                              kRecordWords))
      break;
    out.push_back(e);
  }
  return out;
}

std::vector<Entry> Filter(const std::vector<Entry>& entries, const CErrorDictionary& dict, int choice) {
  std::vector<Entry> out;
  for (const Entry& e : entries) {
    CGlbError f;
    const bool known = dict.FindFault16(e.Code(), f);
    const int level = known ? f.Level : 0;
    if (choice == 0 || (choice == 1 && (level == 1 || level == 2)) || (choice == 2 && level == 3)) out.push_back(e);
  }
  return out;
}

std::vector<std::string> WordTexts(const Entry& e) {
  std::vector<std::string> t;
  t.push_back(Printf("%.1f", Word32(e, 2) / 10.0));
  t.push_back(Printf("%.1f", Word32(e, 4) / 10.0));
  t.push_back(Hex(e.Word(6)));
  t.push_back(Hex(e.Word(7)));
  t.push_back(Printf("%.2f", static_cast<int16_t>(e.Word(8)) / 100.0));
  t.push_back(Printf("%.2f", static_cast<int16_t>(e.Word(9)) / 100.0));
  t.push_back(Printf("%.1f", e.Word(10) / 10.0));
  t.push_back(Dec(static_cast<int16_t>(e.Word(11))));
  for (int k = 12; k <= 16; ++k) t.push_back(Hex(e.Word(k)));
  for (int k = 17; k <= 20; ++k) t.push_back(Dec(e.Word(k)));
  t.push_back(Hex(e.Word(21)));
  return t;
}

std::vector<std::string> SnapshotNames(bool extended) {
  std::vector<std::string> names(kNames, kNames + kBasicRows);
  if (extended) names.insert(names.end(), kNames + kBasicRows, kNames + kBasicRows + kExtendedRows);
  names.push_back(kNames[kBasicRows + kExtendedRows]);
  return names;
}

std::vector<std::string> SnapshotValues(const Entry& e, bool extended) {
  const std::vector<std::string> all = WordTexts(e);
  std::vector<std::string> values(all.begin(), all.begin() + kBasicRows);
  if (extended) values.insert(values.end(), all.begin() + kBasicRows, all.begin() + kBasicRows + kExtendedRows);
  values.push_back(all.back());
  return values;
}

std::string IndexText(const Entry& e) {
  return e.index == 0 ? std::string("当前故障") : "上" + std::to_string(e.index) + "次";
}

std::string TimeStampText(const Entry& e) { return Printf("%.1f", Word32(e, 2) / 10.0); }

std::string CodeText(const Entry& e, const CErrorDictionary& dict) {
  if (e.Code() == 0) return "无故障";
  CGlbError f;
  dict.FindFault16(e.Code(), f);
  return f.Code;
}

std::string BuildCsv(const std::vector<Entry>& entries, const CErrorDictionary& dict) {
  std::string text = "故障码,子故障名称";
  for (const char* name : kNames) text += std::string(",") + name;
  text += "\n";
  for (const Entry& e : entries) {
    CGlbError f;
    const bool known = dict.FindFault16(e.Code(), f);
    text += CsvField(f.Code) + "," + CsvField(known ? f.SubName : std::string());
    for (const std::string& v : WordTexts(e)) text += "," + CsvField(v);
    text += "\n";
  }
  return text;
}

bool WriteCsv(const std::string& path, const std::vector<Entry>& entries, const CErrorDictionary& dict) {
  return tw::WriteGbkTextFile(path, BuildCsv(entries, dict));
}

bool ReadClearRegister(CInterfaceModbusRtu* drive, uint32_t& value) {
  return drive != nullptr && drive->ReadRegister16(kClearRegister, value, 10) != 0;
}

bool WriteClear(CInterfaceModbusRtu* drive, uint32_t value) {
  if (drive == nullptr) return false;
  drive->WriteRegister16(kProtectedAccessRegister, kProtectedAccessUnlockValue, 10);
  return drive->WriteRegister16(kClearRegister, (value | 2u) & 0xFFFFu, 10) != 0;
}

ResetOutcome ResetFault(CInterfaceModbusRtu* drive) {
  uint32_t status = 0;
  if (drive->ReadRegister16(0x2028, status, 10) && ((status >> 12) & 0x3u) == 2) return ResetOutcome::ServoEnabled;
  // The write and its error are read under the drive-access lock, so no
  // other request's outcome is taken for the write's.
  std::unique_lock<CDriveAccessLock> lock;
  if (auto* oper = dynamic_cast<CModbusRTUOper*>(drive)) lock = std::unique_lock<CDriveAccessLock>(oper->Lock());
  if (drive->WriteRegister16(0x2003, 1, 10)) return ResetOutcome::Done;
  // Only a drive's refusal (an exception code) is the servo-enabled case;
  // a write that got no answer is a communication failure and is said so.
  const int error = LastError(drive);
  return error >= 1 && error <= 255 ? ResetOutcome::Refused : ResetOutcome::NoCommunication;
}

}  // namespace faulthistory
