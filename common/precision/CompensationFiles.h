// Compensation files (.cps, written and read) and the laser
// interferometer's exports (.rtl, .rta, .rty, read). Every reader works on
// bounded input: a file that is too large, holds an over-long line, more
// points than the drive's table, a number that is not finite or an index
// beyond 32 bits is refused as a whole with a text saying why, and the
// table is left empty. No value is taken from a last line without its line
// end (the file may be cut short there). A .cps file is its head line and
// then, to the end, rows of exactly two numbers separated by spaces; a
// blank, short or long row is refused with its line. The laser exports keep
// their own rules: a short line ends a section.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "CompensationTable.h"

namespace precision {

constexpr size_t kMaxFileBytes = 4u << 20;
constexpr size_t kMaxLineBytes = 4096;

struct FileResult {
  bool ok = true;
  std::string error;  // why the file was refused (empty when ok)
  explicit operator bool() const { return ok; }
};

// Readers on the file's text; they append to the table the caller emptied.
FileResult ReadCpsText(std::string_view text, CompensationTable& table);
// bidirectional (ball screw): the targets again from the last to the first.
FileResult ReadRtlText(std::string_view text, CompensationTable& table, bool bidirectional);
FileResult ReadRtyText(std::string_view text, CompensationTable& table);

// Which laser exports a program offers: the main program reads .rta and .rty
// on its direct-drive pages too, the EtherCAT program only .rtl.
struct ImportFormats {
  bool rtaAndRty = true;
};

// Empties the table and reads the file by its extension (no regard to case):
// .rtl (and on the direct drives .rta, .rty when offered) a laser export,
// anything else a compensation file. One larger than maxBytes is refused as
// a whole; a file that cannot be opened, a folder, a file of another
// encoding (UTF-16), or one that gives no rows, is refused with a text
// saying why nothing was read. A ball-screw compensation file must hold an
// even number of rows whose second half (the reverse run) has the
// positions of the first from the highest down.
FileResult ImportCompensationFile(const std::string& path, CompensationTable& table, AxisKind kind,
                                  ImportFormats formats = {}, size_t maxBytes = kMaxFileBytes);

// The .cps text: "Run Target Data", then "%f %f" per row, CR LF line ends.
std::string CpsText(const CompensationTable& table);
// Writes it through a temporary beside the file, so a failed write leaves
// the former file whole. False when the file cannot be written.
bool WriteCpsFile(const std::string& path, const CompensationTable& table);

// File name proposed by the save dialog: local time as YYYYMMDDhhmmss.
std::string ProposedCpsName(std::time_t when);
// Filter texts of the open dialog, as "description (patterns)".
std::string OpenFileFilter(AxisKind kind, ImportFormats formats = {});

}  // namespace precision
