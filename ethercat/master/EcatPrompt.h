#pragma once
#include <cstdint>
#include <functional>
#include <string>

// How the EtherCAT core talks to the user without knowing about windows:
// the program installs its own handlers; the defaults below answer without
// a desk (messages are written to the log, questions are answered No, and
// the register-polling progress wait polls the drive without a window).
namespace ecat {

struct EcatPrompt {
  // A message box with OK.
  std::function<void(const std::string& text)> message;
  // A Yes/No question; true for Yes.
  std::function<bool(const std::string& text)> askYesNo;
  // The register-polling progress dialog: polls the register every 100 ms
  // until it reads 0 or limitMs passed; true when it ended with OK. Null
  // uses the headless poll.
  std::function<bool(const std::string& text, uint16_t reg, int limitMs)> pollRegister;
  // Opens the pole-identification screen of the main frame.
  std::function<void()> openPoleIdentification;
};

EcatPrompt& Prompt();
void SetPrompt(EcatPrompt prompt);

void ShowMessage(const std::string& text);
bool AskYesNo(const std::string& text);

}  // namespace ecat
