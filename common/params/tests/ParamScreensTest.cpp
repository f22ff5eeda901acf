// The backup and restore card, the real-time monitor and the monitor page
// under the offscreen platform against the simulated drive: a backup, a
// restore that brings the drive back to the file, restores and backups that
// fail in part and say so, a file of another database, monitor values that
// change in the drive and show within the refresh period, monitors that
// keep their window running on a silent drive and end their reads with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "CBackAndRestoryChildDlg.h"
#include "CDlgParamRealData.h"
#include "CDriveCommands.h"
#include "CMonitorChildDialog.h"
#include "CMyProgressCtrl.h"
#include "ParamOperations.h"
#include "CScriptedPrompt.h"
#include "LanguageTexts.h"
#include "MonitorSequence.h"
#include "ParamTextFile.h"
#include "ParamWindowServices.h"
#include "ParamsFixture.h"
#include "ProtectedAccess.h"
#include "RealTimeMonitor.h"
#include "ThreadStall.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

QApplication* App() {
  static int argc = 1;
  static char name[] = "params_screens_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// The card's backup or restore, with what follows it, is over.
void Settle(CBackAndRestoryChildDlg& card) {
  ASSERT_TRUE(WaitFor([&] { return card.BackupButton()->isEnabled() && card.DriveIdle(); }, 60000));
}

void SavePicture(QWidget* w, const char* name) {
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
}

class ParamScreensTest : public ParamsDriveTest {
 protected:
  void SetUp() override {
    App();
    ParamsDriveTest::SetUp();
    const std::string lang = m_data.data + "lang.ini";
    ASSERT_TRUE(tw::WriteGbkTextFile(
        lang,
        "[String]\r\nIDS_BackAndRestoryChildDlg_1=%s个参数读取失败：\\n%s\r\nIDS_BackAndRestoryChildDlg_2=无法写入%s\r\n"
        "IDS_BackAndRestoryChildDlg_3=无法打开%s\r\nIDS_BackAndRestoryChildDlg_4=文件%s，驱动器%s\r\n"
        "IDS_BackAndRestoryChildDlg_5=%s个参数未写入：\\n%s\r\nIDS_ParaView_72=参数文件保存成功\r\n"
        "IDS_ParaView_3=参数名称\r\nIDS_ParaView_6=单位\r\nIDS_DlgParamRealData_1=缺少监控参数\r\n"));
    SetLanguageFilePath(lang);
    ParamWindowServices::Reset();
    ParamWindowServices& s = ParamWindowServices::Instance();
    s.openFile = [this](QWidget*, const QString&, const QString&, const QString&) { return m_openPath; };
    s.saveFile = [this](QWidget*, const QString&, const QString&, const QString&, const QString&) { return m_savePath; };
  }
  void TearDown() override {
    ParamWindowServices::Reset();
    SetLanguageFilePath("");
    ParamsDriveTest::TearDown();
  }
  // The drive refuses every access of this kind to the register.
  void Refuse(uint16_t reg, bool reads, bool writes) {
    auto refuse = [](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t { return sim::kExIllegalValue; };
    if (reads) m_sim.Registers().OnRead(reg, refuse);
    if (writes) m_sim.Registers().OnWrite(reg, refuse);
  }
  // The drive's register value of a parameter, widened as the record says.
  int64_t DriveRaw(const CDBPARAMETER& p) {
    const uint32_t v = p.Width == 32 ? m_sim.Registers().Get32(static_cast<uint16_t>(p.Address))
                                     : m_sim.Registers().Get16(static_cast<uint16_t>(p.Address));
    return WidenRaw(p, v);
  }
  std::vector<QString> Texts() {
    std::vector<QString> out;
    for (const auto& s : m_prompt.shown) out.push_back(s.text);
    return out;
  }

  CScriptedPrompt m_prompt;
  QString m_openPath, m_savePath;
};

TEST_F(ParamScreensTest, BackupThenRestoreBringsTheDriveBackToTheFile) {
  CBackAndRestoryChildDlg card(*m_sys);
  card.show();
  m_savePath = QString::fromStdString(TempPath("backup.txt"));
  m_sim.Registers().Set16(0x0600, 777);
  m_sim.Registers().Set32(0x1333, static_cast<uint32_t>(-1234));
  card.BackupButton()->click();
  Settle(card);
  ASSERT_EQ(Texts(), std::vector<QString>{QStringLiteral("参数文件保存成功")});
  EXPECT_EQ(card.Progress()->value(), 0);
  const auto log = m_sim.RequestLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().address, kProtectedAccessRegister) << "unlocked before the first read";
  ASSERT_EQ(log.front().values, std::vector<uint16_t>{kProtectedAccessUnlockValue});

  std::string dbLine;
  ASSERT_TRUE(paramfile::ReadDatabaseLine(m_savePath.toStdString(), dbLine));
  EXPECT_EQ(dbLine, kDatabase);
  std::vector<paramfile::Entry> entries;
  ASSERT_TRUE(paramfile::ReadEntries(m_savePath.toStdString(), entries));
  const auto list = m_sys->GetParameterList();
  EXPECT_EQ(entries.size(), size_t(std::count_if(list.begin(), list.end(), [](const auto& p) { return p.NUM != "P0500"; })))
      << "every parameter but the unlock register";
  EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const auto& e) { return e.code == "P0500"; }));

  // Change every writable parameter in the drive, then restore the file.
  for (const CDBPARAMETER& p : m_sys->GetParameterList()) {
    // Not the word order of 32-bit values or the device type: the link keeps those.
    if (p.RW == 2 || p.NUM == "P0500" || p.NUM == "P0A05" || p.NUM == "P0100") continue;
    if (p.Width == 16) m_sim.Registers().Set16(static_cast<uint16_t>(p.Address), static_cast<uint16_t>(p.Max & 0xFFFF));
    else m_sim.Registers().Set32(static_cast<uint16_t>(p.Address), static_cast<uint32_t>(p.Max));
  }
  m_prompt.shown.clear();
  m_sim.ClearRequestLog();
  m_openPath = m_savePath;
  card.RestoreButton()->click();
  Settle(card);
  ASSERT_EQ(Texts(), std::vector<QString>{QStringLiteral("下载完成")});
  EXPECT_TRUE(card.FailedCodes().empty());
  EXPECT_EQ(WrittenAddresses().front(), kProtectedAccessRegister);
  int compared = 0;
  for (const paramfile::Entry& e : entries) {
    CDBPARAMETER p = Record(e.code);
    if (p.RW == 2) continue;
    int64_t raw = 0;
    ASSERT_TRUE(paramfile::ParseValueText(p, e.value, raw)) << e.code;
    EXPECT_EQ(DriveRaw(p), raw) << e.code;
    ++compared;
  }
  EXPECT_GT(compared, 100);
  EXPECT_EQ(m_sim.Registers().Get16(0x0600), 777);
  EXPECT_EQ(static_cast<int32_t>(m_sim.Registers().Get32(0x1333)), -1234);
}

TEST_F(ParamScreensTest, ARestoreThatFailsInPartListsEveryParameterNotWritten) {
  const std::string path = TempPath("partial.txt");
  ASSERT_TRUE(paramfile::WriteFileText(path, std::string(kDatabase) +
                                                 "\r\nProductVersion 1\r\nNostandardVersion 0\r\nRecipeVersion 1.0\r\n"
                                                 "P0600 50.0\r\nP0601 99999\r\nPXXXX 1\r\nP0602 300.0\r\n"
                                                 "P0906 311.0\r\nP0500 1\r\nP0300 1\r\nP0304 1\r\nP0512 1\r\n"));
  Refuse(0x0600, false, true);
  CBackAndRestoryChildDlg card(*m_sys);
  card.show();
  m_openPath = QString::fromStdString(path);
  card.RestoreButton()->click();
  Settle(card);
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  const QString text = m_prompt.shown[0].text;
  EXPECT_NE(text, QStringLiteral("下载完成"));
  EXPECT_TRUE(text.startsWith(QStringLiteral("3个参数未写入："))) << text.toStdString();
  EXPECT_TRUE(text.contains("P0601 99999")) << "out of range";
  EXPECT_TRUE(text.contains("PXXXX")) << "unknown code";
  EXPECT_TRUE(text.contains(QStringLiteral("P0600 (写入失败)"))) << "refused by the drive";
  EXPECT_EQ(card.FailedCodes(), (std::vector<std::string>{"P0601", "PXXXX", "P0600"}));
  // Written: the unlock, P0512 first, the others in order with P0512 again in
  // its place, and last only the later of the two DI functions of value 1;
  // never the read-only P0906, the out-of-range value or P0500 again.
  std::vector<uint16_t> written = WrittenAddresses();
  written.erase(std::unique(written.begin(), written.end()), written.end());  // the tries of the refused write
  EXPECT_EQ(written, (std::vector<uint16_t>{0x0500, 0x050C, 0x0600, 0x0602, 0x050C, 0x0304}));
  EXPECT_EQ(m_sim.Registers().Get16(0x0602), 30000);
  EXPECT_NE(m_sim.Registers().Get16(0x0601), 99999 & 0xFFFF);
}

TEST_F(ParamScreensTest, ARestoreOfACutFileNeverSaysDoneAndWritesNothingOfTheCutLine) {
  const std::string head = std::string(kDatabase) + "\r\nProductVersion 1\r\nNostandardVersion 0\r\nRecipeVersion 1.0\r\n";
  const std::string path = TempPath("cut.txt");
  const uint16_t address = static_cast<uint16_t>(Record("P0017").Address);
  const uint16_t before = m_sim.Registers().Get16(address);
  for (const char* last : {"P0017 250", "P0017 25", "P0017 2"}) {
    SCOPED_TRACE(last);
    ASSERT_TRUE(paramfile::WriteFileText(path, head + "P0600 50.0\r\n" + last));
    CBackAndRestoryChildDlg card(*m_sys);
    card.show();
    m_openPath = QString::fromStdString(path);
    m_prompt.shown.clear();
    card.RestoreButton()->click();
    Settle(card);
    ASSERT_EQ(m_prompt.shown.size(), 1u);
    const QString text = m_prompt.shown[0].text;
    EXPECT_NE(text, QStringLiteral("下载完成"));
    EXPECT_TRUE(text.contains(QStringLiteral("可能不完整"))) << text.toStdString();
    EXPECT_EQ(m_sim.Registers().Get16(address), before) << "nothing of the cut line reaches the drive";
    EXPECT_EQ(m_sim.Registers().Get16(0x0600), 500) << "the whole lines are written";
  }
  // A code on two lines refuses the file before anything goes to the drive.
  ASSERT_TRUE(paramfile::WriteFileText(path, head + "P0600 50.0\r\nP0017 2500\r\nP0600 60.0\r\n"));
  CBackAndRestoryChildDlg card(*m_sys);
  card.show();
  m_prompt.shown.clear();
  m_sim.ClearRequestLog();
  card.RestoreButton()->click();
  Settle(card);
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_TRUE(m_prompt.shown[0].text.contains(QStringLiteral("第5行和第7行"))) << m_prompt.shown[0].text.toStdString();
  EXPECT_TRUE(WrittenAddresses().empty()) << "not even the unlock";
}

TEST_F(ParamScreensTest, ABackupWithUnreadParametersAsksBeforeSavingIt) {
  Refuse(0x0601, true, false);
  CBackAndRestoryChildDlg card(*m_sys);
  card.show();
  m_savePath = QString::fromStdString(TempPath("incomplete.txt"));
  m_prompt.answers = {CPrompt::kIdNo};
  card.BackupButton()->click();
  Settle(card);
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_EQ(m_prompt.shown[0].buttons, CPrompt::kYesNo);
  EXPECT_EQ(m_prompt.shown[0].text, QStringLiteral("1个参数读取失败：\nP0601"));
  EXPECT_FALSE(QFile::exists(m_savePath)) << "No: nothing saved";

  m_prompt.shown.clear();
  m_prompt.answers = {CPrompt::kIdYes};
  card.BackupButton()->click();
  Settle(card);
  ASSERT_EQ(m_prompt.shown.size(), 2u);
  EXPECT_EQ(m_prompt.shown[1].text, QStringLiteral("参数文件保存成功"));
  std::vector<paramfile::Entry> entries;
  ASSERT_TRUE(paramfile::ReadEntries(m_savePath.toStdString(), entries));
  EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const auto& e) { return e.code == "P0601"; }));
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.code == "P0600"; }));

  // The drive refuses one version of the file's head: the values just read
  // are saved all the same, that version is 0 in the head (readers skip it),
  // and that is told.
  Refuse(0x0202, true, false);
  m_savePath = QString::fromStdString(TempPath("noversion.txt"));
  m_prompt.shown.clear();
  m_prompt.answers = {CPrompt::kIdYes};
  card.BackupButton()->click();
  Settle(card);
  ASSERT_FALSE(m_prompt.shown.empty());
  EXPECT_TRUE(m_prompt.shown.back().text.startsWith(QStringLiteral("未能读取驱动器版本，文件头中的版本记为0。")))
      << m_prompt.shown.back().text.toStdString();
  std::vector<paramfile::Entry> saved;
  ASSERT_TRUE(paramfile::ReadEntries(m_savePath.toStdString(), saved));
  EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [](const auto& e) { return e.code == "P0600"; }));
  QFile head(m_savePath);
  ASSERT_TRUE(head.open(QIODevice::ReadOnly));
  head.readLine();
  // The version the drive did give is kept; only the refused one is 0.
  const QByteArray product = head.readLine();
  EXPECT_TRUE(product.startsWith("ProductVersion ") && product != "ProductVersion 0\r\n") << product.toStdString();
  EXPECT_EQ(head.readLine(), QByteArray("NostandardVersion 0\r\n"));
}

TEST_F(ParamScreensTest, AFileOfAnotherDatabaseIsNamedBeforeAnythingIsWritten) {
  const std::string path = TempPath("other.txt");
  ASSERT_TRUE(paramfile::WriteFileText(path, "PULSE_710.5.mdb\r\nProductVersion 1\r\nNostandardVersion 0\r\n"
                                             "RecipeVersion 1.0\r\nP0600 50.0\r\n"));
  CBackAndRestoryChildDlg card(*m_sys);
  card.show();
  m_openPath = QString::fromStdString(path);
  m_prompt.answers = {CPrompt::kIdNo};
  card.RestoreButton()->click();
  Settle(card);
  ASSERT_EQ(Texts(), std::vector<QString>{QStringLiteral("文件PULSE_710.5.mdb，驱动器ECAT_210.5.mdb")});
  EXPECT_TRUE(m_sim.RequestLog().empty()) << "not even the unlock";

  m_prompt.shown.clear();
  m_prompt.answers = {CPrompt::kIdYes};
  card.RestoreButton()->click();
  Settle(card);
  EXPECT_EQ(Texts().back(), QStringLiteral("下载完成"));
  EXPECT_EQ(m_sim.Registers().Get16(0x0600), 500);

  // Without a drive nothing starts.
  m_sys->m_nConnected = 0;
  m_prompt.shown.clear();
  card.BackupButton()->click();
  Settle(card);
  card.RestoreButton()->click();
  Settle(card);
  EXPECT_EQ(Texts(), (std::vector<QString>{QStringLiteral("设备未连接"), QStringLiteral("设备未连接")}));
  m_sys->m_nConnected = 1;
  SavePicture(&card, "backup-restore-card.png");
}

TEST(RealTimeMonitorText, StateWordsInBinaryWithTenDigitsAtLeast) {
  EXPECT_EQ(realtimemonitor::BinaryText(5), "0000000101");
  EXPECT_EQ(realtimemonitor::BinaryText(0), "0000000000");
  EXPECT_EQ(realtimemonitor::BinaryText(0x5A5), "10110100101");
  EXPECT_EQ(realtimemonitor::BinaryText(-1), std::string(32, '1'));
}

TEST(RealTimeMonitorText, ItemsNameTheirUnitOnlyWhenTheyHaveOne) {
  struct Case {
    const char* unit;
    const char* shown;
  } cases[] = {{"rpm", "速度[rpm]"}, {"", "惯量比"}, {"-", "惯量比[-]"}};
  for (const Case& c : cases) {
    CDBPARAMETER record;
    record.Name = c.unit[0] == 'r' ? "速度" : "惯量比";
    record.Unit = c.unit;
    EXPECT_EQ(realtimemonitor::ItemText(record, false), c.shown) << c.unit;
  }
}

TEST_F(ParamScreensTest, TheRealTimeMonitorShowsValuesThatChangeInTheDrive) {
  sim::InstallMonitorSequence(m_sim.Registers());
  m_sim.Registers().Set16(0x0912, 5);  // P0918, DI state
  m_sim.Registers().Set32(0x0924, static_cast<uint32_t>(-42));
  CDlgParamRealData dlg(*m_sys, nullptr);
  EXPECT_EQ(dlg.ShownCodes(), (std::vector<std::string>{"P0912", "P0918", "P0936"}));
  EXPECT_FALSE(dlg.IsPolling()) << "reads only while shown";
  dlg.show();
  ASSERT_TRUE(WaitFor([&] { return !dlg.ValueField(2)->text().isEmpty(); }, 3000));
  EXPECT_EQ(dlg.ValueField(1)->text(), "0000000101");
  EXPECT_EQ(dlg.ValueField(2)->text(), "-42");
  // The temperature steps once a second: a new value within the period.
  const QString first = dlg.ValueField(0)->text();
  EXPECT_TRUE(WaitFor([&] { return dlg.ValueField(0)->text() != first; }, 2500)) << first.toStdString();
  SavePicture(&dlg, "real-time-monitor.png");

  // Choosing P0918 in the first list shows it in binary at the next tick.
  const auto& records = dlg.MonitorRecords();
  const auto it = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.NUM == "P0918"; });
  ASSERT_NE(it, records.end());
  EXPECT_TRUE(dlg.List(0)->itemText(int(it - records.begin())).startsWith(QStringLiteral("DI状态[")));
  dlg.OnSelChange(0, int(it - records.begin()));
  EXPECT_TRUE(WaitFor([&] { return dlg.ValueField(0)->text() == "0000000101"; }, 2500));
  // A read that fails empties the field until a read succeeds again.
  m_sim.GetFaults().DropReplies();
  EXPECT_TRUE(WaitFor([&] { return dlg.ValueField(0)->text().isEmpty(); }, 8000));
  m_sim.GetFaults().Clear();
  EXPECT_TRUE(WaitFor([&] { return dlg.ValueField(0)->text() == "0000000101"; }, 8000));
  dlg.hide();
  EXPECT_FALSE(dlg.IsPolling());
}

TEST_F(ParamScreensTest, TheMonitorPageRefreshesTheRowsOnScreen) {
  sim::InstallMonitorSequence(m_sim.Registers());
  CMonitorChildDialog page(*m_sys);
  page.resize(760, 250);
  page.OnSize(0, 760, 250);
  QTreeWidget* tree = page.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("显示参数"));
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("运行状态"));
  const std::vector<std::string> codes = page.Display().Codes();
  ASSERT_GT(codes.size(), 12u);
  EXPECT_EQ(codes.front(), "P0900");
  QAbstractItemModel* model = page.Table()->model();
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("通信地址"));
  EXPECT_EQ(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(182, 218, 218));
  EXPECT_EQ(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(224, 239, 239));

  page.show();
  const int tempRow = int(std::find(codes.begin(), codes.end(), "P0912") - codes.begin());
  auto cell = [&](int row, int col) { return model->index(row, col).data().toString(); };
  ASSERT_TRUE(WaitFor([&] { return cell(tempRow, 3) != "--"; }, 3000));
  EXPECT_EQ(cell(tempRow, 4), QStringLiteral("℃"));
  const QString first = cell(tempRow, 3);
  EXPECT_TRUE(WaitFor([&] { return cell(tempRow, 3) != first; }, 2500)) << "the value steps once a second";
  SavePicture(&page, "monitor-page.png");

  // Only the rows on screen are read; after a scroll the new ones are.
  const int last = int(codes.size()) - 1;
  CDBPARAMETER lastRecord = Record(codes.back());
  EXPECT_EQ(cell(last, 3), "--");
  page.Table()->scrollToBottom();
  EXPECT_TRUE(WaitFor([&] {
    const auto reads = ReadAddresses();
    return std::find(reads.begin(), reads.end(), uint16_t(lastRecord.Address)) != reads.end();
  }, 3000));

  // A sub-group shows its own rows.
  tree->setCurrentItem(tree->topLevelItem(0)->child(1));
  EXPECT_EQ(page.Display().Codes().front(), "P0918");
  page.hide();
  EXPECT_FALSE(page.IsPolling());
}

}  // namespace

namespace {

// A monitor window of the parameter screens, made and shown on the test's
// catalogue.
struct MonitorWindow {
  const char* name;
  std::function<QWidget*(CSysParam&)> make;
};

const MonitorWindow kMonitors[] = {
    {"monitor page",
     [](CSysParam& sys) -> QWidget* {
       auto* page = new CMonitorChildDialog(sys);
       page->resize(760, 250);
       page->OnSize(0, 760, 250);
       return page;
     }},
    {"real-time monitor", [](CSysParam& sys) -> QWidget* { return new CDlgParamRealData(sys, nullptr); }},
};

}  // namespace

// On a drive that stops answering, the monitors' reads wait on their queue:
// the window's thread runs on while they try. Closed while a read waits,
// the window goes within the bound of the read in flight, its reports
// after that find no window, and nothing more is read for it.
TEST_F(ParamScreensTest, MonitorsOnASilentDriveLeaveTheWindowRunningAndEndWithIt) {
  sim::InstallMonitorSequence(m_sim.Registers());
  for (const MonitorWindow& m : kMonitors) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(m.name) + " round " + std::to_string(round));
      QWidget* window = m.make(*m_sys);
      window->show();
      // Reading: the drive has been asked for values.
      ASSERT_TRUE(WaitFor([&] { return !ReadAddresses().empty(); }, 5000));
      m_sim.Freeze();
      m_sim.ClearRequestLog();
      QElapsedTimer clock;
      clock.start();
      const int watchMs = 600 + 300 * round;
      // Watched for at least watchMs, and until the next read has gone out
      // (on a loaded machine the read in flight may take its whole time-out).
      const qint64 stall = twtest::LongestStallMs(
          [] {}, [&] { return clock.elapsed() >= watchMs && !m_sim.RequestLog().empty(); }, watchMs + 5000);
      EXPECT_LT(stall, 150) << "the window's thread waited for the drive";
      EXPECT_FALSE(m_sim.RequestLog().empty()) << "the reads went on meanwhile";
      clock.restart();
      delete window;
      EXPECT_LT(clock.elapsed(), 1500) << "closing waits only for the read in flight";
      m_sim.Resume();
      ASSERT_TRUE(CDriveCommands::DrainReleased(10000));
      QTest::qWait(50);
      m_sim.ClearRequestLog();
      QTest::qWait(400);
      EXPECT_TRUE(m_sim.RequestLog().empty()) << "read after its window was gone";
    }
  }
}
