#pragma once
#include <chrono>
#include <vector>

#include "CScriptedPrompt.h"

// The prompt of the test, noting when each text was shown.
struct TimedPrompt : CScriptedPrompt {
  std::vector<std::chrono::steady_clock::time_point> at;
  int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override {
    at.push_back(std::chrono::steady_clock::now());
    return CScriptedPrompt::Show(owner, text, caption, buttons, icon);
  }
};
