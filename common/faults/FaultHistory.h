#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CErrorDictionary.h"

class CInterfaceModbusRtu;
class CThread;

// The drive's fault history without its window: reading the ten records,
// the texts of their words, the fault and warning filter, the CSV export,
// clearing the history and resetting the current fault.
namespace faulthistory {

constexpr int kRecordCount = 10;
constexpr int kRecordWords = 22;
constexpr uint16_t kFirstRecordRegister = 0xFF01;
constexpr uint16_t kClearRegister = 0x052A;

// One record as the drive sent it: 44 data bytes, each word LOW byte first.
struct Entry {
  int index = 0;  // 0 the current fault, i the i-th earlier one
  std::array<uint8_t, 2 * kRecordWords> bytes{};
  uint16_t Word(int k) const;
  uint16_t Code() const { return Word(1); }
};

// True for the drive models whose records carry words 15 to 20.
bool IsExtendedModel(int modelCode);

// Reads records 0 to 9 (22 registers at 0xFF01 + i, 10 tries each) until the
// first that fails; stops early when the worker is asked to quit.
std::vector<Entry> ReadHistory(CInterfaceModbusRtu* drive, CThread* worker = nullptr);

// Filter choices: 0 faults and warnings, 1 faults, 2 warnings. A code the
// dictionary lacks passes only choice 0.
std::vector<Entry> Filter(const std::vector<Entry>& entries, const CErrorDictionary& dict, int choice);

// Texts of a record's words 2 to 21 (words 2-3 and 4-5 as one value each),
// in snapshot order: 18 texts.
std::vector<std::string> WordTexts(const Entry& entry);
// Snapshot row names for a model (words 15 to 20 only for extended models).
std::vector<std::string> SnapshotNames(bool extended);
// The snapshot values matching SnapshotNames.
std::vector<std::string> SnapshotValues(const Entry& entry, bool extended);

// Columns of the history list.
std::string IndexText(const Entry& entry);           // "当前故障" / "上%d次"
std::string TimeStampText(const Entry& entry);       // total power-on time in seconds
std::string CodeText(const Entry& entry, const CErrorDictionary& dict);  // "无故障" or the key

// The export: a header line of the 20 column names, then one line per entry
// in reading order; fields that hold a comma, a quote or a line end are
// quoted, inner quotes doubled; lines end with a line feed. UTF-8 here; the
// file is written in GBK.
std::string BuildCsv(const std::vector<Entry>& entries, const CErrorDictionary& dict);
bool WriteCsv(const std::string& path, const std::vector<Entry>& entries, const CErrorDictionary& dict);

// Clearing, in two steps around the user's confirmation: read the clear
// register (10 tries), then, once confirmed, unlock and write it with bit 1 set.
bool ReadClearRegister(CInterfaceModbusRtu* drive, uint32_t& value);
bool WriteClear(CInterfaceModbusRtu* drive, uint32_t value);

// Fault reset of the current fault.
enum class ResetOutcome {
  Done,             // written
  ServoEnabled,     // the status word says the servo is on; nothing written
  Refused,          // the drive answered the write with an exception
  NoCommunication,  // the write got no valid reply
};
ResetOutcome ResetFault(CInterfaceModbusRtu* drive);

}  // namespace faulthistory
