#include "CProgressCustomDlgStore.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "CInterfaceModbusRtu.h"
#include "DataPrompts.h"

namespace {

constexpr uint16_t kStoreRegister = 0x2006;
constexpr uint16_t kRestartRegister = 0x2004;
constexpr int kStoreLimitMs = 10000;
constexpr const char* kStoreUnfinishedText =
    "电机参数可能未写入EEPROM：设备未在规定时间内完成存储，或通信中断。请检查连接后重新写入，此前请勿断电。";

struct StoreRun {
  QPointer<QWidget> owner;
  CInterfaceModbusRtu* drive = nullptr;
  QueueRun run;
  std::function<void(bool)> end;
  bool askRestart = true;
  MotorStoreForm form;
};

void Finish(const std::shared_ptr<StoreRun>& s, bool stored) {
  if (s->end) s->end(stored);
}

void AskRestart(const std::shared_ptr<StoreRun>& s) {
  if (!s->askRestart ||
      dataprompt::Show(nullptr, "电机参数写入成功，重新上电后生效，点击“是”重新上电，否则点击“否”", dataprompt::kYesNo) !=
          dataprompt::kIdYes) {
    Finish(s, true);
    return;
  }
  CInterfaceModbusRtu* drive = s->drive;
  s->run([drive](const CDriveCommands::Context&) { drive->WriteRegister16(kRestartRegister, 1, 10); },
         [s] { Finish(s, true); });
}

void Poll(const std::shared_ptr<StoreRun>& s) {
  // The drive's own failure is told by the wait. A wait that ran out of time
  // or lost the drive is told too: the parameters may not be in the drive's
  // memory, and a restart would lose them. Closed by the user, nothing more
  // happens. None of these asks for the restart.
  PollRegisterFollowing(s->owner.data(), s->drive, s->run, QStringLiteral("电机参数下载中..."), kStoreRegister, 0,
                        s->form.failedValue, kStoreLimitMs,
                        [s](int code) {
                          if (code == 1) {
                            AskRestart(s);
                            return;
                          }
                          if (code == 0) dataprompt::Show(nullptr, kStoreUnfinishedText);
                          Finish(s, false);
                        },
                        s->form.closable);
}

}  // namespace

void StoreMotorParameters(QWidget* owner, CInterfaceModbusRtu* drive, const QueueRun& run,
                          std::function<void(bool stored)> end, bool askRestart, MotorStoreForm form) {
  auto s = std::make_shared<StoreRun>();
  s->owner = owner;
  s->drive = drive;
  s->run = run;
  s->end = std::move(end);
  s->askRestart = askRestart;
  s->form = form;
  auto written = std::make_shared<bool>(false);
  auto why = std::make_shared<std::string>();
  run([drive, written, why](const CDriveCommands::Context&) {
        *written = drive != nullptr && drive->WriteRegister16(kStoreRegister, 1, 10);
        // The reason belongs to this thread's last failed operation.
        if (!*written && drive != nullptr) *why = drive->GetLastErrorText();
      },
      [s, written, why] {
        if (!*written) {
          std::string text = "操作失败，可能原因：需停机状态设定；设备通信失败。";
          if (!why->empty()) text += "\n" + *why;
          dataprompt::Show(nullptr, text);
          Finish(s, false);
          return;
        }
        Poll(s);
      });
}
