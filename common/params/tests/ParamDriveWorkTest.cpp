// The parameter editor's drive work runs off the window's thread: on a slow
// drive the window runs on through the refresh, the servo check before a
// download, the version reads of a save and the transfers, with the drive
// commands disabled while a command's work is under way; a save whose
// version read fails writes nothing and says why; a stop mid-transfer ends
// it before its next parameter, the dialog goes at once, and what was not
// done is told; the editor closed under a transfer stops it, and closed on
// a silent drive it goes without waiting for it.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <functional>

#include "CDlgParamDownload.h"
#include "CDlgParamUpload.h"
#include "CDlgParamUploadList.h"
#include "CDriveCommands.h"
#include "CMyProgressCtrl.h"
#include "CutShortSaves.h"
#include "ParamEditorFixture.h"
#include "ThreadStall.h"
#include "common/ini/GbkText.h"

// Fontconfig keeps its caches until the process ends; that is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using twtest::WaitFor;
using twtest::WhenShown;

// Each reply of the slow drive comes this late (within the reply time-out):
// one request waited for on the window's thread shows as a stall this long.
constexpr int kSlowReplyMs = 150;
constexpr int kStallBoundMs = 120;

class ParamDriveWorkTest : public paramtest::ParamWindowsTest {
 protected:
  void SetUp() override {
    ParamWindowsTest::SetUp();
    ChooseGroup("21");
  }
  void TearDown() override {
    m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(0));
    m_sim.Resume();
    ParamWindowsTest::TearDown();
    ASSERT_TRUE(CDriveCommands::DrainReleased(15000));
  }
  void SetValue(const std::string& code, const QString& text) {
    CParaModel* model = m_view->Model();
    ASSERT_TRUE(model->setData(model->index(Row(code), CParaDisplay::kSetValue), text, Qt::EditRole)) << code;
  }
  void Slow() { m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(kSlowReplyMs)); }
  bool HasPrompt(const QString& start) {
    for (const auto& p : m_prompt.shown)
      if (p.text.startsWith(start)) return true;
    return false;
  }
};

TEST_F(ParamDriveWorkTest, ASlowDriveDoesNotStallTheWindowThroughTheEditorsDriveWork) {
  struct Case {
    const char* name;
    std::function<void()> prepare;  // before the drive slows down
    std::function<void()> act;      // from the event loop
    std::function<bool()> done;
    std::function<void()> check;
  };
  QElapsedTimer clock;
  const std::string saved = TempPath("slow.txt");
  const Case cases[] = {
      {"refresh of the rows on screen",
       [&] { m_sim.Registers().Set16(0x0600, 321); },
       [&] { clock.start(); },
       [&] { return clock.isValid() && clock.elapsed() > 6 * kSlowReplyMs; },
       [&] {
         EXPECT_FALSE(ReadAddresses().empty()) << "the refresh read on meanwhile";
         EXPECT_TRUE(WaitFor([&] { return Cell("P0600", CParaDisplay::kCurrentValue) == "32.1"; }, 5000))
             << Cell("P0600", CParaDisplay::kCurrentValue).toStdString();
       }},
      {"servo check before a download of a stop-only parameter",
       [&] {
         m_view->AccessLevelBox()->setCurrentIndex(1);
         emit m_view->AccessLevelBox()->activated(1);
         ChooseGroup("22");
         ASSERT_GE(Row("P0837"), 0);
         ASSERT_EQ(Record("P0837").RW, 1) << "a stop-only parameter";
         m_sys->UpdateParameter("P0837", [](CDBPARAMETER& r) {
           r.Selected = 1;
           r.CurValue = 1;
           r.ValueValid = 1;
         });
         m_sim.Registers().Set16(0x2028, 0x2000);  // servo on
       },
       [&] { m_view->Button(CParaView::kWriteTicked)->click(); },
       [&] { return !m_view->Busy(); },
       [&] {
         EXPECT_TRUE(HasPrompt(QStringLiteral("下载参数中包含停机设定参数")));
         EXPECT_TRUE(WrittenAddresses().empty());
       }},
      {"version reads of a recipe save",
       [&] {
         ChooseGroup("21");
         SetValue("P0600", "12.5");
         m_sim.Registers().Set16(0x0200, 2107);
         m_savePath = QString::fromStdString(saved);
       },
       [&] { m_frame->Action(CParaView::ID_SAVE_RECIPE)->trigger(); },
       [&] { return !m_view->Busy(); },
       [&] {
         std::string text;
         ASSERT_TRUE(tw::ReadGbkTextFile(saved, text));
         EXPECT_NE(text.find("ProductVersion 2107\r\n"), std::string::npos) << text;
         EXPECT_NE(text.find("P0600 12.5\r\n"), std::string::npos) << text;
       }},
      {"read of the ticked rows, with the factory check and unlock first",
       [&] {
         m_view->AccessLevelBox()->setCurrentIndex(2);
         ParamWindowServices::Instance().factoryPermission = [](QWidget*) { return true; };
         emit m_view->AccessLevelBox()->activated(2);
         ChooseGroup("4");
         m_frame->Action(CParaView::ID_SELECT_ALL)->trigger();
         m_factoryOk = true;
         // Whether the drive grants the access already is asked of the drive.
         ParamWindowServices::Instance().factoryPermissionReported = [](CParamTarget& sys) {
           return sys.FactoryPermissionReported();
         };
         m_sim.Registers().Set16(0x0500, 0);
         m_sim.Registers().Set16(0x0132, 55);
       },
       [&] { m_view->Button(CParaView::kReadTicked)->click(); },
       [&] { return !m_view->Busy() && Cell("P0150", CParaDisplay::kSetValue) == "55"; },
       [&] {
         const std::vector<uint16_t> written = WrittenAddresses();
         ASSERT_FALSE(written.empty());
         EXPECT_EQ(written.front(), 0x0500) << "the unlock goes before the reads";
         const std::vector<uint16_t> read = ReadAddresses();
         EXPECT_NE(std::find(read.begin(), read.end(), 0x0500), read.end())
             << "the drive was asked whether it grants the access";
         EXPECT_EQ(m_sim.Registers().Get16(0x0500), 0x6A3C);
       }},
      {"write of the ticked rows",
       [&] {
         ChooseGroup("21");
         SetValue("P0601", "77.0");
         WhenShown<CDlgParamUploadList>([](CDlgParamUploadList* d) { d->accept(); });
       },
       [&] { m_view->Button(CParaView::kWriteTicked)->click(); },
       [&] { return !m_view->Busy(); },
       [&] { EXPECT_EQ(m_sim.Registers().Get16(0x0601), 770); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(0));
    m_sys->ClearParameterMarks();
    m_sim.Registers().Set16(0x2028, 0x1000);  // servo off
    m_prompt.shown.clear();
    c.prepare();
    m_sim.ClearRequestLog();
    Slow();
    clock.invalidate();
    bool acted = false;
    const bool command = &c != &cases[0];
    const qint64 stall = twtest::LongestStallMs(
        [&] {
          acted = true;
          c.act();
          if (!command) return;
          // While its work is under way the drive commands are disabled.
          EXPECT_TRUE(m_view->Busy());
          for (int id : {CParaView::kReadTicked, CParaView::kWriteTicked, CParaView::kReadSaveAll})
            EXPECT_FALSE(m_view->Button(id)->isEnabled()) << id;
          for (int id : {CParaView::ID_READ, CParaView::ID_WRITE, CParaView::ID_SAVE_RECIPE})
            EXPECT_FALSE(m_frame->Action(id)->isEnabled()) << id;
        },
        [&] { return acted && c.done(); }, 30000);
    EXPECT_TRUE(c.done()) << "the work did not end";
    EXPECT_LT(stall, kStallBoundMs) << "the window's thread waited for the drive";
    m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(0));
    ASSERT_TRUE(WaitIdle());
    m_view->UpdateConnectedControls();
    EXPECT_TRUE(m_view->Button(CParaView::kReadTicked)->isEnabled()) << "enabled again at the end";
    EXPECT_TRUE(m_frame->Action(CParaView::ID_READ)->isEnabled());
    c.check();
  }
}

// A recipe saved while the drive does not answer (offline editing, or a
// line gone): the user's values are saved, the head carries version 0 and
// that is said; the window never waits for the drive meanwhile.
TEST_F(ParamDriveWorkTest, ASaveWhoseVersionReadFailsKeepsTheValuesAndSaysSo) {
  SetValue("P0600", "12.5");
  const std::string path = TempPath("kept.txt");
  const std::string former = "ECAT_210.5.mdb\r\nP0600 40.0\r\n";
  ASSERT_TRUE(tw::WriteFileBytes(path, former));
  m_savePath = QString::fromStdString(path);
  m_view->StopRefresh();
  m_sim.Freeze();
  m_prompt.shown.clear();
  bool acted = false;
  const qint64 stall = twtest::LongestStallMs(
      [&] {
        acted = true;
        m_frame->Action(CParaView::ID_SAVE_RECIPE)->trigger();
      },
      [&] { return acted && !m_view->Busy(); }, 30000);
  EXPECT_LT(stall, kStallBoundMs);
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(m_prompt.shown.size(), 2u);
  EXPECT_TRUE(m_prompt.shown[1].text.startsWith(QStringLiteral("未能读取驱动器版本，文件头中的版本记为0。")))
      << m_prompt.shown[1].text.toStdString();
  const std::string saved = FileBytes(path);
  EXPECT_NE(saved.find("\r\nProductVersion 0\r\nNostandardVersion 0\r\nRecipeVersion 1.0\r\n"), std::string::npos)
      << saved;
  EXPECT_NE(saved.find("P0600 12.5"), std::string::npos) << saved;
}

// The editor closed on a silent drive while its refresh waits for a reply:
// it goes within the bound of the read in flight, and nothing more is read
// for it afterwards.
TEST_F(ParamDriveWorkTest, TheEditorClosedOnASilentDriveGoesWithoutWaitingForIt) {
  ASSERT_TRUE(WaitFor([&] { return !ReadAddresses().empty(); }, 5000)) << "the refresh reads";
  m_sim.Freeze();
  m_sim.ClearRequestLog();
  ASSERT_TRUE(WaitFor([&] { return !m_sim.RequestLog().empty(); }, 5000)) << "a read waits for its reply";
  QElapsedTimer clock;
  clock.start();
  bool destroyed = false;
  QObject::connect(m_frame, &CParaFrame::FrameDestroyed, [&] { destroyed = true; });
  m_frame->parentWidget()->close();
  ASSERT_TRUE(WaitFor([&] { return destroyed; }, 5000));
  m_view = nullptr;
  EXPECT_LT(clock.elapsed(), 1500) << "closing waited for the drive";
  m_sim.Resume();
  ASSERT_TRUE(CDriveCommands::DrainReleased(10000));
  m_sim.ClearRequestLog();
  QTest::qWait(700);
  EXPECT_TRUE(m_sim.RequestLog().empty()) << "read after the editor was gone";
}

// A stop mid-transfer: the close box posts it, the dialog goes at once,
// the transfer ends before its next parameter, and the editor names every
// parameter not transferred. Deleted with its editor, the dialog stops the
// transfer the same way.
TEST_F(ParamDriveWorkTest, AStopMidTransferEndsItAndTellsWhatWasNotDone) {
  m_view->StopRefresh();
  // The plain 16-bit rows of the group: one request each, no servo check.
  std::vector<std::string> group;
  for (const std::string& code : m_view->Display().Codes()) {
    const CDBPARAMETER p = Record(code);
    if (p.RW == 0 && !p.IsNeedFactoryPassword && p.Width == 16) group.push_back(code);
  }
  ASSERT_GE(group.size(), 8u);
  enum How { kCloseBox, kEditorClosed };
  struct Case {
    const char* name;
    bool write;
    How how;
  } cases[] = {
      {"read stopped by the close box", false, kCloseBox},
      {"write stopped by the close box", true, kCloseBox},
      {"read stopped by the editor closing", false, kEditorClosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!m_view) {
      m_frame = OpenParameterFrame(m_area.get(), *m_sys);
      m_view = m_frame->View();
      m_view->StopRefresh();
      m_view->UpdateConnectedControls();
      ChooseGroup("21");
    }
    m_sys->ClearParameterMarks();
    m_prompt.shown.clear();
    // Every row of the group ticked, with a value to write that differs from the drive's.
    for (const std::string& code : group) {
      CDBPARAMETER p = Record(code);
      m_sys->UpdateParameter(code, [&p](CDBPARAMETER& r) {
        r.Selected = 1;
        r.CurValue = p.DefaultValue + 1;
        r.ValueValid = 1;
      });
      m_sim.Registers().Set16(static_cast<uint16_t>(p.Address), 3);
    }
    m_sim.ClearRequestLog();
    Slow();
    bool closedFast = false, hidAtOnce = false, gone = false;
    int position = -1;
    auto stopAfterTwo = [&](CParamTransferDlg* d) {
      QObject::connect(d, &QObject::destroyed, [&gone] { gone = true; });
      ASSERT_TRUE(WaitFor([d] { return d->Progress()->value() >= 2; }, 10000));
      position = d->Progress()->value();
      if (const char* binary = std::getenv("TW_BINARY_DIR")) {
        QDir().mkpath(QString::fromLocal8Bit(binary) + "/artifacts");
        d->grab().save(QString::fromLocal8Bit(binary) + "/artifacts/param-" + (c.write ? "write" : "read") +
                       "-under-way.png");
      }
      QElapsedTimer t;
      t.start();
      if (c.how == kCloseBox) {
        d->close();
        hidAtOnce = !d->isVisible();
      } else {
        m_frame->parentWidget()->close();  // the editor's MDI window
        m_view = nullptr;
        hidAtOnce = true;
      }
      closedFast = t.elapsed() < kStallBoundMs;
    };
    if (c.write) {
      WhenShown<CDlgParamUploadList>([](CDlgParamUploadList* d) { d->accept(); });
      WhenShown<CDlgParamUpload>([&](CDlgParamUpload* d) { stopAfterTwo(d); });
      m_view->WriteTicked();
    } else {
      WhenShown<CDlgParamDownload>([&](CDlgParamDownload* d) { stopAfterTwo(d); });
      m_view->ReadTicked();
    }
    ASSERT_TRUE(WaitFor([&] { return gone; }, 20000)) << "the dialog went after its transfer ended";
    EXPECT_TRUE(closedFast) << "the close waited for the drive";
    EXPECT_TRUE(hidAtOnce);
    if (m_view) ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(CDriveCommands::DrainReleased(15000));
    const size_t requests = c.write ? WrittenAddresses().size() : ParametersRead().size();
    EXPECT_GE(static_cast<int>(requests), position);
    // The parameter in flight, and one whose progress was still on its way.
    EXPECT_LE(static_cast<int>(requests), position + 2) << "the transfer went on after the stop";
    EXPECT_LT(requests, group.size());
    m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(0));
    if (c.how == kEditorClosed) {
      EXPECT_TRUE(m_prompt.shown.empty()) << "a dialog gone with its editor tells nothing";
      continue;
    }
    // Every parameter not transferred is named; the one the stop cut short
    // in flight may have reached the drive, and is named as not confirmed.
    std::vector<std::string> untouched;
    for (const std::string& code : group) {
      const CDBPARAMETER p = Record(code);
      if (c.write ? m_sim.Registers().Get16(static_cast<uint16_t>(p.Address)) == 3 : p.CurValue == p.DefaultValue + 1)
        untouched.push_back(code);
    }
    EXPECT_GE(untouched.size(), group.size() - requests);
    const QString head = c.write ? QStringLiteral("参数写入已停止，以下参数未写入：") : QStringLiteral("参数读取已停止，以下参数未读取：");
    ASSERT_EQ(m_prompt.shown.size(), 1u);
    const QString told = m_prompt.shown[0].text;
    EXPECT_TRUE(told.startsWith(head)) << told.toStdString();
    for (const std::string& code : untouched) EXPECT_TRUE(told.contains(QString::fromStdString(code))) << code;
    const int count = told.section('(', 1).section(')', 0, 0).toInt();
    EXPECT_GE(count, static_cast<int>(untouched.size())) << told.toStdString();
    EXPECT_LE(count, static_cast<int>(untouched.size()) + 1) << told.toStdString();
  }
}

}  // namespace
