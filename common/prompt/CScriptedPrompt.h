#pragma once
#include <QString>
#include <deque>
#include <vector>

#include "CPrompt.h"

// A prompt for tests: answers from a script (OK, or Yes for Yes/No
// questions, when the script is empty) and records every text shown.
// Installs itself while it lives.
class CScriptedPrompt : public CPrompt {
 public:
  struct Shown {
    QString text;
    QString caption;
    int buttons = 0;
    int icon = 0;
  };

  CScriptedPrompt();
  ~CScriptedPrompt() override;
  int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override;

  std::deque<int> answers;
  std::vector<Shown> shown;
};
