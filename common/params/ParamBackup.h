#pragma once
#include <string>
#include <vector>

#include "CDBPARAMETER.h"
#include "ParamTransfer.h"

class CInterfaceModbusRtu;
class CSysParam;
class CThread;

// Backup of every parameter of the drive into a parameter text file, and the
// restore of such a file into the drive. The file is the editor's parameter
// text file; the reads and writes are the editor's list transfers. The drive
// is the drive-access object of the settings object whose catalogue is given.
namespace parambackup {

// Writes the unlock value to the protected-access register (10 tries).
bool Unlock(CInterfaceModbusRtu* drive);

struct BackupResult {
  // The parameters read, in catalogue order, each with its raw value in CurValue.
  std::vector<CDBPARAMETER> values;
  // Codes of the parameters that could not be read.
  std::vector<std::string> failedCodes;
  bool stopped = false;
  bool Complete() const { return failedCodes.empty() && !stopped; }
};

// Reads every parameter of the visible list, factory parameters included
// (the caller has unlocked them), 10 tries each. progress(i, n) after each.
BackupResult ReadAll(CThread* worker, CSysParam& sys, const std::function<void(int, int)>& progress);

// The backup file's text: the database file name, the version lines read
// from the drive, then one line per value (the unlock register left out).
// False when the drive gave no version (why: its reason); the text then
// carries version 0.
bool BackupFileText(CSysParam& sys, const std::vector<CDBPARAMETER>& values, std::string& text,
                    std::string* why = nullptr);

struct RestorePlan {
  bool opened = false;
  std::string why;  // why the file was not opened, naming it
  // The database file name the file was saved for (its first line).
  std::string databaseName;
  // Lines that pass the checks of a typed value, in file order, each record
  // with the value to write in CurValue.
  std::vector<CDBPARAMETER> records;
  // "line n: code value (reason)" for every line that will not be written.
  std::vector<std::string> rejected;
  // Codes of the rejected lines, in file order.
  std::vector<std::string> rejectedCodes;
  // Lines of read-only parameters, left out.
  int readOnly = 0;
};

// Reads a backup file against the catalogue. A line is written only when its
// code is known and its value is a number within the parameter's limits;
// other lines are rejected, and so is a last line without its line end (the
// file may be cut short there). A file with a code on two lines is refused
// whole (see paramfile::ReadEntries). Lines of read-only parameters and of the unlock
// register are left out without a word: a backup holds the first and never
// restores either.
RestorePlan ReadRestoreFile(CSysParam& sys, const std::string& path);

// True when the file was saved for another parameter database than the one
// the drive is connected with (compared without regard to case).
bool IsOtherDatabase(const CSysParam& sys, const RestorePlan& plan);

// Writes the plan's records in the restore's write order (P0512 and P1A00
// first and again in their place, the last DI function assignment of value
// 1 last).
paramtransfer::Result WriteAll(CThread* worker, CSysParam& sys, const std::vector<CDBPARAMETER>& records,
                               const std::function<void(int, int)>& progress);

}  // namespace parambackup
