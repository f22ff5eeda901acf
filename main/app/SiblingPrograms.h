#pragma once
#include <QString>

class QWidget;

// The programs started beside the main program: each is brought to the
// front when a copy already runs (through its single-instance socket, named
// after its window title), else started as a process of its own.
namespace sibling {

enum class Result { Activated, Started, Missing, Failed };

// Full path of a sibling below the program folder ("Upgrade/Morrowgate").
QString ProgramPath(const QString& relative);
bool ActivateRunning(const QString& title);
// Starts the program with the program's folder as working folder.
Result Start(const QString& path);

// A configurable system-tool command line ("" when none is set).
Result StartCommand(const QString& commandLine);

// The first of the command lines separated by '|' whose program exists (an
// executable path, or a name found on the search path); "" when none does.
QString FirstInstalledCommand(const QString& alternatives);

}  // namespace sibling
