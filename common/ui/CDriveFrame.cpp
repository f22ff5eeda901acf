#include "CDriveFrame.h"

#include "CInterfaceModbusRtu.h"
#include "CPrompt.h"
#include "DriveServices.h"

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

void CDriveFrame::BeginCommand(int id) {
  m_queuedCommands.insert(id);
  CommandStatesChanged();
}

void CDriveFrame::EndCommand(int id) {
  m_queuedCommands.erase(id);
  CommandStatesChanged();
}

int CDriveFrame::Message(const QString& text, int buttons) {
  return CPrompt::Instance()->Show(Window(), text, QString(), buttons, CPrompt::kNoIcon);
}

void CDriveFrame::ServoAllowsCommand(int id, const char* enabledRefusal, std::function<void(Drive)> then) {
  Drive drive = CommandDrive();
  auto enabled = std::make_shared<bool>(false);
  BeginCommand(id);
  RunDrive([drive, enabled] { *enabled = GetDriveState(drive.get(), 10) == kDriveEnabled; },
           [this, id, enabledRefusal, enabled, drive, then = std::move(then)] {
             if (*enabled) {
               EndCommand(id);
               Message(U(enabledRefusal));
               return;
             }
             then(drive);
           });
}

void CDriveFrame::WriteAfterServoCheck(int id, uint16_t reg, const char* enabledRefusal,
                                       std::function<void(bool written)> shown) {
  if (!CommandsConnected()) {
    Message(U("设备通信已断开"));
    return;
  }
  ServoAllowsCommand(id, enabledRefusal, [this, id, reg, shown = std::move(shown)](Drive drive) {
    auto written = std::make_shared<bool>(false);
    RunDrive([drive, reg, written] { *written = drive && drive->WriteRegister16(reg, 1, 10) != 0; },
             [this, id, written, shown] {
               EndCommand(id);
               shown(*written);
             });
  });
}

void CDriveFrame::SoftReset(int id) {
  WriteAfterServoCheck(id, 0x2004, "伺服使能状态，无法进行软件复位！", [this](bool written) {
    if (written)
      Message(U("设备软件复位已经触发！\n注：如设备存在过热类故障，复位动作会有延时（约10s），请耐心等待。"));
    else
      Message(U("无法进行复位操作,可能原因：伺服处于使能状态或者正在进行恢复出厂操作。"));
  });
}

void CDriveFrame::FaultReset(int id) {
  WriteAfterServoCheck(id, 0x2003, "伺服使能状态，无法进行故障复位！", [this](bool written) {
    if (!written) Message(U("无法进行故障复位,可能原因：伺服处于使能状态或者正在进行恢复出厂操作。"));
  });
}

void CDriveFrame::FactoryRestore(int id) {
  ServoAllowsCommand(id, "伺服使能状态，无法进行恢复出厂设置！", [this, id](Drive drive) {
    if (Message(U("确认将驱动器所有参数恢复至出厂？"), CPrompt::kYesNo) != CPrompt::kIdYes) {
      EndCommand(id);
      return;
    }
    RunDrive([drive] {
      if (drive) drive->WriteRegister16(0x0501, 1, 10);
    }, [this, id] { EndCommand(id); });
  });
}
