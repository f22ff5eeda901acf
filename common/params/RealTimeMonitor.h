#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"

class CParamTarget;

// What the real-time monitor shows, without its window: the monitoring
// parameters it offers, the three it starts with, and the text of a value
// read from the drive.
namespace realtimemonitor {

// The parameters a program's monitor offers and how it reads them.
struct MonitorSet {
  // The monitoring parameters the lists offer, in list order.
  std::vector<std::string> codes;
  // The parameters of the three value fields at the start.
  std::vector<std::string> defaults;
  // true: the fields take the defaults in list order; false: in the order above.
  bool defaultsInListOrder = false;
  int tries = 10;
  // A failed read keeps the field's last text (else the field is emptied
  // until the next read that succeeds).
  bool failedReadKeepsText = false;
};

// The serial program's set, and the EtherCAT program's (eight parameters,
// one try per read).
const MonitorSet& SerialSet();
const MonitorSet& EtherCatSet();

// The catalogue records of the set's codes the catalogue knows, in order.
std::vector<CDBPARAMETER> MonitorRecords(CParamTarget& target, const MonitorSet& set);
// The records of the three value fields at the start (fewer when the
// catalogue lacks one).
std::vector<CDBPARAMETER> DefaultRecords(const std::vector<CDBPARAMETER>& records, const MonitorSet& set);

// Binary digits of the value, most significant first, at least ten; a
// negative value shows its bits within the register's width.
std::string BinaryText(int64_t value, int width = 32);

// The text of a value field: the DI and DO state words in binary, every
// other parameter as its number (never an option text). Empty when the read
// fails.
std::string ReadValueText(const CDBPARAMETER& record, CParamTarget& target, int tries);

// "name[unit]" of a list item, the speed unit as the drive kind shows it.
std::string ItemText(const CDBPARAMETER& record, bool linearDirectDrive);

}  // namespace realtimemonitor
