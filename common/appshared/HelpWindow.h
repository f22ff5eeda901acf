#pragma once
#include <QString>

class QWidget;

// The help window's title: the language text IDS_MainFrm_35 naming the
// running program.
QString HelpWindowTitle();

// A program's help book: one HTML folder per language beside the program,
// each holding index.html.
struct HelpBook {
  QString chinese;  // for 2052 and 1028
  QString english;  // for 1033
};
// The main program's book and the EtherCAT program's.
HelpBook TarnwickHelpBook();
HelpBook QuillfenHelpBook();

// Opens the program's book in the language of the thread's locale. Brings
// an open help window (titled with HelpWindowTitle) to the front, or opens
// one. The window is centred on the caller's window and carries its icon;
// its tool bar leads back to the page before a followed link.
// Returns the new window, or null when one was already open or the pages
// are missing (nothing is shown then).
QWidget* OpenHelpWindow(const QString& programFolder, const HelpBook& book, QWidget* caller);
