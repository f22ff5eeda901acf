#pragma once
#include <string>

#include "CDBPARAMETER.h"

class CInterfaceModbusRtu;
class CSysParam;

// Reading and writing drive parameters by their codes through the catalogue
// of the settings object that owns the drive-access object (or, for another
// drive-access object, the program's settings object).

// Reads the register(s), widens by Sign and scales by DecimalPlaces. A code
// the catalogue does not hold gives 0 without drive traffic.
int ReadParamValue(const std::string& code, CInterfaceModbusRtu* drive, double& value, int tries);
// The same read, as the record's FormatValue text (no option texts).
int ReadParamText(const std::string& code, CInterfaceModbusRtu* drive, std::string& text, int tries);
// Scales with ValueToRaw and writes with 10 tries; records that are neither
// 16 nor 32 bits wide are refused without drive traffic. No range test.
int WriteParamValue(const std::string& code, CInterfaceModbusRtu* drive, double value);
// One request per try under the drive-access lock; sets the record's
// ValueText (option text for option parameters, "--" when every try failed).
int RefreshParamText(CDBPARAMETER& record, CInterfaceModbusRtu* drive, int tries);

// Raw register value widened to 64 bits as the record's Width and Sign say.
int64_t WidenRaw(const CDBPARAMETER& record, uint32_t raw);
