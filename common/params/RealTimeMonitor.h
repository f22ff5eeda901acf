#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"

class CInterfaceModbusRtu;
class CSysParam;

// What the real-time monitor shows, without its window: the monitoring
// parameters it offers, the three it starts with, and the text of a value
// read from the drive.
namespace realtimemonitor {

// The monitoring parameters the lists offer, in list order.
const std::vector<std::string>& MonitorCodes();
// The parameters of the three value fields at the start, top to bottom.
const std::vector<std::string>& DefaultCodes();

// The catalogue records of the monitor codes the catalogue knows, in order.
std::vector<CDBPARAMETER> MonitorRecords(CSysParam& sys);

// Binary digits of the value, most significant first, at least ten.
std::string BinaryText(int64_t value);

// The text of a value field: the DI and DO state words in binary, every
// other parameter as its value text. Empty when the read fails.
std::string ReadValueText(const std::string& code, CInterfaceModbusRtu* drive, int tries);

// "name[unit]" of a list item, the speed unit as the drive kind shows it.
std::string ItemText(const CDBPARAMETER& record, bool linearDirectDrive);

}  // namespace realtimemonitor
