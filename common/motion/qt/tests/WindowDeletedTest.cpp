// The serial motion and precision windows deleted without being closed, as
// the program deletes them (its main frame going, the device removed, the
// program quitting): with the focus in a field holding a text just typed,
// whose check runs when the field loses the focus, and with a JOG held. The
// window goes without a message and without touching what it has lost, and
// a JOG held has its stop sent all the same.
#include <QLineEdit>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CJOGButton.h"
#include "CPositionJog.h"
#include "CPrecisionCompensateDialog.h"
#include "CPrecisionManageDlg.h"
#include "CPrecisionMeasureDlg.h"
#include "CSpeedJogDlg.h"
#include "CZeroDlg.h"
#include "HandMouse.h"
#include "HoldToRunFixture.h"
#include "SerialDriveLink.h"
#include "TapTable.h"

namespace {

// How the window goes: deleted on its own, or with the window it belongs to.
enum class Deletion { kOnItsOwn, kWithItsParent };
const struct {
  Deletion how;
  const char* name;
} kDeletions[] = {{Deletion::kOnItsOwn, "deleted on its own"}, {Deletion::kWithItsParent, "deleted with its parent"}};

class WindowDeletedTest : public HoldToRunTest {
 protected:
  // A window shown, its opening reads in: the window to delete and the
  // widget whose fields are tried (a page of it).
  struct Opened {
    QWidget* window = nullptr;
    QWidget* fields = nullptr;
  };
  struct Row {
    const char* name;
    std::function<Opened(QWidget* parent)> open;
  };

  std::vector<Row> Rows(precision::SerialDriveLink& link) {
    const auto motion = [this](auto make) {
      return [this, make](QWidget* parent) {
        CMotionDialog* d = make(parent);
        d->show();
        Settle(d);
        return Opened{d, d};
      };
    };
    const auto precisionPage = [this, &link](bool compensate) {
      return [this, &link, compensate](QWidget* parent) {
        PrecisionTarget t;
        t.drive = &link;
        t.kind = precision::AxisKind::Linear;
        t.settingsPath = m_dir.File("Correct.ini");
        auto* w = new CPrecisionManageDlg(t, parent);
        w->resize(980, 800);
        w->show();
        CPrecisionPage* page = compensate ? static_cast<CPrecisionPage*>(w->CompensatePage())
                                          : static_cast<CPrecisionPage*>(w->MeasurePage());
        if (auto* tabs = w->findChild<QTabWidget*>()) tabs->setCurrentWidget(page);
        motiontest::WaitFor([page] { return page->DriveIdle(); }, 8000);
        QTest::qWait(50);
        return Opened{w, page};
      };
    };
    return {
        {"position JOG", motion([this](QWidget* p) { return new CPositionJog(m_target, MotionForm::kSerial, p); })},
        {"speed JOG", motion([this](QWidget* p) { return new CSpeedJogDlg(m_target, MotionForm::kSerial, p); })},
        {"homing", motion([this](QWidget* p) { return new CZeroDlg(m_target, MotionForm::kSerial, p); })},
        {"precision measurement page", precisionPage(false)},
        {"precision compensation page", precisionPage(true)},
    };
  }

  // The fields of the page the user can type into now.
  static std::vector<QString> TypableFields(QWidget* fields) {
    std::vector<QString> names;
    for (QLineEdit* e : fields->findChildren<QLineEdit*>())
      if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && !e->objectName().isEmpty())
        names.push_back(e->objectName());
    return names;
  }

  // A serial motion window shown and switched on; null when it is not.
  template <class Window>
  QWidget* SwitchedOn(QWidget* parent) {
    auto* d = new Window(m_target, MotionForm::kSerial, parent);
    d->show();
    Settle(d);
    Click(d->Control(Window::IDC_SERVO));
    return d->ServoOn() ? d : nullptr;
  }

  // The window deleted as the case says.
  static void Delete(QWidget* window, QWidget* parent, Deletion how) {
    if (how == Deletion::kWithItsParent) delete parent;
    else delete window;
  }
};

TEST_F(WindowDeletedTest, WithTheFocusInAFieldHoldingATypedText) {
  precision::SerialDriveLink link(&m_oper);
  m_sim.Registers().Set16(0x0031, 1000);  // linear: 1000 counts per mm
  for (const Row& row : Rows(link)) {
    std::vector<QString> names;
    {
      auto* parent = new QWidget;
      names = TypableFields(row.open(parent).fields);
      delete parent;
      ASSERT_TRUE(CDriveCommands::DrainReleased(5000)) << row.name;
    }
    EXPECT_FALSE(names.empty()) << row.name;
    for (const QString& name : names)
      for (const char* text : {"100", "abc"})
        for (const auto& deletion : kDeletions) {
          const std::string what = std::string(row.name) + ", field " + name.toStdString() + " holding \"" + text +
                                   "\", " + deletion.name;
          auto* parent = new QWidget;
          parent->resize(200, 100);
          const Opened o = row.open(parent);
          auto* edit = o.fields->findChild<QLineEdit*>(name);
          ASSERT_NE(edit, nullptr) << what;
          ASSERT_TRUE(taptable::ActivateWindowOf(edit)) << what;
          edit->setFocus(Qt::MouseFocusReason);
          ASSERT_TRUE(motiontest::WaitFor([edit] { return edit->hasFocus(); }, 2000)) << what;
          edit->selectAll();
          QTest::keyClicks(edit, QString::fromLatin1(text));
          m_prompt.shown.clear();
          Delete(o.window, parent, deletion.how);
          if (deletion.how == Deletion::kOnItsOwn) delete parent;
          QTest::qWait(20);  // anything put off by the window's going
          EXPECT_TRUE(m_prompt.shown.empty()) << what << ": " << LastText().toStdString();
          ASSERT_TRUE(CDriveCommands::DrainReleased(5000)) << what;
        }
  }
}

// The program quits (or the window is deleted) while the hand holds a JOG
// button: the window's stop reaches the drive, the axis stays still.
TEST_F(WindowDeletedTest, WhileAJogIsHeld) {
  precision::SerialDriveLink link(&m_oper);
  m_sim.Registers().Set16(0x0031, 1000);
  struct Jog {
    const char* name;
    std::function<QWidget*(QWidget* parent)> openSwitchedOn;  // the window, switched on
    const char* button;  // the forward JOG
    uint16_t firstWrite, stopReg;
  };
  const Jog jogs[] = {
      {"position JOG", [this](QWidget* parent) { return SwitchedOn<CPositionJog>(parent); }, "c6716", 0x301D, 0x300B},
      {"speed JOG", [this](QWidget* parent) { return SwitchedOn<CSpeedJogDlg>(parent); }, "c6716", 0x1406, 0x1406},
      {"precision measurement page",
       [&](QWidget* parent) -> QWidget* {
         CPrecisionMeasureDlg* page = OpenPrecisionPageSwitchedOn(link, "precision measurement page");
         if (!page) return nullptr;
         QWidget* w = m_window.release();
         w->setParent(parent, w->windowFlags());
         w->show();
         return w;
       },
       "c6716", 0x301D, 0x300B},
  };
  for (const Jog& jog : jogs)
    for (const auto& deletion : kDeletions) {
      const std::string what = std::string(jog.name) + ", " + deletion.name;
      auto* parent = new QWidget;
      QWidget* window = jog.openSwitchedOn(parent);
      ASSERT_NE(window, nullptr) << what << " " << LastText().toStdString();
      QWidget* button = window->findChild<CJOGButton*>(jog.button);
      ASSERT_NE(button, nullptr) << what;
      ASSERT_TRUE(taptable::ActivateWindowOf(button)) << what;
      const size_t mark = m_sim.RequestLog().size();
      twtest::HandPress(button);
      ASSERT_TRUE(taptable::WaitForWriteTo(m_sim, jog.firstWrite, mark)) << what;
      Delete(window, parent, deletion.how);
      if (deletion.how == Deletion::kOnItsOwn) delete parent;
      taptable::ExpectStopped(
          m_sim, m_motion, [] { return CDriveCommands::DrainReleased(0); }, jog.stopReg, 0, what);
      {
        QWidget elsewhere;  // the hand lets go over another window
        elsewhere.resize(40, 20);
        elsewhere.show();
        twtest::HandRelease(&elsewhere);
      }
      ClearStops();
    }
}

}  // namespace
