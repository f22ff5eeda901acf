#pragma once
#include <QString>
#include <deque>
#include <vector>

#include "CFileChooser.h"

// A file chooser for tests: answers each request with the next scripted
// path (cancel, an empty text, when the script is empty) and records what
// was asked. Installs itself while it lives.
class CScriptedFileChooser : public CFileChooser {
 public:
  enum Kind { kOpen, kOpenMany, kSave };
  struct Asked {
    Kind kind;
    QString title, folder, defaultName, filter;
  };

  CScriptedFileChooser();
  ~CScriptedFileChooser() override;
  QString Open(QWidget* owner, const QString& title, const QString& folder, const QString& filter) override;
  QStringList OpenMany(QWidget* owner, const QString& title, const QString& folder, const QString& filter) override;
  QString Save(QWidget* owner, const QString& title, const QString& folder, const QString& defaultName,
               const QString& defaultSuffix, const QString& filter) override;

  std::deque<QString> answers;
  std::vector<Asked> asked;

 private:
  QString Next();
};
