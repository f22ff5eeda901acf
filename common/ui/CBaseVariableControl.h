#pragma once
#include <QDialog>
#include <QPoint>
#include <QString>
#include <memory>
#include <string>

#include "CDBPARAMETER.h"
#include "DriveStep.h"

class QPushButton;

// A small child dialog bound to one drive parameter: caption, input and a
// help button. Cards place it, then read, write and reset it.
//
// A window whose drive work runs on its queue uses the halves of a transfer:
// on the window's thread TakeWrite takes the shown value and ReadStep makes
// the read; the steps they give run on the queue; ApplyRead then shows what
// was read, back on the window's thread. No drive work runs on the window's
// thread.
class CBaseVariableControl : public QDialog {
  Q_OBJECT
 public:
  explicit CBaseVariableControl(QWidget* parent = nullptr);

  // Copies the catalogue's record of code; an unknown code changes nothing.
  virtual void BindParameter(const std::string& code);
  // Creates the control on parent at position (client coordinates).
  virtual void CreateAt(const QPoint* position, QWidget* parent) {}
  virtual double GetValue() = 0;
  virtual void SetValue(double value) = 0;
  virtual void RefreshFromRecord() = 0;

  // What a read brought: the parameter's shown text (numeric control) or
  // its raw value (option control); nothing when the read failed.
  struct Reading {
    bool read = false;
    std::string text;
    int64_t raw = 0;
  };
  // The shown value as its write: false when it cannot be taken (a text
  // that is not wholly one number of the parameter's kind, a value outside
  // its limits, no selection), with the control's text or none, and
  // nothing is to be sent; an empty step when nothing is to be written (a
  // read-only parameter).
  virtual bool TakeWrite(DriveStep* step, QString* error) = 0;
  // The read of the parameter into reading.
  virtual DriveStep ReadStep(std::shared_ptr<Reading> reading) const = 0;
  // Shows what reading holds; nothing when it holds nothing.
  virtual void ApplyRead(const Reading& reading) = 0;
  virtual void EnableInput(bool enable) {}

  const std::string& Code() const { return m_code; }
  const CDBPARAMETER& Record() const { return m_record; }
  QPushButton* HelpButton() const { return m_help; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Shows the help page of the bound parameter.
  void OnHelp();
  QPushButton* CreateHelpButton(const QRect& geometry);
  static QString WriteFailedText(const std::string& name);
  static QString ReadFailedText(const std::string& name);

  std::string m_code;
  CDBPARAMETER m_record;
  QPushButton* m_help = nullptr;
};
