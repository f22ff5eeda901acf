// The homing dialog against the simulated drive: start-up reads, the
// method selector and its picture, the download with its range refusals,
// servo on with the keep-alive, homing done and failed, the fault,
// emergency-stop and lost-link ends, and what closing writes.
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

#include "CHomingPicture.h"
#include "CZeroDlg.h"
#include "MotionDialogFixture.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

class HomingDialogTest : public MotionDialogFixture {
 protected:
  void SetUp() override {
    m_options.homingMs = 300;
    MotionDialogFixture::SetUp();
    auto& r = m_sim.Registers();
    r.Set16(0x132D, static_cast<uint16_t>(-53));
    r.Set16(0x132E, 200);
    r.Set16(0x1331, 1234);
    r.Set32(0x1333, static_cast<uint32_t>(-5000));
    UseOffsetTypeParameter();
  }
  std::unique_ptr<CZeroDlg> Open(MotionForm form = MotionForm::kSerial, bool paramOnly = false) {
    auto dlg = std::make_unique<CZeroDlg>(m_target, form, nullptr, paramOnly);
    dlg->show();
    Settle(dlg.get());
    return dlg;
  }
  QPushButton* Button(CZeroDlg& d, int id) { return d.ControlAs<QPushButton>(id); }
};

TEST_F(HomingDialogTest, StartUpReadsTheDriveAndTheSelectorShowsItsMethod) {
  auto dlg = Open();
  EXPECT_EQ(dlg->ControlAs<QComboBox>(CZeroDlg::IDC_METHOD)->currentText(), "-53");
  EXPECT_EQ(dlg->ControlAs<QComboBox>(CZeroDlg::IDC_ORIGIN)->currentText(), U("直接以电机z信号为原点"));
  EXPECT_EQ(dlg->ControlAs<QComboBox>(CZeroDlg::IDC_DIRECTION)->currentText(), U("正方向"));
  EXPECT_EQ(dlg->Picture()->PictureId(), 6837);
  EXPECT_FALSE(dlg->Picture()->Image().isNull());
  EXPECT_EQ(dlg->ControlAs<QLineEdit>(CZeroDlg::IDC_HIGH)->text(), "200");
  EXPECT_EQ(dlg->ControlAs<QLineEdit>(CZeroDlg::IDC_OFFSET)->text(), "-5000");
  EXPECT_EQ(dlg->ControlAs<QLineEdit>(CZeroDlg::IDC_TIMEOUT)->text(), "12.34");
  EXPECT_EQ(dlg->ControlAs<QComboBox>(CZeroDlg::IDC_OFFSET_TYPE)->currentIndex(), 1);
  EXPECT_FALSE(Button(*dlg, CZeroDlg::IDC_WRITE)->isVisible());
  EXPECT_FALSE(Button(*dlg, CZeroDlg::IDC_HOMING)->isEnabled());
  dlg->resize(dlg->sizeHint());
  SavePicture(dlg.get(), "homing-dialog.png");

  // Choosing the same texts in a property list selects method 34, never -53.
  auto* dir = dlg->ControlAs<QComboBox>(CZeroDlg::IDC_DIRECTION);
  dir->activated(dir->currentIndex());
  EXPECT_EQ(dlg->ControlAs<QComboBox>(CZeroDlg::IDC_METHOD)->currentText(), "34");
  // Enter and Escape close nothing.
  QTest::keyClick(dlg.get(), Qt::Key_Escape);
  QTest::keyClick(dlg.get(), Qt::Key_Return);
  EXPECT_TRUE(dlg->isVisible());
}

TEST_F(HomingDialogTest, ParameterOnlyWriteRoundsTheTimeOutAndRefusesOutOfRange) {
  auto dlg = Open(MotionForm::kSerial, true);
  EXPECT_TRUE(Button(*dlg, CZeroDlg::IDC_WRITE)->isVisible());
  EXPECT_FALSE(Button(*dlg, CZeroDlg::IDC_SERVO)->isVisible());
  SavePicture(dlg.get(), "homing-dialog-parameters.png");
  struct Case {
    const char* timeout;
    const char* offset;
    const char* message;
  } cases[] = {
      {"655.36", "0", "原点超时时间超范围[0.00, 655.35]。"},
      {"1", "1073741825", "原点偏置超范围[-1073741824, 1073741824]。"},
      {"abc", "0", "请输入一个数字。"},
      // Only one whole finite number of the field's kind is taken.
      {"", "0", "请输入一个数字。"},
      {"12abc", "0", "请输入一个数字。"},
      {"nan", "0", "请输入一个数字。"},
      {"inf", "0", "请输入一个数字。"},
      {"-inf", "0", "请输入一个数字。"},
      {"1e309", "0", "请输入一个数字。"},
      {"0,5", "0", "请输入一个数字。"},
      {"1", "nan", "请输入一个整数。"},
      {"1", "12abc", "请输入一个整数。"},
      {"1", "1e3", "请输入一个整数。"},
      {"1", "99999999999999999999", "请输入一个整数。"},
  };
  for (const Case& c : cases) {
    m_sim.ClearRequestLog();
    SetEdit(dlg->Control(CZeroDlg::IDC_TIMEOUT), c.timeout);
    SetEdit(dlg->Control(CZeroDlg::IDC_OFFSET), c.offset);
    Click(Button(*dlg, CZeroDlg::IDC_WRITE));
    EXPECT_EQ(LastText(), U(c.message)) << c.timeout;
    EXPECT_TRUE(Writes().empty()) << c.timeout;
  }
  m_sim.ClearRequestLog();
  SetEdit(dlg->Control(CZeroDlg::IDC_TIMEOUT), "0.29");
  SetEdit(dlg->Control(CZeroDlg::IDC_OFFSET), "-1073741824");
  Click(Button(*dlg, CZeroDlg::IDC_WRITE));
  EXPECT_EQ(LastText(), U("回零参数下载成功！"));
  const std::vector<std::pair<uint16_t, uint32_t>> expected = {
      {0x132D, 0xFFCB}, {0x132E, 200}, {0x132F, 0}, {0x1330, 0}, {0x1333, 0xC0000000u}, {0x1331, 29}, {0x1335, 1}};
  EXPECT_EQ(Writes(), expected);

  // Closing a parameter-only dialog still leaves the drive off.
  m_sim.ClearRequestLog();
  Close(dlg.get());
  EXPECT_EQ(Writes(), (std::vector<std::pair<uint16_t, uint32_t>>{{0x3008, 0}, {0x302E, 0}, {0x3000, 40}}));
}

TEST_F(HomingDialogTest, HomingRunsUnderTheKeepAliveAndEndsDoneOrFailed) {
  auto dlg = Open();
  Click(Button(*dlg, CZeroDlg::IDC_SERVO));
  ASSERT_TRUE(dlg->ServoOn()) << LastText().toStdString();
  EXPECT_EQ(Button(*dlg, CZeroDlg::IDC_SERVO)->text(), U("使能OFF"));
  // No homing setting can change under the servo, the offset type included.
  for (int id : {CZeroDlg::IDC_HIGH, CZeroDlg::IDC_METHOD, CZeroDlg::IDC_OFFSET_TYPE})
    if (QWidget* w = dlg->Control(id)) EXPECT_FALSE(w->isEnabled()) << id;
  ASSERT_NE(dlg->Control(CZeroDlg::IDC_OFFSET_TYPE), nullptr);
  ASSERT_TRUE(WaitFor([&] { return CountWrites(0x3000, 70) >= 6; }));
  // Keep-alive cadence: 70 about every 100 ms.
  std::vector<std::chrono::steady_clock::time_point> at;
  for (const auto& r : m_sim.RequestLog())
    if (r.function == 0x06 && r.address == 0x3000 && r.values[0] == 70) at.push_back(r.time);
  for (size_t i = 1; i < at.size(); ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(at[i] - at[i - 1]).count();
    EXPECT_GE(gap, 80);
    EXPECT_LE(gap, 400);
  }
  Click(Button(*dlg, CZeroDlg::IDC_HOMING));
  EXPECT_TRUE(dlg->HomingRunning());
  EXPECT_EQ(Button(*dlg, CZeroDlg::IDC_HOMING)->text(), U("停止回零"));
  SavePicture(dlg.get(), "homing-dialog-running.png");
  ASSERT_TRUE(WaitFor([&] { return LastText() == U("回零完成"); }));
  EXPECT_TRUE(dlg->ServoOn());
  EXPECT_EQ(Button(*dlg, CZeroDlg::IDC_HOMING)->text(), U("开始回零"));
  EXPECT_EQ(CountWrites(0x302E, 1), 1);
  EXPECT_GE(CountWrites(0x302E, 0), 1);
  EXPECT_EQ(sim::MotionPosition(m_motion), 0);

  // The same dialog again, the drive now failing its homing.
  m_prompt.shown.clear();
  Click(Button(*dlg, CZeroDlg::IDC_SERVO));
  EXPECT_FALSE(dlg->ServoOn());
  EXPECT_TRUE(dlg->Control(CZeroDlg::IDC_HIGH)->isEnabled());
  EXPECT_TRUE(dlg->Control(CZeroDlg::IDC_OFFSET_TYPE)->isEnabled());
}

TEST_F(HomingDialogTest, FaultEmergencyStopAndLostLinkSwitchTheServoOff) {
  for (const StopCase& c : StopCases()) {
    ClearStops();
    auto dlg = Open();
    Click(Button(*dlg, CZeroDlg::IDC_SERVO));
    ASSERT_TRUE(dlg->ServoOn()) << c.text << " " << LastText().toStdString();
    Click(Button(*dlg, CZeroDlg::IDC_HOMING));
    m_sim.ClearRequestLog();
    c.inject();
    ASSERT_TRUE(WaitFor([&] { return !dlg->ServoOn(); })) << c.text;
    ASSERT_TRUE(WaitFor([&] { return WasShown(c.text); })) << c.text << " " << LastText().toStdString();
    EXPECT_FALSE(dlg->ServoOn());
    EXPECT_FALSE(dlg->HomingRunning());
    EXPECT_EQ(Button(*dlg, CZeroDlg::IDC_SERVO)->text(), U("使能ON"));
    EXPECT_FALSE(Button(*dlg, CZeroDlg::IDC_HOMING)->isEnabled());
    EXPECT_EQ(WritesTo({0x302E, 0x3008}),
              (std::vector<std::pair<uint16_t, uint32_t>>{{0x302E, 0}, {0x3008, 0}}))
        << c.text;
    Close(dlg.get());
  }
}

TEST_F(HomingDialogTest, AFailedHomingIsReported) {
  sim::SetHomingFails(m_motion, true);
  auto dlg = Open();
  Click(Button(*dlg, CZeroDlg::IDC_SERVO));
  ASSERT_TRUE(dlg->ServoOn());
  Click(Button(*dlg, CZeroDlg::IDC_HOMING));
  ASSERT_TRUE(WaitFor([&] { return LastText() == U("回零失败"); }));
  EXPECT_TRUE(dlg->ServoOn());
  EXPECT_FALSE(dlg->HomingRunning());
  EXPECT_EQ(Button(*dlg, CZeroDlg::IDC_HOMING)->text(), U("开始回零"));
}

TEST_F(HomingDialogTest, TheEtherCATFormOffersItsOwnTableAndRange) {
  m_sim.Registers().Set16(0x132D, 3);
  auto dlg = Open(MotionForm::kEtherCAT, true);
  EXPECT_EQ(dlg->ControlAs<QComboBox>(CZeroDlg::IDC_METHOD)->count(), 33);
  EXPECT_EQ(dlg->Picture()->PictureId(), 6812);
  EXPECT_EQ(dlg->Control(CZeroDlg::IDC_OFFSET_TYPE), nullptr);
  SetEdit(dlg->Control(CZeroDlg::IDC_OFFSET), "2147483648");
  Click(Button(*dlg, CZeroDlg::IDC_WRITE));
  EXPECT_EQ(LastText(), U("原点偏置超范围[-2147483648, 2147483647]。"));
  SetEdit(dlg->Control(CZeroDlg::IDC_OFFSET), "2147483647");
  m_sim.ClearRequestLog();
  Click(Button(*dlg, CZeroDlg::IDC_WRITE));
  EXPECT_EQ(LastText(), U("回零参数下载成功！"));
  EXPECT_EQ(WritesTo({0x1333}), (std::vector<std::pair<uint16_t, uint32_t>>{{0x1333, 0x7FFFFFFFu}}));
  m_sim.ClearRequestLog();
  Close(dlg.get());
  EXPECT_EQ(Writes(), (std::vector<std::pair<uint16_t, uint32_t>>{{0x3008, 0}, {0x302E, 0}}));
}

}  // namespace
