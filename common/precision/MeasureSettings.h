// Correct.ini in the data folder: the measurement parameters of the three
// axis kinds, one section each, read when a measurement page opens and
// written when it closes.
#pragma once

#include <functional>
#include <string>

#include "CompensationTable.h"

namespace precision {

struct MeasureSettings {
  double start = -100, end = 100, interval = 20, overrun = 5;
  int speed = 20, accTime = 200, waitTime = 2000;
};

const char* SettingsSection(AxisKind kind);
MeasureSettings DefaultMeasureSettings(AxisKind kind);
// Missing or empty keys give the kind's defaults; decimals are held with
// single precision, as the file has always stored them.
// A key that is not wholly a number of its kind gives its default and is
// named through `warn` (the debug trace when none is given).
MeasureSettings LoadMeasureSettings(const std::string& path, AxisKind kind,
                                    const std::function<void(const std::string&)>& warn = {});
bool SaveMeasureSettings(const std::string& path, AxisKind kind, const MeasureSettings& s);
// The file in the data folder.
std::string MeasureSettingsPath();

}  // namespace precision
