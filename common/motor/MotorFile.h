// Motor files (.motor for rotary motors, .lmotor for direct drives), one
// format for both programs: one line per row, the code, the value text
// right-aligned to 20 characters, CR LF.
#pragma once
#include <optional>

#include <string>
#include <vector>

#include "MotorParamRow.h"

struct MotorLink;
class CDBPARAMETER;

// How a file read changes a list.
enum class MotorFileApply {
  kUpdateAnyCaseAndCheck,  // rows whose code matches ignoring case take the value and are checked
  kReplaceRows,            // the file's known codes (exact) become the rows, unchecked
  kUpdateExact,            // the row with exactly that code takes the value; checks stay
};
namespace motor {

// Longest code and value tokens a motor file holds.
constexpr size_t kMaxCodeToken = 11;
constexpr size_t kMaxValueToken = 19;

// The value text of a raw value: "0x%X" for a hexadecimal parameter, else
// the value with exactly the parameter's decimals.
std::string MotorValueText(const CDBPARAMETER& record, int64_t raw);
// One line, CR LF included. A value text of 20 characters or more still
// gets one blank after the code: glued to it, the code and the value would
// read as one token and every later pair of the file would be shifted.
std::string MotorFileLine(const std::string& code, const std::string& valueText);
// Every row the catalogue knows, checked or not, in row order.
std::string FormatMotorFile(const MotorLink& link, const MotorParamRows& rows);

struct MotorFilePair {
  std::string code, value;
};
struct MotorFileContent {
  std::vector<MotorFilePair> pairs;
  // Pairs left out because a token was longer than its field (the code
  // token's text, cut to 40 characters, for the report).
  std::vector<std::string> overlong;
  // A last code without a value (cut to 40 characters), else empty.
  std::string withoutValue;
  // Why the whole file is refused, naming it (empty: the pairs are taken): a
  // last line without its line end (the file may be cut short there), or
  // one code (any letter case) given twice, both lines named.
  std::string refused;
};
// The text as whitespace-separated (code, value) token pairs. A trailing
// code without a value makes no pair; it is kept in withoutValue. A refused
// text gives no pairs (see refused); name is the file's, for the message.
MotorFileContent ParseMotorFile(const std::string& text, const std::string& name = std::string());
// A value token as the record's raw value: for a hexadecimal parameter the
// 64-bit integer it gives in decimal or, with "0x", in hexadecimal, taken
// unscaled; else a decimal number scaled by the decimals. A token that is
// not wholly such a number gives nothing.
std::optional<int64_t> MotorTokenToRaw(const CDBPARAMETER& record, const std::string& token);

// Applies the pairs to rows; returns the number of rows changed or added. A
// pair whose value is not a number leaves its row as it was; its code goes
// to notNumbers when given. A pair whose code matches no row (the catalogue
// exactly for kReplaceRows) changes nothing; its code goes to unknownCodes.
int ApplyMotorFile(const MotorLink& link, const MotorFileContent& content, MotorFileApply how, MotorParamRows& rows,
                   std::vector<std::string>* notNumbers = nullptr, std::vector<std::string>* unknownCodes = nullptr);

// Whole-file helpers: a save goes to a temporary file beside the target
// and replaces it only when completely written.
bool SaveTextFile(const std::string& path, const std::string& text);
// A folder, a missing file, one above limit and one of another encoding
// (UTF-16) give false, with why naming the file and saying which.
bool LoadTextFile(const std::string& path, std::string& text, size_t limit = 1 << 20, std::string* why = nullptr);

}  // namespace motor
