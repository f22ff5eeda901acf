#pragma once
#include <QString>
#include <functional>

class QWidget;
class CParamTarget;

// What the parameter windows ask of the rest of the program, each with a
// default: the file choosers, the two factory dialogs (which the
// application installs; without them the factory parameters are skipped and
// level 2 is not reached), and whether the drive reports factory permission.
struct ParamWindowServices {
  // Open and save dialogs: the chosen full path, or an empty text on cancel.
  std::function<QString(QWidget* owner, const QString& folder, const QString& defaultExt, const QString& filter)>
      openFile;
  std::function<QString(QWidget* owner, const QString& folder, const QString& defaultName, const QString& defaultExt,
                        const QString& filter)>
      saveFile;
  // The factory password dialog before factory parameters are read or
  // written; true when it ended with OK.
  std::function<bool(QWidget* owner)> factoryPassword;
  // The factory permission dialog before access level 2; true on OK.
  std::function<bool(QWidget* owner)> factoryPermission;
  // True when the drive reports factory permission (register 0x0500 reads 1).
  std::function<bool(CParamTarget& sys)> factoryPermissionReported;

  // The services in use; the defaults are QFileDialog, "cancel" for the
  // factory dialogs and one read of register 0x0500.
  static ParamWindowServices& Instance();
  // Back to the defaults.
  static void Reset();
};
