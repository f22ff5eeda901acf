#include "RegisterPollProgress.h"

#include <QPointer>
#include <QProgressBar>
#include <QWidget>
#include <atomic>
#include <memory>

#include "CProgressCustomDlg.h"
#include "DataPrompts.h"
#include "DriveServices.h"

void PollRegisterFollowing(QWidget* owner, CInterfaceModbusRtu* drive, const QueueRun& run, const QString& text,
                           uint16_t reg, int doneValue, int failedValue, int limitMs,
                           std::function<void(int code)> end, bool closable) {
  QPointer<QWidget> window(owner);
  auto* progress = new CProgressCustomDlg(owner);
  progress->setAttribute(Qt::WA_DeleteOnClose);
  progress->m_strText = text;
  progress->m_bClosable = closable;
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  progress->m_onClosed = [cancelled] { *cancelled = true; };
  progress->ShowFollowing();
  QPointer<CProgressCustomDlg> bar(progress);
  // 0 until the poll reports its end: a poll cut short reports nothing.
  auto code = std::make_shared<int>(0);
  run(
      [drive, reg, doneValue, failedValue, limitMs, code, bar, cancelled](const CDriveCommands::Context& ctx) {
        PollRegisterRoutine(
            ctx.Thread(), drive, reg, doneValue, failedValue, limitMs,
            [&](int c, int percent) {
              if (c == 2) {
                ctx.Report([bar, percent] {
                  if (bar) bar->ProgressBar()->setValue(percent);
                });
                return;
              }
              *code = c;
            },
            cancelled.get());
      },
      [window, bar, code, cancelled, end = std::move(end)] {
        if (*code == 0 && cancelled->load()) *code = kPollClosed;
        if (bar) {
          if (*code == 1) bar->ProgressBar()->setValue(100);
          bar->hide();
          bar->deleteLater();
        }
        const bool owned = !window.isNull();
        if (*code == -1) dataprompt::Show(window.data(), "操作失败", dataprompt::kOk);
        // The box has a loop of its own: an owner closed meanwhile gets no end.
        if (end && (window || !owned)) end(*code);
      });
}
