#pragma once
#include <QString>
#include <functional>

class QWidget;

// What the FRF window asks of the program that hosts it: message boxes and
// the open and save file choosers. The defaults are QMessageBox and
// QFileDialog; the host (or a test) installs its own.
struct FrfServices {
  enum Buttons { kOk = 0, kYesNo = 4 };
  enum Answer { kIdOk = 1, kIdYes = 6, kIdNo = 7 };

  // Shows text with caption; returns the button chosen.
  std::function<int(QWidget* owner, const QString& text, const QString& caption, int buttons)> prompt;
  // The chosen full path, or an empty text on cancel.
  std::function<QString(QWidget* owner, const QString& defaultExt, const QString& filter)> openFile;
  std::function<QString(QWidget* owner, const QString& defaultExt, const QString& filter)> saveFile;

  // A filter of the form "Name(*.a)|*.a|...||" as Qt's choosers take it.
  static QString ChooserFilter(const QString& filter);

  static FrfServices& Instance();
  static void Reset();
};
