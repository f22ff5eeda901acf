#pragma once
#include <QString>

class QWidget;

// The help pages: one HTML folder per language beside the program
// ("Tessaline" for 2052 and 1028, "Tessaline(En)" for 1033). Brings an open
// help window (titled with the language text IDS_MainFrm_35) to the front,
// or opens one. Returns the new window, or null when one was already open
// or the pages are missing (nothing is shown then).
QWidget* OpenHelpWindow(const QString& programFolder, const QWidget* caller);
