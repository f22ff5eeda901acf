#pragma once
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

#include "CDriveWindow.h"
#include "PrecisionTarget.h"

// What the two precision pages share beyond the drive-window base: the
// target, its drive handed to the page's drive work, the captions and
// messages of their boxes, and the key filter (Enter and Escape close
// nothing).
class CPrecisionPage : public QWidget, public CDriveWindow {
  Q_OBJECT
 public:
  CPrecisionPage(const PrecisionTarget& target, QWidget* parent);
  ~CPrecisionPage() override;
  // The state lamp: a green dot when on, a grey one when off.
  static QPixmap StateLamp(bool on);
  const PrecisionTarget& Target() const { return m_target; }

  // The messages of a page's typed field that is not wholly one finite
  // number of its kind.
  static QString NotANumberText();   // typednum::NotANumberText()
  static QString NotAnIntegerText();  // typednum::NotAnIntegerText()

 protected:
  using CDriveWindow::RunDrive;
  // Drive work on the page's target drive in its turn on the page's queue;
  // then (when given) on the page's thread after it, only while the page
  // exists. Returns at once. The work holds what keeps the drive alive, so
  // it may run after the page has gone: it must not touch the page.
  void RunDrive(std::function<void(precision::DriveLink&)> work, std::function<void()> then = {});
  // A box of the page, captioned "提示".
  void Tell(const QString& text);
  bool Ask(const QString& text);
  // The page's typed fields, read with the page's messages.
  bool NumberOf(int id, double& value);
  bool IntegerOf(int id, int& value);
  // A field checked as it loses the focus to a JOG button being pressed:
  // the message follows that press, which starts nothing.
  void Refuse(int id, const QString& message) override;
  void keyPressEvent(QKeyEvent* event) override;

  // What the target's checks before a servo-on found on the drive.
  struct ServoChecks {
    int state = 1;  // ready
    bool poleUnidentified = false;
  };
  // The checks' drive reads, on the page's queue (the pole only once the
  // drive is ready); true when the action may go on.
  static bool ReadServoChecks(const PrecisionTarget& target, ServoChecks& found);
  // On the page's thread afterwards: true when they passed; otherwise the
  // state's message, or the pole question (whose yes opens the program's
  // identification), has been shown.
  bool ServoChecksPassed(const ServoChecks& found);

  PrecisionTarget m_target;
};
