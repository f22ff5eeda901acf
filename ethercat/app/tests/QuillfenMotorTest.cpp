// Quillfen's motor parameter command on the selected slave over veth: the
// shared dialogs and wizard in their EtherCAT forms, the rows kept in the
// slave's project, the writes seen by the simulated slave.
#include <QLineEdit>
#include <QPushButton>
#include <mutex>

#include "CPaneStatusBar.h"

#include "CMotorListCtrl.h"
#include "CMotorParamDlg.h"
#include "CMotorParamPage.h"
#include "CMotorSetupWizardDialog.h"
#include "EcatWindowFixture.h"
#include "MotorSequence.h"
#include "QuillfenCommands.h"
#include "QuillfenFixture.h"

using qftest::QuillfenTest;
using qftest::WaitFor;
using qftest::WhenShown;

namespace {

QApplication* App() {
  static int argc = 1;
  static char name[] = "quillfen_motor_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

class QuillfenMotorTest : public QuillfenTest {
 protected:
  void SetUp() override {
    App();
    QuillfenTest::SetUp();
  }
  void Prepare() {
    StartUp();
    if (HasFatalFailure()) return;
    sim::RegisterMap& r = seg.Slave(1).Registers();
    sim::MotorOptions o;
    o.storeMs = o.readyMs = 150;
    motor = sim::InstallMotorSequence(r, o);
    r.Set16(0x2028, 0x1000);
    ectest::LogWrites(r, lock, writes);
  }
  std::vector<uint32_t> WritesTo(uint16_t reg) { return ectest::WritesTo(lock, writes, reg); }
  std::shared_ptr<sim::MotorSequence> motor;
  size_t writesBefore = 99;
  std::mutex lock;
  ectest::WriteList writes;
};

int RowOf(const MotorParamRows& rows, const std::string& code) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].code == code) return static_cast<int>(i);
  return -1;
}

TEST_F(QuillfenMotorTest, RotaryDialogOpensWithTheSlavesValuesUploadsAndStores) {
  Prepare();
  if (IsSkipped() || HasFatalFailure()) return;
  sys->m_bDirectDriveLinear = 0;
  seg.Slave(1).Registers().Set16(0x000B, 433);  // P0011 4.33 A
  bool ran = false;
  WhenShown<CMtDlg>([&](CMtDlg* d) {
    ran = true;
    // The window reads the slave's values as it opens.
    ASSERT_TRUE(WaitFor([&] { return !d->Busy(); }, 8000));
    const MotorParamRows& rows = d->Rows();
    const int p0011 = RowOf(rows, "P0011");
    ASSERT_GE(p0011, 0);
    EXPECT_EQ(rows[static_cast<size_t>(p0011)].value, 433);
    for (const MotorParamRow& row : rows) EXPECT_TRUE(row.held) << row.code;
    EXPECT_EQ(d->List()->item(p0011, 3)->text(), "4.33");
    // An upload of the ticked row reads it again.
    seg.Slave(1).Registers().Set16(0x000B, 434);
    d->OnListClick(p0011, 0);
    d->OnUpload();
    ASSERT_TRUE(WaitFor([&] { return !d->Busy(); }, 20000));
    EXPECT_EQ(rows[static_cast<size_t>(p0011)].value, 434);
    d->SetParamValue(static_cast<unsigned>(p0011), 350);
    d->OnDownload();
    ASSERT_TRUE(WaitFor([&] { return !d->Busy(); }, 20000));
    d->reject();
  });
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kMotorSetup));
  ASSERT_TRUE(ran);
  // Prepared for the opening read and for the upload, stored after the download.
  EXPECT_EQ(WritesTo(0x2006), (std::vector<uint32_t>{2, 2, 1}));
  EXPECT_EQ(WritesTo(0x000B), std::vector<uint32_t>{350});
  EXPECT_TRUE(WritesTo(0x2004).empty());  // the store's restart question answered No
  EXPECT_EQ(motor->Stores(), 1);
  // The rows are the slave's own variables: value and check stay.
  ecat::CProjectVariable* v = Variable("P0011");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->m_llValueToWrite, 350);
  EXPECT_EQ(v->m_nCheckMark, 1);
  EXPECT_EQ(v->m_nFirstMark, 1);
}

// A value the slave did not give at the opening is never downloaded as the
// zero the row starts with: the first download is refused until the row is
// read or loaded.
TEST_F(QuillfenMotorTest, AFirstDownloadOfRowsTheSlaveDidNotGiveIsRefused) {
  Prepare();
  if (IsSkipped() || HasFatalFailure()) return;
  sys->m_bDirectDriveLinear = 1;
  // P0013 (0x000D) does not answer while the window opens.
  seg.Slave(1).SetAbort(0x2000, 0x0D + 1, 0x08000020);
  bool ran = false;
  WhenShown<CMotorLineDlg>([&](CMotorLineDlg* d) {
    ran = true;
    ASSERT_TRUE(WaitFor([&] { return !d->Busy(); }, 8000));
    const MotorParamRows& rows = d->Rows();
    const int p0011 = RowOf(rows, "P0011"), p0013 = RowOf(rows, "P0013");
    ASSERT_GE(p0011, 0);
    ASSERT_GE(p0013, 0);
    EXPECT_TRUE(rows[static_cast<size_t>(p0011)].held);
    EXPECT_FALSE(rows[static_cast<size_t>(p0013)].held);
    EXPECT_EQ(d->List()->item(p0013, 3)->text(), "--");
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
      if (!rows[static_cast<size_t>(i)].checked) d->OnListClick(i, 0);
    prompt.shown.clear();
    d->OnDownload();
    ASSERT_TRUE(WaitFor([&] { return !d->Busy(); }, 20000));
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_TRUE(prompt.shown.back().text.contains("P0013")) << prompt.shown.back().text.toStdString();
    // Read now, the download goes out.
    seg.Slave(1).SetAbort(0x2000, 0x0D + 1, 0);
    d->OnUpload();
    ASSERT_TRUE(WaitFor([&] { return !d->Busy(); }, 20000));
    EXPECT_TRUE(rows[static_cast<size_t>(p0013)].held);
    writesBefore = WritesTo(0x000D).size();
    d->OnDownload();
    ASSERT_TRUE(WaitFor([&] { return !d->Busy(); }, 20000));
    d->reject();
  });
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kMotorSetup));
  ASSERT_TRUE(ran);
  EXPECT_EQ(writesBefore, 0u) << "nothing written by the refused download";
  EXPECT_EQ(WritesTo(0x000D).size(), 1u);
}

TEST_F(QuillfenMotorTest, LinearDialogRunsTheWizardAndWritesItsValues) {
  Prepare();
  if (IsSkipped() || HasFatalFailure()) return;
  sys->m_bDirectDriveLinear = 1;
  seg.Slave(1).Registers().Set16(0x0115, 0x0013);  // P0121: pulse with Z, phase bit 4
  bool ran = false;
  WhenShown<CMotorLineDlg>([&](CMotorLineDlg* d) {
    ran = true;
    ASSERT_TRUE(WaitFor([&] { return !d->Busy(); }, 8000));  // the opening read
    EXPECT_EQ(d->Rows().size(), 18u);
    WhenShown<CMotorSetupWizardDialog>([](CMotorSetupWizardDialog* w) {
      ASSERT_TRUE(WaitFor([&] { return !w->Reading(); }, 8000));  // the pages' first reads
      EXPECT_EQ(w->Page(0)->objectName(), "6052");
      for (int i = 0; i < 3; ++i) w->OnNext();
    });
    d->OnMotorSetup();  // Yes: written into the slave
    ASSERT_TRUE(WaitFor([&] { return !d->Busy(); }, 20000));
    d->reject();
  });
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kMotorSetup));
  ASSERT_TRUE(ran);
  EXPECT_EQ(WritesTo(0x0115), std::vector<uint32_t>{0x13});  // the phase-order bit kept
  EXPECT_FALSE(WritesTo(0x080E).empty());
  EXPECT_EQ(WritesTo(0x2004), std::vector<uint32_t>{1});
}

TEST_F(QuillfenMotorTest, TheWizardsIdentificationRunsOnTheSelectedSlave) {
  Prepare();
  if (IsSkipped() || HasFatalFailure()) return;
  sys->m_bDirectDriveLinear = 1;
  sim::RegisterMap& r = seg.Slave(1).Registers();
  r.Set16(0x2028, 0x1000);
  bool ran = false;
  WhenShown<CMotorLineDlg>([&](CMotorLineDlg* d) {
    ASSERT_TRUE(WaitFor([&] { return !d->Busy(); }, 8000));  // the opening read
    WhenShown<CMotorSetupWizardDialog>([&](CMotorSetupWizardDialog* w) {
      ASSERT_TRUE(WaitFor([&] { return !w->Reading(); }, 8000));  // the pages' first reads
      auto* page = static_cast<CMotorParamPage*>(w->Page(0));
      page->OnIdentify();
      ran = WaitFor([&] { return page->IdentifyButton()->isEnabled(); }, 10000);
      EXPECT_EQ(page->Field(6495)->text(), "2.840");  // twice the identified 1.420 ohm
      EXPECT_EQ(page->Field(6497)->text(), "12.30");
      w->reject();
    });
    d->OnMotorSetup();
    ASSERT_TRUE(WaitFor([&] { return !d->Busy(); }, 20000));
    d->reject();
  });
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kMotorSetup));
  ASSERT_TRUE(ran);
  // Only the two currents are written before the restart and the start.
  EXPECT_EQ(WritesTo(0x000B).size(), 1u);
  EXPECT_EQ(WritesTo(0x000F).size(), 1u);
  EXPECT_TRUE(WritesTo(0x000D).empty());
  EXPECT_EQ(WritesTo(0x2004), std::vector<uint32_t>{1});
  EXPECT_EQ(WritesTo(0x2011), std::vector<uint32_t>{2});
}

}  // namespace
