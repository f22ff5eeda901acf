#pragma once
#include <string>

// The version a parameter-database file names: the one rule of both
// programs. A database file is called "<prefix>_<version>.mdb"; the version
// text is what follows the first '_', with a final ".mdb" (any case) taken
// off, and it must be wholly a number for the strict reader. A name whose
// version text only starts with a number ("A_105.2x"), is empty, is no
// number at all ("A", "A_nan", "A_1,5") or lies beyond an int ("A_1e300")
// names no version: such a file is never matched, listed or chosen, and
// never counts as version 0 or as its leading digits.
//
// The programs count the version in tenths alike for a name with one
// decimal ("A_210.5.mdb" is 2105 in both). They part only on other names,
// and each keeps its own count through its Reading.
namespace dbversion {

struct Reading {
  // true: the version text with its point taken out, read as a whole
  // decimal integer ("210.5" 2105, "210" 210, "210.55" 21055; an exponent
  // is no version here). false: the version text read as a decimal number,
  // times ten, cut toward zero ("210.5" 2105, "210" 2100, "210.55" 2105).
  bool pointDropped = false;
  // A name without '_': true reads the whole name (extension off) as the
  // version text; false gives no version.
  bool wholeNameWithoutUnderscore = false;
};

// The serial program's add-device dialog: the point taken out, and only a
// name with '_' names a version.
Reading SerialReading();
// The EtherCAT program's scan: tenths cut toward zero, and a name without
// '_' is its version text whole.
Reading EtherCATReading();

// The file name with a final ".mdb" (any case) taken off; the version's own
// point stays ("A_210.5.MDB" gives "A_210.5").
std::string WithoutExtension(const std::string& fileName);

// The version of the file name in tenths. False (and version unchanged) when
// the name names no version.
bool VersionOf(const std::string& fileName, const Reading& reading, int* version);

}  // namespace dbversion
