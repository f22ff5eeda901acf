#include "EcatPrompt.h"

#include <cstdio>

namespace ecat {

namespace {
EcatPrompt& Storage() {
  static EcatPrompt p;
  return p;
}
}  // namespace

EcatPrompt& Prompt() { return Storage(); }
void SetPrompt(EcatPrompt prompt) { Storage() = std::move(prompt); }

void ShowMessage(const std::string& text) {
  if (Storage().message)
    Storage().message(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool AskYesNo(const std::string& text) {
  if (Storage().askYesNo) return Storage().askYesNo(text);
  std::fprintf(stderr, "%s (No)\n", text.c_str());
  return false;
}

}  // namespace ecat
