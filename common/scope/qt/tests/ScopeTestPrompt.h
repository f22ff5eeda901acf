// The prompt of the oscilloscope windows' tests: answers OK, or Yes to a
// question, unless its script says otherwise, and hands every text shown to
// the test (into its list, or to a function). Installs itself while it lives.
#pragma once

#include <QStringList>
#include <functional>

#include "CScriptedPrompt.h"

class ScopeTestPrompt : public CScriptedPrompt {
 public:
  explicit ScopeTestPrompt(QStringList& into) : m_onShow([&into](const QString& text) { into << text; }) {}
  explicit ScopeTestPrompt(std::function<void(const QString&)> onShow) : m_onShow(std::move(onShow)) {}
  int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override {
    if (m_onShow) m_onShow(text);
    return CScriptedPrompt::Show(owner, text, caption, buttons, icon);
  }
  std::function<void(const QString&)> m_onShow;
};
