#include "CScriptedPrompt.h"

CScriptedPrompt::CScriptedPrompt() { CPrompt::SetInstance(this); }
CScriptedPrompt::~CScriptedPrompt() {
  if (CPrompt::Instance() == this) CPrompt::SetInstance(nullptr);
}

int CScriptedPrompt::Show(QWidget*, const QString& text, const QString& caption, int buttons, int icon) {
  shown.push_back({text, caption, buttons, icon});
  if (!answers.empty()) {
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  return buttons == kYesNo ? kIdYes : kIdOk;
}
