// The groups of the tuning result table (RiriData/Tune.ini): each section a
// group, each key whose value is "1" a parameter of it, in code order; and
// the before, auto-tuned and manual value texts of each parameter.
#pragma once

#include <string>
#include <vector>

#include "TuneDrive.h"

struct TuneResultItem {
  std::string code;
  std::string manual, autoTuned, before;
};

struct CGroupTune {
  std::string name;
  std::vector<TuneResultItem> items;
};

class TuneResultTable {
 public:
  // Reads the groups of path; a missing or empty file gives none.
  void Load(const std::string& path);
  // Tune.ini in the program's data folder (RiriData).
  static std::string DefaultPath();

  // Reads the display text of every known parameter; false at the first
  // failed read. After: into the auto-tuned and the manual value.
  bool ReadValuesBefore(const TuneDrive& drive);
  bool ReadValuesAfter(const TuneDrive& drive);

  // Rows of a group (-1: "ALL", each code once, from the first group that lists it).
  std::vector<TuneResultItem*> Rows(int group, const TuneDrive& drive);
  // The manual value of a code changed by the digit editor.
  void SetManual(const std::string& code, const std::string& text);

  std::vector<CGroupTune> groups;

 private:
  bool ReadAll(const TuneDrive& drive, bool after);
};
