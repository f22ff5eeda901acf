// What the motor windows are given by the program that opens them: the
// drive link, the form of the dialog and the program's own steps (the
// motor-parameter store, the language texts, the file folder).
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "CProgressCustomDlgStore.h"
#include "MotorLink.h"
#include "MotorParamList.h"
#include "MotorParamTransfer.h"

class QWidget;

// Which wizard pages a program shows for a direct drive.
enum class MotorWizardForm {
  kTarnwick,  // the P0100 feedback pages; linear or rotary page sets
  kQuillfen,  // the linear pages of the EtherCAT program (P0121 feedback, encoder panel)
};

struct MotorWindowContext {
  MotorLink link;
  MotorDialogForm form;
  MotorWizardForm wizardForm = MotorWizardForm::kTarnwick;
  // The add-device dialog's motor-kind choice.
  bool directDriveLinear = false;
  bool directDriveRotary = false;
  // Folder of the motor file dialogs (MotorParameter beside the program).
  std::string folder;
  // End of a rotary download: 0x2006 := 1 and the store's progress window
  // with the restart question (both programs use the one store, each with its
  // own drive access and form). The drive work goes through run (the owner's
  // command queue); end runs on the owner's thread when the store is over.
  std::function<void(QWidget* owner, const QueueRun& run, std::function<void()> end)> storeMotorParameters;
  // Runs the motor setup wizard modally; true with its values on OK. The
  // linear dialog's default runs CMotorSetupWizardDialog.
  std::function<bool(QWidget* owner, ParameterValueMap& values)> runWizard;
  // Language text of a key ("Not found" when missing).
  std::function<std::string(const std::string&)> lang;
};

// The file choosers of the motor windows (QFileDialog unless a test
// installs its own); an empty text is a cancel.
struct MotorFileChooser {
  std::function<QString(QWidget* owner, const QString& title, const QString& folder, const QString& filter)> open;
  std::function<QString(QWidget* owner, const QString& title, const QString& folder, const QString& name,
                        const QString& defaultExt, const QString& filter)>
      save;
  static MotorFileChooser& Instance();
};

namespace motorqt {

// A framework filter ("Text(*.a)|*.a|All Files(*.*)|*.*||") as a Qt one.
QString QtFilter(const std::string& frameworkFilter);
// Message box of a motor window (the program's prompt service).
int Show(QWidget* owner, const std::string& text, const std::string& caption = std::string(), int buttons = 0,
         int icon = 0);
bool Ask(QWidget* owner, const std::string& text);

}  // namespace motorqt
