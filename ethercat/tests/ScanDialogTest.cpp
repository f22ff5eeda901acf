// The scan dialog over the test's own veth pairs only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <iostream>

#include "CEtherCATDeviceScanDlg.h"
#include "EcatPrompt.h"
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
    SetPrompt({[](const std::string&) {}, nullptr, nullptr, nullptr});
  }
  void TearDown() override {
    SetPrompt({});
    tw::SetDataFolder("");
    SegmentFixture::TearDown();
    ectest::RunCommand("rm -rf " + data);
  }
  QString Cell(QTableView* v, int row, int col) { return v->model()->index(row, col).data().toString(); }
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
  ASSERT_EQ(dlg.AdapterCombo()->count(), 1);
  EXPECT_EQ(dlg.AdapterCombo()->currentText().toStdString(), net.master);
  EXPECT_EQ(dlg.SlaveList()->model()->rowCount(), 0);
  QTest::mouseClick(dlg.ScanButton(), Qt::LeftButton);
  QTableView* list = dlg.SlaveList();
  ASSERT_EQ(list->model()->rowCount(), 2);
  EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("从站地址"));
  EXPECT_EQ(Cell(list, 0, 0), "");
  EXPECT_EQ(Cell(list, 0, 1), "1");
  EXPECT_EQ(Cell(list, 0, 2), "Q_210.1.mdb");
  EXPECT_EQ(Cell(list, 1, 2), QString::fromUtf8("非我司设备"));
  EXPECT_EQ(dlg.GetAdapterDescription(), net.master);
  ASSERT_EQ(dlg.GetResults().size(), 2u);
  EXPECT_EQ(dlg.GetResults()[0].kind, 0);
  if (HasFailure() || std::getenv("TW_KEEP_PICTURES")) {
    std::string png = ectest::MakeTempDir() + "/scan-dialog.png";
    dlg.grab().save(QString::fromStdString(png));
    std::cerr << "picture of the dialog: " << png << "\n";
  }
  // The segment gone: the next scan empties the list.
  seg.unplugged = true;
  QTest::mouseClick(dlg.ScanButton(), Qt::LeftButton);
  EXPECT_EQ(list->model()->rowCount(), 0);
  EXPECT_TRUE(dlg.GetResults().empty());
}

TEST_F(ScanDialogTest, NoAdapterNoRows) {
  CSysParam sys;
  CEtherCATDeviceScanDlg dlg(&sys, nullptr, [] { return std::vector<std::string>{}; });
  EXPECT_EQ(dlg.AdapterCombo()->count(), 0);
  QTest::mouseClick(dlg.ScanButton(), Qt::LeftButton);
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
