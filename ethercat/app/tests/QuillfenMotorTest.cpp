// Quillfen's motor parameter command on the selected slave over veth: the
// shared dialogs and wizard in their EtherCAT forms, the rows kept in the
// slave's project, the writes seen by the simulated slave.
#include <QLineEdit>
#include <QPushButton>
#include <mutex>

#include "CPaneStatusBar.h"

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
  std::mutex lock;
  ectest::WriteList writes;
};

TEST_F(QuillfenMotorTest, RotaryDialogUploadsAndStoresOnTheSelectedSlave) {
  Prepare();
  if (IsSkipped() || HasFatalFailure()) return;
  sys->m_bDirectDriveLinear = 0;
  seg.Slave(1).Registers().Set16(0x000B, 433);  // P0011 4.33 A
  bool ran = false;
  WhenShown<CMtDlg>([&](CMtDlg* d) {
    ran = true;
    const MotorParamRows& rows = d->Rows();
    int p0011 = -1;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].code == "P0011") p0011 = static_cast<int>(i);
    ASSERT_GE(p0011, 0);
    d->OnListClick(p0011, 0);
    d->OnUpload();
    EXPECT_EQ(rows[static_cast<size_t>(p0011)].value, 433);
    d->SetParamValue(static_cast<unsigned>(p0011), 350);
    d->OnDownload();
    d->reject();
  });
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kMotorSetup));
  ASSERT_TRUE(ran);
  EXPECT_EQ(WritesTo(0x2006), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(WritesTo(0x000B), std::vector<uint32_t>{350});
  EXPECT_TRUE(WritesTo(0x2004).empty());  // the store's restart question answered No
  EXPECT_EQ(motor->Stores(), 1);
  // The rows are the slave's own variables: value and check stay.
  ecat::CProjectVariable* v = Variable("P0011");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->m_llValueToWrite, 350);
  EXPECT_EQ(v->m_nCheckMark, 1);
}

TEST_F(QuillfenMotorTest, LinearDialogRunsTheWizardAndWritesItsValues) {
  Prepare();
  if (IsSkipped() || HasFatalFailure()) return;
  sys->m_bDirectDriveLinear = 1;
  seg.Slave(1).Registers().Set16(0x0115, 0x0013);  // P0121: pulse with Z, phase bit 4
  bool ran = false;
  WhenShown<CMotorLineDlg>([&](CMotorLineDlg* d) {
    ran = true;
    EXPECT_EQ(d->Rows().size(), 18u);
    WhenShown<CMotorSetupWizardDialog>([](CMotorSetupWizardDialog* w) {
      EXPECT_EQ(w->Page(0)->objectName(), "6052");
      for (int i = 0; i < 3; ++i) w->OnNext();
    });
    d->OnMotorSetup();  // Yes: written into the slave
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
    WhenShown<CMotorSetupWizardDialog>([&](CMotorSetupWizardDialog* w) {
      auto* page = static_cast<CMotorParamPage*>(w->Page(0));
      page->OnIdentify();
      ran = WaitFor([&] { return page->IdentifyButton()->isEnabled(); }, 10000);
      EXPECT_EQ(page->Field(6495)->text(), "2.840");  // twice the identified 1.420 ohm
      EXPECT_EQ(page->Field(6497)->text(), "12.30");
      w->reject();
    });
    d->OnMotorSetup();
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
