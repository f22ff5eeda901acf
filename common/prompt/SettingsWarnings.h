// What the reading of the settings files refused (a value of config.ini
// that is no number of its range, a config.ini that is no text file of its
// kind), told once at start-up in one box, before the program connects.
#pragma once

#include <string>
#include <vector>

#include <QString>

class QWidget;

// The box's text: every message, each in its own paragraph.
QString SettingsWarningsText(const std::vector<std::string>& warnings);
// Shows the messages through the prompt service; nothing when there are
// none.
void ShowSettingsWarnings(QWidget* owner, const std::vector<std::string>& warnings);
