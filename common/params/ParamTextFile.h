#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"

class CInterfaceModbusRtu;
class CParamTarget;

// Parameter text files (recipes and backups): GBK text, CR LF after every
// line, four header lines (database file name, product version,
// non-standard version, format version), then one "code value" line per
// parameter with the value in engineering units as the user sees it.
namespace paramfile {

constexpr const char* kRecipeVersionLine = "RecipeVersion 1.0";
constexpr const char* kReservedLine = "reserved";
constexpr int kHeaderLines = 4;

// One parameter line of a file: the code and the value text behind it.
struct Entry {
  std::string code;
  std::string value;
  int lineNumber = 0;  // 1-based line of the file
  // The file's last line, without its line end: the file may be cut short
  // there, so nothing of this line is taken.
  bool cut = false;
};

// Value text of a parameter line for a raw value (hexadecimal "0x%X" for
// parameters shown in hexadecimal, else the record's decimals).
std::string FormatValueText(const CDBPARAMETER& record, int64_t raw);

// Raw value of a value text, with the record's scaling: for parameters shown
// in hexadecimal the integer the text gives in decimal or, with "0x", in
// hexadecimal; otherwise a decimal number. Blanks and a CR around it are
// ignored. False unless the whole text is such a number ("12abc", "nan",
// "0.5" on a hexadecimal parameter are refused).
bool ParseValueText(const CDBPARAMETER& record, const std::string& text, int64_t& raw);

// Header lines 2 to 4 read from the drive: "ProductVersion %d" of register
// 0x0200, "NostandardVersion %d" of the 32-bit register 0x0202 (signed, with
// the word order), "RecipeVersion 1.0", 10 tries each. False when the drive
// does not give a version (offline, or it stopped answering): the lines then
// carry version 0, which readers skip, so the user's values are still saved;
// the user is told (HeaderReadFailedText). why holds the drive's reason where
// it knows one.
bool DriveHeaderLines(CInterfaceModbusRtu* drive, int wordOrder, std::vector<std::string>& lines,
                      std::string* why = nullptr);
// What the user is told when the version lines could not be read: the file
// carries version 0, and the drive's reason when it gave one.
std::string HeaderReadFailedText(const std::string& why);
// Header lines 2 to 4 of a file of modified parameters.
std::vector<std::string> ReservedHeaderLines();

// The whole file text (UTF-8, CR LF line ends): line 1 the database name,
// then the three header lines, then one line per record with the record's
// CurValue. Records with the code P0500 (any letter case) are left out
// unless leaveOutUnlock is false.
std::string BuildFileText(const std::string& databaseName, const std::vector<std::string>& headerLines,
                          const std::vector<CDBPARAMETER>& records, bool leaveOutUnlock = true);
// Writes the text as GBK, replacing the file. False when it cannot be written.
bool WriteFileText(const std::string& path, const std::string& utf8Text);

// Files larger than this are no parameter files (a drive has a few thousand
// parameters of a few dozen bytes a line) and are not read.
constexpr long long kMaxFileBytes = 4LL << 20;

enum class ReadError { kNone, kCannotOpen, kTooLarge, kFolder, kNotText, kCutHeader, kDuplicate };

// Reads the parameter lines of a file (lines of any length, ended by CR LF,
// LF or CR; the four header lines are skipped unchecked, empty lines are
// ignored). The code is the text before the first blank, the value the rest
// with leading blanks removed. A last line without its line end is marked
// cut. False when the file cannot be opened (a missing file, a folder), is
// larger than kMaxFileBytes, is no text of the code page (UTF-16), is
// empty or ends inside its four header lines, or gives one code (any letter case) on two
// lines; `why` says which and `text` tells the user, naming the file (and
// both lines of a code given twice).
bool ReadEntries(const std::string& path, std::vector<Entry>& entries, ReadError* why = nullptr,
                 std::string* text = nullptr);

// At most `shown` of the lines, each cut to `width` characters, then "... (n)"
// with the count of all lines when some were left out: a list that fits a
// message box however long the original is.
std::string BoundedList(const std::vector<std::string>& lines, size_t shown = 20, size_t width = 120);

// The first line of a file (the database file name it was saved for),
// without its line end. False when the file cannot be opened.
bool ReadDatabaseLine(const std::string& path, std::string& name);

// "%04d%02d%02d%02d%02d%02d[%s]" of the local time and the database part.
std::string DefaultFileName(const std::tm& local, const std::string& databasePart);
// Database part of the default name: the name without its last four
// characters (recipes, drive saves) or its first eight (modified parameters).
std::string DatabasePartWithoutExtension(const std::string& databaseName);
std::string DatabasePartFirstEight(const std::string& databaseName);

// Folder part of a path, with its trailing separator.
std::string FolderOf(const std::string& path);

// Looks a file's code up in the catalogue: exact first, then upper-cased.
bool FindCatalogueRecord(CParamTarget& sys, const std::string& code, CDBPARAMETER& out);

// ParseValueText, and for a target whose hexadecimal entries are unsigned
// 32-bit patterns, such an entry outside 0 to 0xFFFFFFFF is refused.
bool ParseEntryText(CParamTarget& sys, const CDBPARAMETER& record, const std::string& text, int64_t& raw);

// The test a file's line passes before its value is taken, the same a value
// typed into the editor passes: the code is in the catalogue, the value text
// is a number and the value lies within the parameter's limits (those of
// limiting parameters resolved first). Fills rec and raw; returns an empty
// text when the line passes, else the reason it does not.
std::string CheckEntry(CParamTarget& sys, const Entry& entry, CDBPARAMETER& rec, int64_t& raw);
// "line n: code value (reason)" for a line that was not taken.
std::string RejectedLineText(const Entry& entry, const std::string& reason);

// Result of loading a recipe into the catalogue.
struct LoadResult {
  bool opened = false;
  ReadError error = ReadError::kNone;
  std::string why;  // why the file was not opened, naming it
  int applied = 0;
  // One text per line that was not applied: "line n: code value (reason)".
  std::vector<std::string> rejected;
};

// Loads a file's parameter lines into the catalogue as set values: each
// accepted line sets the record's CurValue, Selected and ValueValid. A line
// is accepted only when its code is in the catalogue, its value text is a
// number and the value lies within the parameter's limits (those of limiting
// parameters resolved first, as the editor shows them) - the same test a
// value typed into the editor passes. Nothing is written to the drive.
LoadResult LoadRecipe(CParamTarget& sys, const std::string& path);

}  // namespace paramfile
