#pragma once
#include <QString>

class QWidget;

// The help window's title: the language text IDS_MainFrm_35 naming the
// running program.
QString HelpWindowTitle();

// The help pages: one HTML folder per language beside the program
// ("Tessaline" for 2052 and 1028, "Tessaline(En)" for 1033). Brings an open
// help window (titled with HelpWindowTitle) to the front, or opens one.
// The window is centred on the caller's window and carries its icon; its
// tool bar leads back to the page before a followed link.
// Returns the new window, or null when one was already open or the pages
// are missing (nothing is shown then).
QWidget* OpenHelpWindow(const QString& programFolder, QWidget* caller);
