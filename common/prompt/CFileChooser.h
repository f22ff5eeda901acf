#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// The one place through which windows ask the user for files. The default
// shows Qt's QFileDialog in the language the program runs in; tests
// install a scripted one. Filters take Qt's form
// ("Name (*.a);;All Files (*)"); each call returns the chosen full path, or
// an empty text on cancel.
class CFileChooser {
 public:
  virtual ~CFileChooser() = default;

  // An existing file to read.
  virtual QString Open(QWidget* owner, const QString& title, const QString& folder, const QString& filter);
  // Several existing files to read (none on cancel).
  virtual QStringList OpenMany(QWidget* owner, const QString& title, const QString& folder, const QString& filter);
  // A file to write. defaultSuffix is added to a name typed without one;
  // the question whether to replace an existing file is the caller's.
  virtual QString Save(QWidget* owner, const QString& title, const QString& folder, const QString& defaultName,
                       const QString& defaultSuffix, const QString& filter);

  // The service in use (the QFileDialog one unless another was installed).
  static CFileChooser* Instance();
  // Installs a service (not owned); null restores the default.
  static void SetInstance(CFileChooser* chooser);
};
