// The oscilloscope's settings file (config/scope.ini: sample-memory size,
// continuous-save folder, channel-file path) and the channel-bit definition
// files (config/ChBit.txt and its language variants).
#pragma once

#include <functional>
#include <string>
#include <vector>

constexpr int kDefaultScopePoints = 4096;

struct ScopeSettings {
  int scopePoints = kDefaultScopePoints;
  std::string saveFolder;       // where continuous sampling writes its files
  std::string channelFilePath;  // may be empty
};

// Reads the settings. ScopePoints is taken only as a multiple of 64 in
// [4000, 240000]; anything else gives the default and a warning through
// `warn` (the debug trace when none is given). A save folder that does not exist as a folder (a path ending in a
// separator never counts) becomes programFolder + "WaveFiles", which is
// created.
ScopeSettings LoadScopeSettings(const std::string& iniPath, const std::string& programFolder,
                                const std::function<void(const std::string&)>& warn = {});
// Writes the channel-file path back when it names an existing file or folder.
bool SaveScopeSettings(const std::string& iniPath, const std::string& channelFilePath);
// Writes the continuous-save folder (the folder dialog's Set button).
bool SaveScopeFolder(const std::string& iniPath, const std::string& folder);

// One channel-bit definition: a channel code, its name and a text per bit.
struct CHBit {
  int code = 0;
  std::string name;
  std::vector<std::string> bitTexts;  // 16
};

// The file for a thread locale (2052 ChBit.txt, 1028 ChBit_T.txt, 1033
// ChBit_E.txt), or "" for any other locale.
std::string ChBitFileName(int locale);

// Reads the channel-bit file of `locale` from `configFolder`. One record a
// line, 19 fields separated by blanks or tabs (kind, code, name, 16 bit
// texts); the first record is a heading; a record is taken when its kind is
// the integer 0. A line of another number of fields, a kind or code that is
// not wholly a decimal integer, and a last line without its line end (it
// may be cut short) are left out and named through `warn` (the debug trace
// when none is given), the lines after it read as their own records; longer
// fields are cut to their limits. A code given twice keeps both records, and
// the first is the one looked up.
// Returns 1 when a file was read (the list replaced), 0 otherwise (the list
// untouched).
int LoadChBitDefinitions(int locale, const std::string& configFolder, std::vector<CHBit>& list,
                         const std::function<void(const std::string&)>& warn = {});

// The first definition's name with that code, or "NULL".
std::string GetChannelNameByCode(const std::vector<CHBit>& list, int code);
// The precision class of a channel named so: the definitions carry none, so 0.
int GetPrecisionClassByName(const std::string& name);
