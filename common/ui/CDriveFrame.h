#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "CDriveWindow.h"

class CInterfaceModbusRtu;

// A program's main frame as a drive window, for both programs: the frame's
// own drive work runs on its command queue, and a command whose work is
// queued or running is marked queued, shown disabled by its frame, until its
// completion. The drive control commands both frames give alike live here:
// the soft reset, the fault reset and the factory restore. Each is refused
// while disconnected or while the servo reads enabled (a status word that
// cannot be read refuses nothing: the drive's own answer decides); its
// messages are shown on the frame's thread after its work.
class CDriveFrame : public CDriveWindow {
 public:
  using CDriveWindow::CDriveWindow;

  // A command's drive work is queued or running (its command disabled).
  bool CommandQueued(int id) const { return m_queuedCommands.count(id) != 0; }

 protected:
  // The drive the control commands go to, taken when the command is given
  // and held by its work until it has ended.
  virtual std::shared_ptr<CInterfaceModbusRtu> CommandDrive() = 0;
  virtual bool CommandsConnected() const = 0;
  // A command was marked queued or its mark taken off: the frame shows its
  // commands' states again.
  virtual void CommandStatesChanged() = 0;

  // Marks the command queued (disabled) until EndCommand.
  void BeginCommand(int id);
  void EndCommand(int id);
  // The frame's message boxes (no icon).
  int Message(const QString& text, int buttons = 0);

  // 0x2004 := 1, its outcome said either way.
  void SoftReset(int id);
  // 0x2003 := 1, only a failure said.
  void FaultReset(int id);
  // Asked first, then 0x0501 := 1.
  void FactoryRestore(int id);

 private:
  using Drive = std::shared_ptr<CInterfaceModbusRtu>;
  // On the queue: then(drive) when the servo does not read enabled, else
  // its refusal shown and the command's mark taken off.
  void ServoAllowsCommand(int id, const char* enabledRefusal, std::function<void(Drive)> then);
  // reg := 1 on the queue after the servo check; shown gets whether it was
  // written.
  void WriteAfterServoCheck(int id, uint16_t reg, const char* enabledRefusal, std::function<void(bool written)> shown);

  std::set<int> m_queuedCommands;  // the frame's thread only
};
