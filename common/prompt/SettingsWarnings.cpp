#include "SettingsWarnings.h"

#include "CPrompt.h"

QString SettingsWarningsText(const std::vector<std::string>& warnings) {
  QString text = QString::fromUtf8("读取设置文件时发现以下问题：");
  for (const std::string& w : warnings) text += "\n\n" + QString::fromStdString(w);
  return text;
}

void ShowSettingsWarnings(QWidget* owner, const std::vector<std::string>& warnings) {
  if (warnings.empty()) return;
  CPrompt::Instance()->Show(owner, SettingsWarningsText(warnings), QString::fromUtf8("设置文件"), CPrompt::kOk,
                            CPrompt::kWarning);
}
