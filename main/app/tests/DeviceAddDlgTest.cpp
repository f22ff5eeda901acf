// The add-device dialog: the product and database choice from the stored
// settings, the database search by version, the choices written on OK, and
// online identification of the simulated drive, and an emergency stop
// clicked meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "AppTestSupport.h"
#include "CDeviceAddDlg.h"
#include "CEmergencyStop.h"
#include "CPortTable.h"
#include "CScriptedPrompt.h"
#include "CSysParam.h"
#include "DriveSim.h"
#include "LinkOperations.h"
#include "RequestLogQuery.h"
#include "ThreadStall.h"
#include "TranslateDialog.h"
#include "common/ini/GbkText.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Clicks the identify button and waits for the identification's end.
bool Identify(CDeviceAddDlg& dialog) {
  QTest::mouseClick(dialog.IdentifyButton(), Qt::LeftButton);
  QElapsedTimer t;
  t.start();
  while (dialog.Identifying()) {
    if (t.elapsed() > 20000) return false;
    QTest::qWait(5);
  }
  return true;
}

// The device queries among a simulated device's requests.
size_t DeviceQueries(const requestlog::Log& log) {
  return static_cast<size_t>(
      std::count_if(log.begin(), log.end(), [](const sim::RequestRecord& r) { return r.function == 0x45; }));
}

QStringList Items(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

class DeviceAddTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    folder = std::make_unique<TempDataFolder>();
    devices = folder->File("Devices/");
    std::filesystem::create_directories(devices);
    std::filesystem::create_directories(folder->File("tty"));
    CPortTable::SetSysClassTtyRoot(folder->File("tty"));  // no system ports
    sys = std::make_unique<CSysParam>();
    sys->m_strDevicesFolder = devices;
    sys->m_branding.SeriesName = "DD3系列;DD2系列";
  }
  void TearDown() override {
    sys.reset();
    CPortTable::ClearAliases();
    CPortTable::SetSysClassTtyRoot("");
    folder.reset();
  }
  // The simulated drive on COM port, the settings' port, answering the
  // given version (0x0200) and type (0x0100).
  void DriveOn(sim::DriveSim& drive, int port, uint16_t version, uint16_t type) {
    CPortTable::SetAlias(port, drive.Start());
    sys->ComNum = port;
    drive.Registers().Set16(0x0200, version);
    drive.Registers().Set16(0x0100, type);
  }
  void Databases(std::initializer_list<const char*> names) {
    for (const char* n : names) tw::WriteFileBytes(devices + n, "");
  }

  std::unique_ptr<TempDataFolder> folder;
  std::string devices;
  std::unique_ptr<CSysParam> sys;
};

TEST_F(DeviceAddTest, StoredDatabaseSelectsItsSeriesModelAndVersion) {
  Databases({"A_209.0.mdb", "A_210.5.mdb", "A_310.5.mdb", "P_710.5.mdb", "E_3310.5.mdb"});
  sys->m_strDSN = "A_210.5.mdb";
  CDeviceAddDlg dialog(*sys);
  EXPECT_EQ(dialog.SeriesList()->currentIndex(), 1);
  EXPECT_EQ(dialog.ModelList()->currentText(), U("ECAT型"));
  EXPECT_EQ(dialog.ModelList()->currentData().toInt(), 2);
  EXPECT_EQ(dialog.VersionList()->currentText(), "A_210.5");
  EXPECT_TRUE(dialog.DdlRadio()->isChecked());
  // Series index 0 offers the models 33 and 34.
  dialog.SeriesList()->setCurrentIndex(0);
  emit dialog.SeriesList()->activated(0);
  EXPECT_EQ(dialog.ModelList()->currentData().toInt(), 33);
  EXPECT_EQ(Items(dialog.VersionList()), QStringList{"E_3310.5"});
}

TEST_F(DeviceAddTest, StoredRotaryDatabaseMapsBackToItsModelAndDdrListsItsGroup) {
  Databases({"A_209.0.mdb", "A_210.5.mdb", "A_310.5.mdb", "A_311.0.mdb"});
  sys->m_strDSN = "A_310.5.mdb";
  CDeviceAddDlg dialog(*sys);
  EXPECT_EQ(dialog.ModelList()->currentData().toInt(), 2);
  // No radio was on while the choice ran: the linear databases are listed,
  // from the last found to the first, and the first of them is selected.
  EXPECT_EQ(Items(dialog.VersionList()), (QStringList{"A_210.5", "A_209.0"}));
  EXPECT_EQ(dialog.VersionList()->currentIndex(), 0);
  EXPECT_TRUE(dialog.DdlRadio()->isChecked());
  QTest::mouseClick(dialog.DdrRadio(), Qt::LeftButton);
  EXPECT_EQ(Items(dialog.VersionList()), (QStringList{"A_311.0", "A_310.5"}));
  EXPECT_EQ(dialog.VersionList()->currentIndex(), 0);
}

TEST_F(DeviceAddTest, DatabaseForAVersionIsTheNearestBelowInItsThousand) {
  Databases({"X_200.0.mdb", "X_205.0.mdb", "Y_205.0.mdb", "X_210.5.mdb", "Z_190.0.mdb", "W_299.9.mdb"});
  CDeviceAddDlg dialog(*sys);
  struct Case {
    int version;
    const char* file;
  };
  const Case cases[] = {
      {2105, "X_210.5.mdb"},  // exact
      {2104, "X_205.0.mdb"},  // nearest below; of two at one distance the first found
      {2300, "X_210.5.mdb"},  // 195 tenths below
      {2359, "X_210.5.mdb"},  // 254 tenths: still accepted
      {2360, ""},             // 255 tenths: too far
      {2000, "X_200.0.mdb"},
      {1999, "Z_190.0.mdb"},
      {3010, ""},  // 2999 is 11 below but in another thousand
  };
  for (const Case& c : cases) EXPECT_EQ(dialog.FindDatabaseForVersion(c.version), c.file) << c.version;
}

// A file whose name is not wholly a version is neither listed nor chosen,
// never as its leading digits ("B_210.6x" is no 2106) nor as version 0; a
// stored database of such a name selects nothing.
TEST_F(DeviceAddTest, NameThatIsNoVersionIsNeverListedOrChosen) {
  Databases({"A_210.5.mdb", "B_210.6x.mdb", "C_2,106.mdb", "D.mdb", "E_.mdb", "F_1e3.mdb", "G_210.7.MDB"});
  sys->m_strDSN = "B_210.6x.mdb";
  CDeviceAddDlg dialog(*sys);
  EXPECT_EQ(dialog.SeriesList()->currentIndex(), 0);
  EXPECT_EQ(dialog.ModelList()->currentData().toInt(), 33);
  EXPECT_EQ(dialog.FindDatabaseForVersion(2106), "A_210.5.mdb");
  EXPECT_EQ(dialog.FindDatabaseForVersion(2108), "G_210.7.MDB");
  EXPECT_EQ(dialog.FindDatabaseForVersion(100), "");
  dialog.SeriesList()->setCurrentIndex(1);
  emit dialog.SeriesList()->activated(1);
  EXPECT_EQ(dialog.ModelList()->currentData().toInt(), 2);
  EXPECT_EQ(Items(dialog.VersionList()), (QStringList{"G_210.7", "A_210.5"}));
}

TEST_F(DeviceAddTest, ConfirmWritesTheChoicesIntoTheSettings) {
  Databases({"A_210.5.mdb", "A_310.5.mdb"});
  CPortTable::SetAlias(7, "/dev/null");
  CPortTable::SetAlias(9, "/dev/null");
  sys->ComNum = 9;
  sys->ComBaud = 115200;
  sys->ModAddr = 12;
  sys->Protocol = "8-E-1";
  sys->m_strDSN = "A_210.5.mdb";
  sys->m_nModelCode = 77;
  CDeviceAddDlg dialog(*sys);
  EXPECT_EQ(dialog.PortList()->currentText(), "COM9 (null)");
  EXPECT_EQ(dialog.BaudList()->currentText(), "115200");
  EXPECT_EQ(dialog.StationList()->currentText(), "12");
  EXPECT_EQ(dialog.FormatList()->currentText(), "8-E-1");

  dialog.PortList()->setCurrentIndex(0);
  dialog.FormatList()->setCurrentIndex(3);
  QTest::mouseClick(dialog.DdrRadio(), Qt::LeftButton);
  dialog.OnConfirm();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.GetDatabaseFileName(), "A_310.5.mdb");
  EXPECT_EQ(sys->ComNum, 7);
  EXPECT_EQ(sys->Protocol, "8-N-1");
  EXPECT_EQ(sys->ComBaud, 115200);
  EXPECT_EQ(sys->m_nModelCode, 2);
  EXPECT_EQ(sys->m_nLinearDirectDrive, 0);
  EXPECT_EQ(sys->m_nDirectDriveRotary, 1);
  EXPECT_EQ(sys->m_strDeviceName, "ECAT型");

  // Without a version: no database name, the model code is kept, no flag.
  Databases({});
  std::filesystem::remove(devices + "A_210.5.mdb");
  std::filesystem::remove(devices + "A_310.5.mdb");
  sys->m_nModelCode = 77;
  sys->ModAddr = 0;
  CDeviceAddDlg empty(*sys);
  EXPECT_EQ(empty.StationList()->currentIndex(), -1);
  empty.OnConfirm();
  EXPECT_EQ(empty.GetDatabaseFileName(), "");
  EXPECT_EQ(sys->m_nModelCode, 77);
  EXPECT_EQ(sys->m_nLinearDirectDrive + sys->m_nDirectDriveRotary, 0);
  EXPECT_EQ(sys->ModAddr, 0);
}

TEST_F(DeviceAddTest, IdentificationSelectsTheConnectedDrivesDatabase) {
  Databases({"A_210.5.mdb", "A_300.0.mdb", "A_310.0.mdb"});
  sim::DriveSim drive;
  DriveOn(drive, 31, 2105, 20000);
  CScriptedPrompt prompt;
  CDeviceAddDlg dialog(*sys);
  ASSERT_TRUE(Identify(dialog));
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_TRUE(dialog.DdrRadio()->isChecked());
  EXPECT_EQ(dialog.ModelList()->currentData().toInt(), 2);
  // 2105 on a rotary drive is looked for as 3105: the nearest below is 3100.
  EXPECT_EQ(dialog.VersionList()->currentText(), "A_310.0");
  EXPECT_FALSE(IsPortOpen(sys->GetDriveAccess())) << "identification leaves the port closed";

  // A version the program has no database for.
  drive.Registers().Set16(0x0200, 2999);
  drive.Registers().Set16(0x0100, 30000);
  ASSERT_TRUE(Identify(dialog));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("软件未集成当前版本：299.9"));
  EXPECT_TRUE(dialog.DdlRadio()->isChecked());

  // A version register that does not answer changes nothing, silently.
  prompt.shown.clear();
  dialog.VersionList()->setCurrentIndex(0);
  const QString before = dialog.VersionList()->currentText();
  drive.GetFaults().SetException(0x0200, 2);
  ASSERT_TRUE(Identify(dialog));
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(dialog.VersionList()->currentText(), before);
  EXPECT_FALSE(IsPortOpen(sys->GetDriveAccess()));
}

// A stored baud rate the list does not hold leaves it without a choice:
// identification opens the port at the stored rate, which does not become 0.
TEST_F(DeviceAddTest, IdentificationKeepsAStoredBaudRateTheListDoesNotHold) {
  Databases({"A_210.5.mdb"});
  sim::DriveSim drive;
  CPortTable::SetAlias(33, drive.Start());
  sys->ComNum = 33;
  sys->ComBaud = 9600;
  drive.Registers().Set16(0x0200, 2105);
  CScriptedPrompt prompt;
  CDeviceAddDlg dialog(*sys);
  ASSERT_EQ(dialog.BaudList()->currentIndex(), -1);
  ASSERT_TRUE(Identify(dialog));
  EXPECT_EQ(sys->ComBaud, 9600);
  EXPECT_EQ(drive.CurrentLineSettings().baud, 9600) << "the port opened at another rate";
  EXPECT_EQ(dialog.VersionList()->currentText(), "A_210.5") << "the drive was not identified";
  dialog.OnConfirm();
  EXPECT_EQ(sys->ComBaud, 9600);
}

TEST_F(DeviceAddTest, IdentificationWithoutPortsOrWithAPortThatWontOpenSaysSo) {
  CScriptedPrompt prompt;
  {
    CDeviceAddDlg dialog(*sys);
    EXPECT_EQ(dialog.PortList()->count(), 0);
    QTest::mouseClick(dialog.IdentifyButton(), Qt::LeftButton);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, U("未检测到串口设备！"));
  }
  prompt.shown.clear();
  CPortTable::SetAlias(5, folder->File("no-such-tty"));
  CDeviceAddDlg dialog(*sys);
  ASSERT_TRUE(Identify(dialog));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("打开串口失败，请检查:\n 1 串口连接是否正常；\n 2 串口是否被占用；"));
}

// A drive that answers nothing: the port is opened and the drive asked on
// the dialog's queue while the dialog runs on, busy bar shown, identify and
// confirm disabled; a second click meanwhile asks nothing more. The device
// query unanswered in all its tries leaves the product choice as it was and
// the port closed; once the drive answers again, identification goes
// through.
TEST_F(DeviceAddTest, IdentificationOnASilentDriveNeverStallsTheDialog) {
  Databases({"A_210.5.mdb", "A_310.0.mdb"});
  sim::DriveSim drive;
  DriveOn(drive, 32, 2105, 20000);
  CScriptedPrompt prompt;
  CDeviceAddDlg dialog(*sys);
  dialog.show();
  const QString before = dialog.VersionList()->currentText();
  drive.Freeze();
  drive.ClearRequestLog();
  bool clicked = false, busyShown = false;
  QPixmap busyPicture;
  const qint64 stall = twtest::LongestStallMs(
      [&] {
        clicked = true;
        QTest::mouseClick(dialog.IdentifyButton(), Qt::LeftButton);
        busyShown = dialog.Identifying() && dialog.IdentifyProgress()->isVisible() &&
                    !dialog.IdentifyButton()->isEnabled() && !dialog.ConfirmButton()->isEnabled();
        busyPicture = dialog.grab();
        dialog.OnIdentify();  // the second click: refused while the first runs
        dialog.OnConfirm();   // and no confirm on the port in use
      },
      [&] { return clicked && !dialog.Identifying(); }, 30000);
  EXPECT_LT(stall, 150) << "the dialog's thread waited for the drive";
  EXPECT_TRUE(busyShown);
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(busyPicture.save(QString(TW_ARTIFACT_DIR) + "/device-add-identifying.png"));
  EXPECT_EQ(dialog.result(), 0) << "not confirmed while identifying";
  EXPECT_FALSE(dialog.IdentifyProgress()->isVisible());
  EXPECT_TRUE(dialog.IdentifyButton()->isEnabled());
  EXPECT_TRUE(dialog.ConfirmButton()->isEnabled());
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(dialog.VersionList()->currentText(), before);
  EXPECT_FALSE(IsPortOpen(sys->GetDriveAccess()));
  // One identification's requests: the device query with its tries (a
  // device that leaves it unanswered is asked nothing more), nothing else.
  const requestlog::Log asked = drive.RequestLog();
  EXPECT_EQ(asked.size(), static_cast<size_t>(CDeviceAddDlg::kIdentifyTries));
  EXPECT_EQ(DeviceQueries(asked), asked.size());

  drive.Resume();
  drive.ClearRequestLog();
  ASSERT_TRUE(Identify(dialog));
  EXPECT_TRUE(dialog.DdrRadio()->isChecked());
  EXPECT_EQ(dialog.VersionList()->currentText(), "A_310.0");
  // Once answered, the version and the type are read; nothing is written.
  const requestlog::Log again = drive.RequestLog();
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.front().function, 0x45);
  EXPECT_EQ(requestlog::ReadRegistersAsked(again), (std::vector<uint16_t>{0x0200, 0x0100}));
  EXPECT_EQ(requestlog::WriteCount(again), 0u);
  EXPECT_TRUE(dialog.grab().save(QString(TW_ARTIFACT_DIR) + "/device-add-identified.png"));
}

// The dialog cancelled, closed or deleted while a silent device is asked:
// the identification makes no further try (it does not go on asking behind
// the closed dialog, beside the main frame's poll that resumes after a
// cancel), leaves the port closed and says nothing.
TEST_F(DeviceAddTest, IdentificationEndsWhenTheDialogIsCancelledOrClosed) {
  Databases({"A_210.5.mdb", "A_310.0.mdb"});
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<CDeviceAddDlg>&)> end;
  };
  const Case cases[] = {
      {"the cancel button clicked",
       [](std::unique_ptr<CDeviceAddDlg>& d) {
         for (QPushButton* b : d->findChildren<QPushButton*>())
           if (ControlId(b) == CDeviceAddDlg::kCancelButton) QTest::mouseClick(b, Qt::LeftButton);
       }},
      {"Esc", [](std::unique_ptr<CDeviceAddDlg>& d) { QTest::keyClick(d.get(), Qt::Key_Escape); }},
      {"the window closed", [](std::unique_ptr<CDeviceAddDlg>& d) { d->close(); }},
      {"the dialog deleted", [](std::unique_ptr<CDeviceAddDlg>& d) { d.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::DriveSim drive;
    DriveOn(drive, 35, 2105, 20000);
    drive.Freeze();
    CScriptedPrompt prompt;
    auto dialog = std::make_unique<CDeviceAddDlg>(*sys);
    dialog->show();
    const QString before = dialog->VersionList()->currentText();
    drive.ClearRequestLog();
    QTest::mouseClick(dialog->IdentifyButton(), Qt::LeftButton);
    // Ended while its second try is under way, with eight more to come.
    ASSERT_TRUE(drive.WaitForRequests(2, std::chrono::milliseconds(5000)));
    c.end(dialog);
    QElapsedTimer t;
    t.start();
    // The try under way ends at once; allow it its whole reply time.
    while (t.elapsed() < 600) QTest::qWait(10);
    const size_t asked = DeviceQueries(drive.RequestLog());
    while (t.elapsed() < 1100) QTest::qWait(10);
    EXPECT_EQ(DeviceQueries(drive.RequestLog()), asked) << "still asking after the dialog had gone";
    EXPECT_LE(asked, 3u);
    EXPECT_EQ(requestlog::WriteCount(drive.RequestLog()), 0u);
    EXPECT_FALSE(IsPortOpen(sys->GetDriveAccess()));
    EXPECT_TRUE(prompt.shown.empty());
    if (dialog) {
      EXPECT_FALSE(dialog->Identifying());
      EXPECT_EQ(dialog->result(), QDialog::Rejected);
      EXPECT_EQ(dialog->VersionList()->currentText(), before);
      EXPECT_TRUE(dialog->IdentifyButton()->isEnabled());
    }
    dialog.reset();
    EXPECT_TRUE(CDriveCommands::DrainReleased(5000));
  }
}

// An emergency stop clicked while the identification asks the chosen port
// (the main frame's 急停 stays within reach of the dialog): a device there
// that has not answered as a drive gets nothing but the read-only device
// query, and the stop is told at once, between two of its tries with the
// port closed, that it did not reach a drive; a drive that answers gets
// the stop right after its answer. A drive whose first device queries are
// lost is still found by a later try, and identified as before.
TEST_F(DeviceAddTest, AStopClickedWhileThePortIsAskedIsWrittenOnlyToADriveThatAnswered) {
  Databases({"A_210.5.mdb", "A_310.0.mdb"});
  struct Case {
    const char* name;
    bool answers;
    int lostQueries;   // the first device queries that get no reply
    size_t asked;      // the device queries of the identification
  };
  const size_t allTries = CDeviceAddDlg::kIdentifyTries;
  const Case cases[] = {
      {"a device that never answers", false, 0, allTries},
      {"the drive, its replies slow", true, 0, 1},
      {"the drive, its first 3 device queries lost", true, 3, 4},
      {"the drive, all but its last device query lost", true, CDeviceAddDlg::kIdentifyTries - 1, allTries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::DriveSim drive;
    DriveOn(drive, 34, 2105, 20000);
    // Each reply late, so that the click finds the identification under way.
    if (!c.answers) {
      drive.Freeze();
    } else if (c.lostQueries == 0) {
      drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(120));
    } else {
      drive.GetFaults().ApplyTo(0x45);
      drive.GetFaults().DropReplies(c.lostQueries);
    }
    CScriptedPrompt prompt;
    CDeviceAddDlg dialog(*sys);
    const QString before = dialog.VersionList()->currentText();
    CEmergencyStop estop(&dialog, CEmergencyStop::Serial(sys->GetDriveAccess()));
    bool stopDone = false, reached = false, toldWhileAsking = false;
    QString reason;
    qint64 toldMs = -1;
    drive.ClearRequestLog();
    QTest::mouseClick(dialog.IdentifyButton(), Qt::LeftButton);
    // The click comes as the first request reaches the port.
    ASSERT_TRUE(drive.WaitForRequests(1, std::chrono::milliseconds(5000)));
    QElapsedTimer sinceClick;
    sinceClick.start();
    estop.Post(1, [&](bool r, const QString& why) {
      stopDone = true;
      reached = r;
      reason = why;
      toldMs = sinceClick.elapsed();
      toldWhileAsking = dialog.Identifying();
    });
    QElapsedTimer t;
    t.start();
    while ((dialog.Identifying() || !stopDone) && t.elapsed() < 20000) QTest::qWait(5);
    ASSERT_TRUE(stopDone);
    ASSERT_FALSE(dialog.Identifying());
    EXPECT_FALSE(IsPortOpen(sys->GetDriveAccess())) << "identification leaves the port closed";
    const requestlog::Log asked = drive.RequestLog();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().function, 0x45) << "the port's device was asked whether it is a drive first";
    EXPECT_EQ(DeviceQueries(asked), c.asked);
    const std::vector<uint32_t> stops = requestlog::WritesTo(asked, 0x2002);
    if (!c.answers || c.lostQueries > 0) {
      // Clicked during the first, unanswered try: nothing reaches the
      // device, and the stop is told so as soon as that try has ended, not
      // after the identification's last try.
      EXPECT_EQ(requestlog::WriteCount(asked), 0u) << "written to a device that had not answered as a drive";
      EXPECT_FALSE(reached);
      EXPECT_EQ(reason.toStdString(), CEmergencyStop::ReasonText(estop::Failure::kPortClosed).toStdString());
      EXPECT_TRUE(toldWhileAsking) << "told only once the identification had ended";
      EXPECT_LT(toldMs, 1000) << "the stop waited for more than the try under way";
    } else {
      EXPECT_TRUE(reached) << reason.toStdString();
      EXPECT_EQ(stops, std::vector<uint32_t>{1});
      EXPECT_EQ(drive.Registers().Get16(estop::kRegister), 1);
    }
    if (!c.answers) {
      EXPECT_EQ(dialog.VersionList()->currentText(), before);
      continue;
    }
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(dialog.VersionList()->currentText(), "A_310.0") << "the drive was identified";
  }
}

}  // namespace
