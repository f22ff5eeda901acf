// What the oscilloscope's windows are given by the program that opens them:
// the drive access, the channel catalogue, the DI/DO definitions with the
// way their function texts are read, and where the settings live. Tarnwick
// builds it over its serial link; another program may build it over
// another drive access.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"
#include "COscChanel.h"
#include "IOConfigParam.h"
#include "ScopeDrive.h"

struct ScopeWindowContext {
  ScopeDrive drive;
  // Keeps the drive's stream port alive while any copy of the context lives.
  std::shared_ptr<IScopeStreamPort> streamOwner;
  std::vector<COscChanel> catalogue;
  std::vector<IOConfigParam> diDefs, doDefs;
  // Function text of a DI definition, re-read from the drive; called on a worker.
  std::function<std::string(const IOConfigParam&)> diFunctionText = [](const IOConfigParam&) { return std::string(); };
  // Value of a DO definition's function parameter and its option text;
  // false when it could not be read. Called on a worker.
  std::function<bool(const IOConfigParam&, int& value, std::string& text)> doFunction =
      [](const IOConfigParam&, int&, std::string&) { return false; };
  // The parameter catalogue's record of a code (option lists, defaults);
  // false when the catalogue has no such parameter.
  std::function<bool(const std::string& code, CDBPARAMETER& record)> findParameter =
      [](const std::string&, CDBPARAMETER&) { return false; };
  // Folder that holds config/scope.ini, config/ChBit*.txt and WaveFiles/ (with a trailing '/').
  std::string programFolder;
  int locale = 2052;
};
