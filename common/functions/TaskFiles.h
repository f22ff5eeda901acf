#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One row of the preset position table.
struct PositionSegment {
  int64_t distance = 10000;  // command units
  int64_t speed = 200;       // rpm, or mm/s for a linear motor
  int64_t accTime = 10;      // ms
  int64_t waitTime = 10;     // ms
  int64_t number = 0;        // 1 to 16
  int inRange = 0;           // 1 between the start and the end segment
};

// One row of the preset speed table.
struct SpeedSegment {
  int64_t speed = 0;     // rpm, or mm/s for a linear motor
  double runTime = 5.0;  // in the unit of the table's time setting
  int ramp = 0;          // 0 no ramp, 1 to 4 the acceleration/deceleration pairs
  int64_t number = 0;
  int inRange = 0;
  std::string speedCode;  // parameter of the row's speed
};

// What a task file gave.
struct TaskFileResult {
  bool loaded = false;     // readable XML with its "Version" element
  bool hasConfig = false;  // a "Config" element gave the run settings
  std::string error;       // why nothing was read
};

// Task files (*.multitask): the run mode and command type and the segments
// from the first to lastIndex, written as CR LF lines without indentation.
bool WriteTaskFile(const std::string& path, int mode, int commandType, const std::vector<PositionSegment>& segments,
                   int lastIndex, std::string* error = nullptr);
// Fills mode and commandType when the file has them and appends one segment
// per "Fregment" element (number 0, inRange 0). Every attribute read must be
// wholly a decimal integer of 32 bits (the run time a decimal number); a file
// with any other is refused whole: nothing is filled or appended, loaded is
// false and error lists the refused fields by segment.
TaskFileResult ReadTaskFile(const std::string& path, int& mode, int& commandType,
                            std::vector<PositionSegment>& segments);

// Speed task files (*.smultitask): run mode, the eight ramp times
// (Acc1, Dcc1 ... Acc4, Dcc4) and the segments up to lastIndex.
bool WriteSpeedTaskFile(const std::string& path, int mode, const int ramps[8], const std::vector<SpeedSegment>& segments,
                        int lastIndex, std::string* error = nullptr);
TaskFileResult ReadSpeedTaskFile(const std::string& path, int& mode, int ramps[8], std::vector<SpeedSegment>& segments);
