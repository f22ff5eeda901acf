// Tarnwick's motor parameter command against the simulated drive (the
// shipped parameter database, the drive's motor set-up registers): the
// rotary dialog's download with the store's progress window and the
// restart question, and the overload curve card of the function view.
#include <QDialog>

#include "AppCommands.h"
#include "AppDriveTest.h"
#include "AppTestSupport.h"
#include "CMotorParamDlg.h"
#include "CProgressCustomDlg.h"
#include "CScriptedPrompt.h"
#include "MotorSequence.h"

namespace {

class MotorScreensTest : public AppDriveTest {
 protected:
  static constexpr int kPort = 281;
  void SetUp() override {
    AppDriveTest::SetUp();
    LoadShippedRegisters();
    sim::MotorOptions o;
    o.storeMs = 300;
    motor = sim::InstallMotorSequence(drive.Registers(), o);
    StartConnected(kPort);
  }
  std::vector<uint32_t> Writes(uint16_t reg) {
    std::vector<uint32_t> out;
    for (const auto& r : drive.RequestLog())
      if ((r.function == 0x06 || r.function == 0x10) && r.address == reg && !r.values.empty()) out.push_back(r.values[0]);
    return out;
  }
  std::shared_ptr<sim::MotorSequence> motor;
};

TEST_F(MotorScreensTest, RotaryDownloadStoresWithProgressAndOffersTheRestart) {
  CScriptedPrompt prompt;
  bool progressShown = false, ran = false;
  AnswerNextModal<CMtDlg>([&](CMtDlg& d) {
    ran = true;
    d.SetParamValue(0, d.Rows()[0].value);  // checks the first row
    drive.ClearRequestLog();
    d.OnDownload();
    // The store's progress window shows beside the dialog, which stays
    // busy (and disabled) until the store is over.
    EXPECT_TRUE(WaitFor(
        [&] {
          for (CProgressCustomDlg* p : d.findChildren<CProgressCustomDlg*>())
            if (p->isVisible()) progressShown = true;
          return !d.Busy();
        },
        20000));
    d.reject();
  });
  // Neither direct-drive choice: the rotary motor's dialog.
  app->Settings().m_nLinearDirectDrive = 0;
  app->Settings().m_nDirectDriveRotary = 0;
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kMotorSetup));
  ASSERT_TRUE(ran);
  EXPECT_TRUE(progressShown);
  EXPECT_EQ(Writes(0x2006), std::vector<uint32_t>{1});
  EXPECT_EQ(motor->Stores(), 1);
  ASSERT_FALSE(prompt.shown.empty());
  EXPECT_TRUE(prompt.shown.back().text.contains(QString::fromUtf8("重新上电")));
  EXPECT_EQ(Writes(0x2004), std::vector<uint32_t>{1});
}

}  // namespace
