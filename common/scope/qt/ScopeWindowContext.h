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
#include "ScopeWaveFile.h"

class CNewScopeView;
class CVScope;
class IScopeControls;

// One button of the view's toolbar (id 0: a separator).
struct ScopeToolButton {
  int id = 0;
  std::string statusTip, toolTip, text;
  bool checkable = false;
};

// What a program makes different in the one oscilloscope view.
struct ScopeViewForm {
  // The program's name in the file dialogs' filters.
  std::string programName = "Tarnwick";
  // The panel of the view's controls; unset: the main program's settings card.
  std::function<IScopeControls*(CNewScopeView& view, CVScope* plot, int points)> makeControls;
  // The toolbar's buttons in order; empty: the main program's.
  std::vector<ScopeToolButton> toolbar;
  // The time-per-division list sits on the toolbar (else the panel holds it).
  bool timeAxisOnToolbar = true;
  // A failed upload shows its message and the view stays in the capture
  // until the user stops it (else the capture ends quietly).
  bool uploadFailureMessages = false;
  // The modes below 10 fill one page of sample memory (else both pages are read).
  bool uploadPagesByMode = false;
  // A capture in mode 3 shows four times, in mode 4 twice the samples a
  // channel of the other modes (else every mode shows as many).
  bool samplesByMode = false;
  // The resonance analysis colours its curves by position from this table
  // (empty: by the channels' colours).
  std::vector<uint32_t> fftColours;
  // A continuous run's interval is raised to at least this.
  int streamMinInterval = 0;
  // The version of the wave files saved, and whether files of another
  // version open.
  ScopeFileForm waveFile;
};

struct ScopeWindowContext {
  ScopeDrive drive;
  // Keeps the drive's stream port alive while any copy of the context lives.
  std::shared_ptr<IScopeStreamPort> streamOwner;
  // Keeps the drive access alive likewise.
  std::shared_ptr<void> driveOwner;
  std::vector<COscChanel> catalogue;
  std::vector<IOConfigParam> diDefs, doDefs;
  // Function text of a DI definition, re-read from the drive; called on a worker.
  std::function<std::string(const IOConfigParam&)> diFunctionText = [](const IOConfigParam&) { return std::string(); };
  // Value of a DO definition's function parameter and its option text;
  // false when it could not be read. Called on a worker.
  std::function<bool(const IOConfigParam&, int& value, std::string& text)> doFunction =
      [](const IOConfigParam&, int&, std::string&) { return false; };
  // Line colours of the DI and DO selection rows (0x00BBGGRR, row order);
  // empty: the main program's.
  std::vector<uint32_t> diRowColours, doRowColours;
  // The parameter catalogue's record of a code (option lists, defaults);
  // false when the catalogue has no such parameter.
  std::function<bool(const std::string& code, CDBPARAMETER& record)> findParameter =
      [](const std::string&, CDBPARAMETER&) { return false; };
  // Folder that holds config/scope.ini, config/ChBit*.txt and WaveFiles/ (with a trailing '/').
  std::string programFolder;
  int locale = 2052;
  ScopeViewForm form;
};
