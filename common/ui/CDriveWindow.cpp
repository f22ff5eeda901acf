#include "CDriveWindow.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "CDriveAccessLock.h"
#include "RequestSentNotice.h"

#include "CJOGButton.h"
#include "CPrompt.h"
#include "TypedNumber.h"

CDriveWindow::CDriveWindow(QWidget* window) : m_window(window), m_cmds(window) {}

CDriveWindow::~CDriveWindow() {
  // The widget class goes after this and hides the window as it goes, which
  // takes the focus from the field that has it: the checks a field makes on
  // losing the focus, and whatever else its widgets tell the window, must
  // not reach a window whose own parts have gone. The drive work already
  // posted (a window's close writes, a stop) still goes out on the queue.
  for (QObject* child : m_window->findChildren<QObject*>()) QObject::disconnect(child, nullptr, m_window, nullptr);
}

void CDriveWindow::EndHolds() {
  for (CJOGButton* b : m_window->findChildren<CJOGButton*>())
    if (b->Held()) b->ReleaseNow();
}

QString CDriveWindow::NotAnInteger() { return typednum::NotAnIntegerText(); }

QString CDriveWindow::NotANumber() { return typednum::NotANumberText(); }

QString CDriveWindow::Text(int id) const {
  if (auto* e = ControlAs<QLineEdit>(id)) return e->text();
  QWidget* w = Control(id);
  return w ? w->property("text").toString() : QString();
}

void CDriveWindow::SetText(int id, const QString& text) {
  if (auto* e = ControlAs<QLineEdit>(id)) e->setText(text);
  else if (QWidget* w = Control(id)) w->setProperty("text", text);
}

void CDriveWindow::SetEnabled(int id, bool on) {
  if (QWidget* w = Control(id)) w->setEnabled(on);
}

void CDriveWindow::Tell(const QString& text, const QString& caption) {
  CPrompt::Instance()->Show(m_window, text, caption, CPrompt::kOk, CPrompt::kInformation);
}

bool CDriveWindow::Ask(const QString& text, const QString& caption) {
  return CPrompt::Instance()->Show(m_window, text, caption, CPrompt::kYesNo, CPrompt::kQuestion) == CPrompt::kIdYes;
}

void CDriveWindow::Refuse(int id, const QString& message) {
  Tell(message);
  if (QWidget* w = Control(id)) w->setFocus();
}

bool CDriveWindow::IntegerOf(int id, int64_t& value, int64_t low, int64_t high, const QString& message) {
  int64_t v = 0;
  if (!typednum::Integer(Text(id), &v, low, high)) {
    Refuse(id, message.isEmpty() ? NotAnInteger() : message);
    return false;
  }
  value = v;
  return true;
}

bool CDriveWindow::NumberOf(int id, double& value, const QString& message) {
  double v = 0;
  if (!typednum::Decimal(Text(id), &v)) {
    Refuse(id, message.isEmpty() ? NotANumber() : message);
    return false;
  }
  value = v;
  return true;
}

std::function<void()> CDriveWindow::Counted(std::function<void()> then) {
  ++m_completions;
  // Counted down before it runs: a completion may close its window.
  return [this, then = std::move(then)] {
    --m_completions;
    if (then) then();
  };
}

void CDriveWindow::RunDrive(std::function<void()> work, std::function<void()> then) {
  m_cmds.Post([work = std::move(work)](const Context&) { work(); }, Counted(std::move(then)));
}

void CDriveWindow::RunDrive(std::function<void(const Context&)> work, std::function<void()> then) {
  m_cmds.Post(std::move(work), Counted(std::move(then)));
}

void CDriveWindow::PostPress(std::function<void(const Context&)> work, std::function<void(bool ran)> done) {
  std::function<void()> counted = Counted({});
  m_cmds.Press(std::move(work), [counted = std::move(counted), done = std::move(done)](bool ran) {
    counted();
    if (done) done(ran);
  });
}

void CDriveWindow::PostStop(std::function<void()> work, std::function<void()> done) {
  m_cmds.Stop(std::move(work), Counted(std::move(done)));
}

void CDriveWindow::PostOwed(std::function<bool(int)> work, std::function<void(bool)> done, int firstTries) {
  std::function<void()> counted = Counted({});
  m_cmds.Owed(std::move(work), firstTries, [counted = std::move(counted), done = std::move(done)](bool confirmed) {
    counted();
    if (done) done(confirmed);
  });
}

void CDriveWindow::PostOwedThenTell(std::function<bool(int)> work, std::function<void()> shown, int firstTries) {
  QPointer<QWidget> window(m_window);
  auto told = std::make_shared<std::atomic<bool>>(false);
  // On the window's thread while the window exists.
  const auto tell = [window, shown = std::move(shown), told] {
    if (told->exchange(true) || !shown) return;
    QMetaObject::invokeMethod(
        window.data(), [window, shown] { if (window) shown(); }, Qt::QueuedConnection);
  };
  PostOwed(
      [work = std::move(work), tell, told](int tries) {
        std::optional<RequestSentNotice> notice;
        if (!told->load()) notice.emplace(tell);
        bool confirmed = false;
        {
          CDriveAccessLock::Urgent urgent;
          confirmed = work(tries);
        }
        notice.reset();
        tell();
        return confirmed;
      },
      {}, firstTries);
}

void CDriveWindow::StartWatch(std::function<int(const Context&)> pass, std::function<void(int)> onEnd, int restMs) {
  m_cmds.Watch(std::move(pass), std::move(onEnd), restMs);
}
