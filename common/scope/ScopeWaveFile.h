// Scope wave files: comma-separated recordings in GBK with CRLF line ends.
// Header: file tag and version, capture kind, the ten set-up values and the
// first sample, sampling and base periods, start time, scope parameters,
// row count, the DI/DO bit-channel lines (version 2 only), column headings; then
// one row per sample with the four channel values and the DI and DO words.
// Several header lines are language texts used as formats.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScopeLiveChannels.h"
#include "ScopeTypes.h"

// The language texts of the file format (IDS_NewScopeView_80 to _108).
struct ScopeFileTexts {
  std::string tag;          // 80: file tag line, %d version
  std::string kind;         // 81: %d capture kind
  std::string setupTab;     // 82: ten %d (tab writer)
  std::string period;       // 83: %f sampling period
  std::string basePeriod;   // 84: %f base period
  std::string start;        // 85: %s start time
  std::string timeFormat;   // 86: strftime format, 22 bytes of output
  std::string paramCount;   // 87: %d
  std::string rowCount;     // 88: %d
  std::string heading;      // 89: four %s
  std::string writeError;   // 90: caption
  std::string readTag;      // 91
  std::string wrongTag;     // 92
  std::string readError;    // 93: caption
  std::string compareTag;   // 99
  std::string wrongCompareTag;  // 100
  std::string setupMismatch;    // 101
  std::string periodMismatch;   // 102
  std::string baseMismatch;     // 103
  std::array<std::string, 4> compareName;  // 104-107
  std::string compareError;     // 108: caption
  std::string badValue;         // 160: %d line, %s the field that is no valid number
  std::string cutShort;         // 161: %d rows announced, %d rows in the file
  std::string extraLines;       // 162: %d rows announced, more lines follow
  std::string badRows;          // 163: %s the line numbers of the refused sample rows
  std::string badTime;          // 164: %d line of the start time
  std::string tooMany;          // 165: %d line, %s rows announced, %d rows the channels hold
  // The texts of the current language file.
  static ScopeFileTexts FromLanguage();
};

struct ScopeParamValue {
  std::string code;
  std::string name;
  int64_t value = 0;  // raw; files keep its low 32 bits
};

// Everything of a recording but its samples.
struct ScopeRecordingInfo {
  std::array<int32_t, 10> setup{};  // set-up block words 0-9
  int firstSample = 0;              // leading samples without data
  double samplePeriodMs = 0.125;
  double basePeriodMs = 0.125;
  int64_t startTime = 0;  // calendar time, seconds
  std::vector<ScopeParamValue> params;
  CBitChannelSel di, dout;
  // Channel codes 1-4 from set-up values 3 and 4.
  std::array<int, 4> Codes() const;
};

// What a program's wave files differ in. The main program saves version 2,
// with the DI/DO bit lines after the row count, and opens every version
// (the bit lines only in version 2). Another program may save version 1,
// without them, and open only files of its own version: a file of another
// version is refused as one of another kind.
struct ScopeFileForm {
  int version = 2;
  bool ownVersionOnly = false;
};

// How a writer treats an existing file at its path.
enum class ScopeWriteMode { Replace, KeepExisting };

// Writes the live channels (in the form's version). capture kind: 1 one
// triggered capture, 0 continuous. With KeepExisting an existing file is
// never touched: the write fails. The file appears whole or not at all.
ScopeResult WriteScopeCsv(const std::string& path, const ScopeRecordingInfo& info, const ScopeLiveChannels& live,
                          const std::array<std::string, 4>& names, int captureKind, const ScopeFileTexts& texts,
                          ScopeWriteMode mode = ScopeWriteMode::Replace, const ScopeFileForm& form = {});

// The repeated sampling's run file (version 1, capture kind 1, tab rows).
ScopeResult WriteScopeCsvTab(const std::string& path, const ScopeRecordingInfo& info,
                             const std::array<std::string, 4>& names, const std::array<std::vector<double>, 4>& values,
                             const std::vector<int32_t>& di, const std::vector<int32_t>& dout,
                             const ScopeFileTexts& texts, ScopeWriteMode mode = ScopeWriteMode::Replace);

// An autosave or stop file in `folder` named after the local time
// ("%Y_%m%d_%H-%M-%S.csv", then "_2", "_3" ... when taken); never replaces a
// file. `writtenPath` receives the path used.
ScopeResult WriteScopeCsvNewFile(const std::string& folder, int64_t when, const ScopeRecordingInfo& info,
                                 const ScopeLiveChannels& live, const std::array<std::string, 4>& names,
                                 const ScopeFileTexts& texts, std::string* writtenPath = nullptr,
                                 const ScopeFileForm& form = {});

// A loaded recording. The reader checks the whole file (tag and, where the
// form takes only its own version, the version; every header
// number wholly a number within its range, row count 1-60,000, bit counts at
// most 16, periods above 0, start time, then exactly the announced number of
// sample rows of four decimals and two integers) and fills a new record; the
// caller swaps it in only on success. A refusal names the line and why.
struct ScopeLoadedFile {
  ScopeRecordingInfo info;
  std::string version;
  bool bitLines = false;  // the file holds the DI/DO bit lines (version 2)
  int intervalMultiplier = 0;  // sampling period / base period, truncated
  int rows = 0;
  ScopeLiveChannels live;
};
ScopeResult ReadScopeCsv(const std::string& path, const ScopeFileTexts& texts, ScopeLoadedFile& out,
                         const ScopeFileForm& form = {});

// A compare recording: accepted only when its ten set-up values equal the
// current ones and both periods agree within 0.001 ms, and its rows are
// whole as for ReadScopeCsv. Channels 1-4 (codes
// 128 and up) get their values; names are the compare texts followed by
// nameByCode(code).
ScopeResult ReadCompareCsv(const std::string& path, const ScopeFileTexts& texts, const ScopeRecordingInfo& current,
                           const std::function<std::string(int)>& nameByCode, std::array<CChannel, 4>& compare,
                           const ScopeFileForm& form = {});

// A name in a field the readers take (parameter names, bit names): commas
// become the full-width comma and line ends blanks, so that the name stays
// one field and the fields after it keep their places.
std::string FileSafeName(const std::string& name);
// A name in the column heading, which the readers skip: only line ends
// become blanks, commas stay.
std::string LineSafeName(const std::string& name);

// The program-wide DI and DO bit selections: set by the first loaded file
// whose bit channel holds named bits, read by the repeated sampling.
void AdoptFileBitSelection(bool isDi, const CBitChannelSel& fromFile);
void GetBitChannelSelection(bool isDi, int& bitset, std::vector<std::string>& names, std::vector<uint32_t>& colours);
void ResetBitChannelSelections();
