#include "CPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "DataPrompts.h"
#include "EmergencyStopReach.h"
#include "MessageBoxTitle.h"

namespace {
CPrompt g_defaultPrompt;
CPrompt* g_prompt = nullptr;
}  // namespace

int CPrompt::Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) {
  QMessageBox box(owner);
  box.setText(text);
  // A box without a caption of its own carries the program's name, as the
  // system's message boxes do.
  const QString title = caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
  box.setWindowTitle(title);
  switch (icon) {
    case kError: box.setIcon(QMessageBox::Critical); break;
    case kQuestion: box.setIcon(QMessageBox::Question); break;
    case kWarning: box.setIcon(QMessageBox::Warning); break;
    case kInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  if (buttons == kYesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  } else if (buttons == kOkCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  // Last, as the icon and the buttons rebuild the box's grid.
  KeepTitleReadable(box, title);
  // The box keeps the mouse from every other window until it is answered;
  // the emergency stops stay one click away.
  switch (estopreach::Exec(box)) {
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    case QMessageBox::Cancel: return kIdCancel;
    default: return kIdOk;
  }
}

CPrompt* CPrompt::Instance() { return g_prompt ? g_prompt : &g_defaultPrompt; }
void CPrompt::SetInstance(CPrompt* prompt) { g_prompt = prompt; }

void CPrompt::RouteDataPrompts() {
  dataprompt::SetHandler([](void*, const std::string& text, unsigned buttons) {
    // The owner the data services pass is not a window of ours to parent on.
    const auto show = [t = QString::fromStdString(text), buttons] {
      return CPrompt::Instance()->Show(nullptr, t, QString(), buttons == dataprompt::kYesNo ? kYesNo : kOk, kNoIcon);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return show();
    // Given on a drive worker: nothing waits for a box there. A note is
    // shown in its turn on the windows' thread and the work goes on; a
    // question is the window's to ask, on its own thread, between two steps
    // of the drive work: asked here it is not shown and answered No.
    if (buttons == dataprompt::kYesNo) return static_cast<int>(kIdNo);
    QMetaObject::invokeMethod(app, [show] { show(); }, Qt::QueuedConnection);
    return static_cast<int>(kIdOk);
  });
}
