// The hold-to-run button: what ends a hold besides the hand's release, and
// the presses that must start nothing. Presses and releases go through the
// window as the window system delivers them, so a modal box really blocks
// the window and the program's idea of the mouse buttons follows the hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CJOGButton.h"
#include "HandMouse.h"

namespace {

constexpr unsigned kId = 6716;
constexpr unsigned kPress = kId | (CJOGButton::kPressed << 16);
constexpr unsigned kRelease = kId | (CJOGButton::kReleased << 16);
using Told = std::vector<unsigned>;

// A window with an edit and the JOG button, and another window beside it.
struct Windows {
  QWidget window;
  QLineEdit* edit = new QLineEdit(&window);
  QPointer<CJOGButton> jog = new CJOGButton(&window, kId);
  QWidget other;
  Told told;

  Windows() {
    auto* l = new QVBoxLayout(&window);
    l->addWidget(edit);
    l->addWidget(jog);
    jog->setText("JOG");
    window.resize(200, 120);
    other.resize(200, 120);
    QObject::connect(jog, &CJOGButton::Command, [this](unsigned w) { told.push_back(w); });
    other.show();
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  ~Windows() {
    // The hand is never left down for the next case.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) twtest::HandRelease(jog ? static_cast<QWidget*>(jog) : edit);
  }
  // The told commands once the event loop has had its turns.
  Told Settled() {
    QTest::qWait(20);
    return told;
  }
};

TEST(JogButtonHold, EndsOnceAtTheFirstOfWhatEndsIt) {
  struct Case {
    const char* name;
    std::function<void(Windows&)> end;  // ends the hold while the hand still holds the button
  };
  std::unique_ptr<QMessageBox> box;
  const Case cases[] = {
      {"the hand's release", [](Windows& w) { twtest::HandRelease(w.jog); }},
      {"a modal box of another window",
       [&](Windows& w) {
         box = std::make_unique<QMessageBox>(QMessageBox::Information, "", "回零完成", QMessageBox::Ok, &w.other);
         box->setWindowModality(Qt::ApplicationModal);
         box->show();
       }},
      {"the focus taken by an edit of the window", [](Windows& w) { w.edit->setFocus(); }},
      {"another window activated",
       [](Windows& w) {
         w.other.activateWindow();
         EXPECT_TRUE(QTest::qWaitForWindowActive(&w.other));
       }},
      {"the button hidden", [](Windows& w) { w.jog->hide(); }},
      {"the window hidden", [](Windows& w) { w.window.hide(); }},
      {"the button disabled", [](Windows& w) { w.jog->setEnabled(false); }},
      {"the window disabled", [](Windows& w) { w.window.setEnabled(false); }},
      {"the mouse grabbed by another widget, the hand moving on",
       [](Windows& w) {
         w.edit->grabMouse();
         QTest::mouseMove(w.window.windowHandle(), twtest::AtCentreOf(w.jog, &w.window) + QPoint(3, 0));
       }},
      {"the application no longer active",
       [](Windows&) { emit qApp->applicationStateChanged(Qt::ApplicationInactive); }},
      {"the button destroyed", [](Windows& w) { delete w.jog.data(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Windows w;
    twtest::HandPress(w.jog);
    ASSERT_EQ(w.told, Told{kPress}) << "the press is told at once";
    EXPECT_TRUE(w.jog->Held());
    c.end(w);
    EXPECT_EQ(w.Settled(), (Told{kPress, kRelease}));
    if (w.jog) EXPECT_FALSE(w.jog->Held());
    // The hand lets go afterwards (under the box, over a hidden or disabled
    // button, to the grabbing widget): nothing more is told.
    twtest::HandRelease(w.jog ? static_cast<QWidget*>(w.jog) : w.edit);
    if (QWidget::mouseGrabber()) QWidget::mouseGrabber()->releaseMouse();
    box.reset();
    EXPECT_EQ(w.Settled(), (Told{kPress, kRelease}));
  }
}

TEST(JogButtonHold, AReleaseStillToTellGoesBeforeTheNextPress) {
  Windows w;
  twtest::HandPress(w.jog);
  w.jog->hide();  // told in the next turn of the event loop
  w.jog->show();
  // Another press before that turn (a double click's second press).
  QMouseEvent again(QEvent::MouseButtonDblClick, w.jog->rect().center(), w.jog->mapToGlobal(w.jog->rect().center()),
                    Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(w.jog, &again);
  EXPECT_EQ(w.Settled(), (Told{kPress, kRelease, kPress}));
  twtest::HandRelease(w.jog);
  EXPECT_EQ(w.Settled(), (Told{kPress, kRelease, kPress, kRelease}));
}

TEST(JogButtonHold, DestroyedWithItsWindowItTellsTheGoingWindowNothing) {
  QWidget other;  // where the hand lets go at the end
  other.show();
  auto window = std::make_unique<QWidget>();
  auto* jog = new CJOGButton(window.get(), kId);
  jog->resize(80, 30);
  Told told;
  QObject::connect(jog, &CJOGButton::Command, [&](unsigned w) { told.push_back(w); });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  twtest::HandPress(jog);
  ASSERT_EQ(told, Told{kPress});
  window.reset();  // the window's own close writes stop the drive
  QTest::qWait(20);
  EXPECT_EQ(told, Told{kPress});
  twtest::HandRelease(&other);
}

TEST(JogButtonPress, StartsNothingWhenTheButtonCannotBeHeld) {
  struct Case {
    const char* name;
    std::function<void(Windows&)> before;  // makes the press one that must start nothing
    std::function<void(Windows&)> press;
  };
  std::unique_ptr<QMessageBox> box;
  const auto lateEvent = [](Windows& w) {
    // Delivered after the hand let go (the release went by while a box of
    // the focus change was open): the left button is up by now.
    ASSERT_FALSE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    const QPointF at = w.jog->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w.jog->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w.jog, &press);
  };
  // Straight to the button, past the window's own refusal of a blocked window.
  const auto straight = [](Windows& w) { QTest::mousePress(w.jog.data(), Qt::LeftButton); };
  const Case cases[] = {
      {"a press delivered after the button is up", [](Windows&) {}, lateEvent},
      {"a press to a hidden button", [](Windows& w) { w.jog->hide(); }, straight},
      {"a press to a disabled button", [](Windows& w) { w.jog->setEnabled(false); }, straight},
      {"a press to a window blocked by a modal box",
       [&](Windows& w) {
         box = std::make_unique<QMessageBox>(QMessageBox::Information, "", "通信失败", QMessageBox::Ok, &w.other);
         box->setWindowModality(Qt::ApplicationModal);
         box->show();
         QTest::qWait(20);
       },
       straight},
      {"a press whose focus change ran a nested event loop that saw the release",
       [](Windows& w) {
         w.edit->setFocus();
         QObject::connect(w.edit, &QLineEdit::editingFinished, w.edit, [&w] {
           twtest::HandRelease(w.jog);
           QTest::qWait(10);
         }, Qt::SingleShotConnection);
         QTest::keyClicks(w.edit, "x");
       },
       [](Windows& w) { twtest::HandPress(w.jog); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Windows w;
    c.before(w);
    c.press(w);
    EXPECT_EQ(w.Settled(), Told{});
    EXPECT_FALSE(w.jog->Held());
    twtest::HandRelease(w.jog);
    QTest::mouseRelease(w.jog.data(), Qt::LeftButton);
    box.reset();
    EXPECT_EQ(w.Settled(), Told{}) << "a release without its press";
  }
}

// The check of an edit that loses the focus to a JOG press: its message
// waits until the press has been delivered, and that press starts nothing.
TEST(JogButtonPress, AFailedCheckOnTheWayToTheButtonShowsItsMessageAfterThePress) {
  Windows w;
  std::vector<std::string> seen;
  struct PressSeen : QObject {
    std::vector<std::string>* seen;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) seen->push_back("press delivered");
      return false;
    }
  } filter;
  filter.seen = &seen;
  w.jog->installEventFilter(&filter);
  bool putOff = false;
  QObject::connect(w.edit, &QLineEdit::editingFinished, &w.window, [&] {
    bool number = false;
    w.edit->text().toInt(&number);
    if (number) return;
    putOff = CJOGButton::TellAfterPress(&w.window, [&] {
      seen.push_back("message");
      w.edit->setFocus();
    });
  });
  w.edit->setFocus();
  QTest::keyClicks(w.edit, "12a");
  twtest::HandPress(w.jog);
  EXPECT_TRUE(putOff);
  EXPECT_EQ(w.Settled(), Told{});
  EXPECT_EQ(seen, (std::vector<std::string>{"press delivered", "message"}));
  EXPECT_EQ(w.edit->text(), "12a") << "the typed text stays";
  twtest::HandRelease(w.jog);
  EXPECT_EQ(w.Settled(), Told{});
  // The next press, with the text mended, jogs.
  w.edit->setText("12");
  twtest::HandPress(w.jog);
  twtest::HandRelease(w.jog);
  EXPECT_EQ(w.Settled(), (Told{kPress, kRelease}));

  // Without a press on its way (the focus moved by the keyboard) the
  // message is shown at once.
  seen.clear();
  w.edit->setFocus();
  QTest::keyClicks(w.edit, "b");
  w.jog->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(putOff);
  EXPECT_EQ(seen, std::vector<std::string>{"message"});
}

}  // namespace
