// The scan dialog over the test's own veth pairs only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "CEtherCATDeviceScanDlg.h"
#include "ThreadStall.h"
#include "DataPrompts.h"
#include "EcatSegmentFixture.h"
#include "EcatSysParam.h"
#include "common/ini/DataFolder.h"

using namespace ecat;

namespace {

class ScanDialogTest : public ectest::SegmentFixture {
 protected:
  void SetUp() override {
    data = ectest::MakeTempDir() + "/";
    ectest::RunCommand("mkdir -p " + data + "Devices && touch " + data + "Devices/Q_210.1.mdb");
    tw::SetDataFolder(data);
    dataprompt::SetHandler([](void*, const std::string&, unsigned) { return int(dataprompt::kIdOk); });
  }
  void TearDown() override {
    dataprompt::SetHandler({});
    tw::SetDataFolder("");
    SegmentFixture::TearDown();
    ectest::RunCommand("rm -rf " + data);
  }
  QString Cell(QTableView* v, int row, int col) { return v->model()->index(row, col).data().toString(); }
  // Back when the dialog's probe or scan on its queue is over.
  static bool Settled(CEtherCATDeviceScanDlg& dlg) {
    return twtest::LongestStallMs([] {}, [&] { return dlg.DriveIdle(); }, 30000) >= 0 && dlg.DriveIdle();
  }
  std::string data;
};

TEST_F(ScanDialogTest, OffersTheSegmentAndListsItsSlaves) {
  StartSegment(2);
  seg.Slave(2).SetAbort(0x2002, 1, 0x06020000);
  ectest::VethNetns empty;
  std::string why;
  ASSERT_TRUE(empty.Create(&why)) << why;
  CSysParam sys;
  sys.LoadSettings();
  std::vector<std::string> ours{empty.master, net.master};
  CEtherCATDeviceScanDlg dlg(&sys, nullptr, [&] { return ours; });
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("EtherCAT 扫描"));
  ASSERT_TRUE(Settled(dlg));
  ASSERT_EQ(dlg.AdapterCombo()->count(), 1);
  EXPECT_EQ(dlg.AdapterCombo()->currentText().toStdString(), net.master);
  EXPECT_EQ(dlg.SlaveList()->model()->rowCount(), 0);
  QTest::mouseClick(dlg.ScanButton(), Qt::LeftButton);
  ASSERT_TRUE(Settled(dlg));
  QTableView* list = dlg.SlaveList();
  ASSERT_EQ(list->model()->rowCount(), 2);
  EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("从站地址"));
  EXPECT_EQ(Cell(list, 0, 0), "");
  EXPECT_EQ(Cell(list, 0, 1), "1");
  EXPECT_EQ(Cell(list, 0, 2), "Q_210.1.mdb");
  // Not ours, with the slave's own reason: its abort code and meaning.
  EXPECT_EQ(Cell(list, 1, 2), QString::fromUtf8("非我司设备（register 0x0200 of station 2: slave 2 aborted the transfer "
                                                "of object 0x2002:01: SDO abort code 0x06020000 (the object does "
                                                "not exist in the object dictionary)）"));
  EXPECT_EQ(list->model()->index(1, 2).data(Qt::ToolTipRole).toString(), Cell(list, 1, 2));
  EXPECT_TRUE(dlg.ReasonLabel()->isHidden());
  EXPECT_EQ(dlg.GetAdapterDescription(), net.master);
  ASSERT_EQ(dlg.GetResults().size(), 2u);
  EXPECT_EQ(dlg.GetResults()[0].kind, 0);
  if (HasFailure() || std::getenv("TW_KEEP_PICTURES")) {
    std::string png = ectest::MakeTempDir() + "/scan-dialog.png";
    dlg.grab().save(QString::fromStdString(png));
    std::cerr << "picture of the dialog: " << png << "\n";
  }
  // The address and text columns share the table's whole width.
  dlg.show();
  QApplication::processEvents();
  QHeaderView* header = list->horizontalHeader();
  EXPECT_EQ(header->length(), list->viewport()->width());
  EXPECT_GT(header->sectionSize(1), 90);
  EXPECT_GT(header->sectionSize(2), 200);
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(dlg.grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-scan-dialog.png"));
  // The segment gone: the next scan empties the list and says why.
  seg.unplugged = true;
  QTest::mouseClick(dlg.ScanButton(), Qt::LeftButton);
  ASSERT_TRUE(Settled(dlg));
  EXPECT_EQ(list->model()->rowCount(), 0);
  EXPECT_TRUE(dlg.GetResults().empty());
  EXPECT_FALSE(dlg.ReasonLabel()->isHidden());
  EXPECT_EQ(dlg.ReasonLabel()->text().toStdString(), "no slave answers on " + net.master);
}

// The probe and the scan wait for the segment on the dialog's queue: a
// segment that answers late keeps the scan waiting, never the window's
// thread; the scan and OK buttons stay disabled until the scan is over,
// and a scan asked for while the adapters are probed runs after the probe.
TEST_F(ScanDialogTest, TheProbeAndTheScanLeaveTheWindowAnswering) {
  StartSegment(1);
  CSysParam sys;
  std::vector<std::string> ours{net.master};
  bool disabledWhileProbing = false;
  std::unique_ptr<CEtherCATDeviceScanDlg> dlg;
  const qint64 opening = twtest::LongestStallMs(
      [&] {
        dlg = std::make_unique<CEtherCATDeviceScanDlg>(&sys, nullptr, [&] { return ours; });
        disabledWhileProbing = !dlg->ScanButton()->isEnabled() && !dlg->OkButton()->isEnabled();
        dlg->OnScan();
      },
      [&] { return dlg && dlg->DriveIdle(); }, 30000);
  ASSERT_TRUE(dlg && dlg->DriveIdle());
  EXPECT_TRUE(disabledWhileProbing);
  EXPECT_EQ(dlg->SlaveList()->model()->rowCount(), 1) << "the scan asked for during the probe";
  EXPECT_TRUE(dlg->ScanButton()->isEnabled());
  EXPECT_TRUE(dlg->OkButton()->isEnabled());
  // Every frame answered late, as on a slow line: the scan takes its time.
  seg.lateUs = 2000;
  seg.latePercent = 100;
  QElapsedTimer scanTime;
  bool disabledWhileScanning = false, clicked = false;
  const qint64 scanning = twtest::LongestStallMs(
      [&] {
        clicked = true;
        scanTime.start();
        QTest::mouseClick(dlg->ScanButton(), Qt::LeftButton);
        disabledWhileScanning = !dlg->ScanButton()->isEnabled() && !dlg->OkButton()->isEnabled();
      },
      [&] { return clicked && dlg->DriveIdle(); }, 30000);
  const qint64 took = scanTime.elapsed();
  ASSERT_TRUE(dlg->DriveIdle());
  EXPECT_TRUE(disabledWhileScanning);
  EXPECT_EQ(dlg->SlaveList()->model()->rowCount(), 1);
  // Every answer is held 2 ms and each of the scan's datagrams waits for
  // its own: the scan takes more than 100 ms on any machine, long enough
  // for a window waiting on it to show against the stall bound below.
  EXPECT_GT(took, 100) << "the scan was expected to wait for the late answers";
  EXPECT_LT(opening, 100) << "the window's thread waited for the probe";
  // Waiting for the scan would stall the thread for about the scan's whole
  // time (more than 100 ms); a loaded machine alone stalls it for less.
  EXPECT_LT(scanning, std::max<qint64>(100, took / 2))
      << "the window's thread waited " << scanning << " ms of the scan's " << took << " ms";
}

TEST_F(ScanDialogTest, TellsWhyNoAdapterIsOffered) {
  StartSegment(1);
  seg.unplugged = true;
  CSysParam sys;
  std::vector<std::string> ours{net.master, net.master + "-gone"};
  CEtherCATDeviceScanDlg dlg(&sys, nullptr, [&] { return ours; });
  ASSERT_TRUE(Settled(dlg));
  EXPECT_EQ(dlg.AdapterCombo()->count(), 0);
  EXPECT_FALSE(dlg.ReasonLabel()->isHidden());
  EXPECT_EQ(dlg.ReasonLabel()->text().toStdString(), net.master + ": no slave answers on " + net.master + "\n" +
                                                         net.master + "-gone: no Ethernet adapter " + net.master +
                                                         "-gone");
  dlg.show();
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(dlg.grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-scan-dialog-no-adapter.png"));
}

// The adapter a set-up script made for its segment is the one chosen when
// the dialog opens; one that cannot be offered says why.
TEST_F(ScanDialogTest, PreselectsTheAdapterTheEnvironmentNames) {
  StartSegment(1);
  if (IsSkipped() || HasFatalFailure()) return;
  ectest::VethNetns second, empty;
  ecsim::SimSegment secondSegment;
  std::string why;
  ASSERT_TRUE(second.Create(&why)) << why;
  ASSERT_TRUE(empty.Create(&why)) << why;
  secondSegment.AddSlave().SetVersion(2101);
  ASSERT_TRUE(secondSegment.Start(second.ns, second.slave, &why)) << why;
  CSysParam sys;
  std::vector<std::string> ours{net.master, second.master, empty.master};
  struct Case {
    std::string named;
    std::string chosen;
    bool reason;
  } cases[] = {{"", net.master, false}, {second.master, second.master, false}, {empty.master, net.master, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    if (c.named.empty()) unsetenv(CEtherCATDeviceScanDlg::kAdapterVariable);
    else setenv(CEtherCATDeviceScanDlg::kAdapterVariable, c.named.c_str(), 1);
    CEtherCATDeviceScanDlg dlg(&sys, nullptr, [&] { return ours; });
    ASSERT_TRUE(Settled(dlg));
    ASSERT_EQ(dlg.AdapterCombo()->count(), 2);
    EXPECT_EQ(dlg.AdapterCombo()->currentText().toStdString(), c.chosen);
    EXPECT_EQ(!dlg.ReasonLabel()->isHidden(), c.reason);
    if (c.reason) EXPECT_TRUE(dlg.ReasonLabel()->text().startsWith(QString::fromStdString(empty.master + ": ")));
    // The hint names what this platform needs, not a Windows package.
    bool named = false;
    for (QLabel* l : dlg.findChildren<QLabel*>()) {
      EXPECT_FALSE(l->text().contains("WinpCap", Qt::CaseInsensitive));
      named = named || (l->text().contains("libpcap") && l->text().contains("CAP_NET_RAW"));
    }
    EXPECT_TRUE(named);
  }
  unsetenv(CEtherCATDeviceScanDlg::kAdapterVariable);
  secondSegment.Stop();
  second.Destroy();
  empty.Destroy();
}

TEST_F(ScanDialogTest, NoAdapterNoRows) {
  CSysParam sys;
  CEtherCATDeviceScanDlg dlg(&sys, nullptr, [] { return std::vector<std::string>{}; });
  ASSERT_TRUE(Settled(dlg));
  EXPECT_EQ(dlg.AdapterCombo()->count(), 0);
  QTest::mouseClick(dlg.ScanButton(), Qt::LeftButton);
  ASSERT_TRUE(Settled(dlg));
  EXPECT_EQ(dlg.SlaveList()->model()->rowCount(), 0);
  EXPECT_TRUE(dlg.GetResults().empty());
  EXPECT_EQ(dlg.GetAdapterDescription(), "");
}

}  // namespace

// The application object outlives every test and goes before Qt's statics.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
