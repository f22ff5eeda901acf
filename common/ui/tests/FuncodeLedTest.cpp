// The function-code display against the simulated drive: its digits, the
// steps it writes, and that its reads and writes run on a queue, never on
// the window's thread.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "CDriveCommands.h"
#include "CFuncodeLedCtrl.h"
#include "CxStatic.h"
#include "Clcd7.h"
#include "DriveFixture.h"
#include "INotifyValueChange.h"
#include "ModalHelpers.h"
#include "PictureOnFailure.h"
#include "RequestLogQuery.h"
#include "ThreadStall.h"

namespace {

struct Listener : INotifyValueChange {
  int OnValueChanged(const std::string& code, int32_t raw) override {
    seen.emplace_back(code, raw);
    return 1;
  }
  std::vector<std::pair<std::string, int32_t>> seen;
};

class FuncodeLedTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    m_card.resize(800, 400);
    m_card.show();
    CDBPARAMETER& p = AddParam("P0101", 0x0101, 16, false, 25);
    p.Name = "gain";
    p.Unit = "0.1Hz";
    p.Min = 0;
    p.Max = 300;
    p.DecimalPlaces = 1;
    m_sim.Registers().Define(0x1A00, 16, 0);
  }
  void TearDown() override {
    m_sim.Resume();
    DriveFixture::TearDown();
  }
  std::vector<uint32_t> WrittenValues() { return requestlog::WritesTo(m_sim.RequestLog(), 0x0101); }
  static bool Settled(CFuncodeLedCtrl& led, int ms = 15000) {
    return twtest::WaitFor([&] { return !led.Busy(); }, ms);
  }
  // A display bound to P0101 with the drive's value in and its digits built.
  std::unique_ptr<CFuncodeLedCtrl> Bound() {
    auto led = std::make_unique<CFuncodeLedCtrl>(&m_card);
    led->setGeometry(0, 0, 200, 80);
    led->show();
    led->SetFunctionCode("P0101");
    led->EnsureChildren();
    EXPECT_TRUE(Settled(*led));
    return led;
  }
  QWidget m_card;
};

TEST_F(FuncodeLedTest, DigitsFollowTheMaximumAndEveryStepWritesTheShownValue) {
  std::unique_ptr<CFuncodeLedCtrl> led = Bound();
  Listener listener;
  led->m_listener = &listener;
  EXPECT_EQ(led->Caption(), "gain[Hz]");
  std::vector<int> values, uppers;
  for (const auto& d : led->Digits()) {
    values.push_back(d.value);
    uppers.push_back(d.upper);
  }
  EXPECT_EQ(values, (std::vector<int>{0, 0, 0, 2, 5}));
  EXPECT_EQ(uppers, (std::vector<int>{0, 0, 3, 9, 9}));

  struct Step {
    unsigned command;
    int expected;
  } steps[] = {
      {0xE06, 35},   // "+" on the fourth digit
      {0xE04, 135},  // "+" on the third digit
      {0xE04, 235},
      {0xE04, 235},  // 335 exceeds 300: undone, and the value is written again
      {0xE07, 225},  // "-" on the fourth digit
      {0xE09, 224},  // "-" on the last digit
  };
  std::vector<uint32_t> expected;
  for (const Step& s : steps) {
    led->OnCommand(s.command);
    ASSERT_TRUE(Settled(*led));
    expected.push_back(static_cast<uint32_t>(s.expected));
    EXPECT_EQ(led->ComposeValue(), s.expected);
  }
  // Past 9 the digit wraps as it is drawn, and that value is what is written.
  for (int i = 0; i < 6; ++i) {
    led->OnCommand(0xE08);  // 224 -> 229, then 220
    ASSERT_TRUE(Settled(*led));
  }
  expected.insert(expected.end(), {225, 226, 227, 228, 229, 220});
  EXPECT_EQ(led->ComposeValue(), 220);
  EXPECT_EQ(led->Digits()[4].lcd->m_value, 0);
  EXPECT_EQ(WrittenValues(), expected);
  EXPECT_EQ(Reg16(0x0101), 220);
  ASSERT_EQ(listener.seen.size(), expected.size());
  EXPECT_EQ(listener.seen.back(), (std::pair<std::string, int32_t>{"P0101", 220}));
  EXPECT_TRUE(m_prompt.shown.empty()) << "self-adjust mode off: no question";

  // The decimal point sits left of the last digit, in the lit colour.
  ASSERT_NE(led->DecimalPoint(), nullptr);
  QRect lastDigit = led->Digits()[4].lcd->geometry();
  EXPECT_EQ(led->DecimalPoint()->geometry(), QRect(lastDigit.left() - 6, lastDigit.bottom() - 2, 3, 3));
}

TEST_F(FuncodeLedTest, SelfAdjustModeIsAskedOnceAndAFailedWriteKeepsTheSteppedDigits) {
  m_sim.Registers().Set16(0x1A00, 1);
  std::unique_ptr<CFuncodeLedCtrl> led = Bound();
  Listener listener;
  led->m_listener = &listener;
  m_prompt.answers = {CPrompt::kIdYes};
  led->OnCommand(0xE08);
  ASSERT_TRUE(Settled(*led));
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_EQ(m_prompt.shown[0].buttons, CPrompt::kYesNo);
  EXPECT_EQ(Reg16(0x1A00), 0);
  EXPECT_EQ(Reg16(0x0101), 26) << "the step after the answer";
  m_sim.Registers().Set16(0x1A00, 1);
  led->OnCommand(0xE08);
  ASSERT_TRUE(Settled(*led));
  EXPECT_EQ(m_prompt.shown.size(), 1u) << "asked once per construction";
  EXPECT_EQ(led->ComposeValue(), 27);

  // A refused write (the read of the step's start still answered): said,
  // and the digits show the stepped value.
  m_sim.GetFaults().SetException(0x0101, 0x04, sim::Faults::kAlways, 0x06);
  const size_t heard = listener.seen.size();
  led->OnCommand(0xE08);
  ASSERT_TRUE(Settled(*led));
  ASSERT_EQ(m_prompt.shown.size(), 2u);
  EXPECT_EQ(m_prompt.shown[1].text, "更新参数失败，请检查通信。");
  EXPECT_EQ(led->ComposeValue(), 28);
  EXPECT_EQ(listener.seen.size(), heard);
  m_sim.GetFaults().Clear();

  // A step starts from what the drive holds; without an answer, from the
  // digits shown.
  m_sim.Registers().Set16(0x0101, 200);
  led->OnCommand(0xE08);
  ASSERT_TRUE(Settled(*led));
  EXPECT_EQ(Reg16(0x0101), 201);
  EXPECT_EQ(led->ComposeValue(), 201);
  m_sim.Registers().Undefine(0x0101);
  m_sim.ClearRequestLog();
  led->OnCommand(0xE08);
  ASSERT_TRUE(Settled(*led));
  ASSERT_EQ(m_prompt.shown.size(), 3u);
  EXPECT_EQ(m_prompt.shown[2].text, "更新参数失败，请检查通信。");
  ASSERT_FALSE(WrittenValues().empty());
  for (uint32_t v : WrittenValues()) EXPECT_EQ(v, 202u) << "the step from the shown 201";
  EXPECT_EQ(led->ComposeValue(), 202);
}

TEST_F(FuncodeLedTest, UnknownCodeBuildsNothingAndFailedReadStartsFromDefault) {
  CFuncodeLedCtrl none(&m_card);
  none.SetFunctionCode("P9999");
  none.EnsureChildren();
  EXPECT_TRUE(none.Digits().empty());
  EXPECT_TRUE(none.Caption().isEmpty());
  EXPECT_FALSE(none.Busy()) << "nothing to read";

  m_sys.m_paramMap["P0101"].DefaultValue = 123;
  m_sim.Registers().Undefine(0x0101);
  CFuncodeLedCtrl led(&m_card);
  led.SetFunctionCode("P0101");
  EXPECT_EQ(led.ComposeValue(), 123) << "the default until the read is in";
  ASSERT_TRUE(Settled(led));
  EXPECT_EQ(led.ComposeValue(), 123);
}

TEST_F(FuncodeLedTest, LitSegmentsShowTheDigits) {
  CFuncodeLedCtrl led(&m_card);
  led.setGeometry(0, 0, 200, 80);
  led.show();
  led.SetFunctionCode("P0101");
  ASSERT_TRUE(Settled(led));
  led.grab();  // the first paint builds the digits
  QApplication::processEvents();
  ASSERT_EQ(led.Digits().size(), 5u);
  ASSERT_NE(led.Digits()[3].lcd, nullptr);
  // Digit 4 shows 2: segment a lit, f (upper left) unlit.
  QImage img = led.Digits()[3].lcd->grab().toImage();
  EXPECT_EQ(QColor(img.pixel(8, 1)), QColor(11, 152, 143));
  EXPECT_EQ(QColor(img.pixel(1, 6)), QColor(192, 192, 192));
  SavePictureOnFailure(led.grab().toImage(), "function-code-display");
}

// A silent drive: the step's read and write wait on the queue, the window's
// thread runs on, the buttons take no input meanwhile, and the failed write
// is said. Once the drive answers again a step goes through from what the
// drive holds.
TEST_F(FuncodeLedTest, AFrozenDriveDoesNotStallTheWindowThroughAStep) {
  std::unique_ptr<CFuncodeLedCtrl> led = Bound();
  m_sim.Freeze();
  m_sim.ClearRequestLog();
  bool clicked = false, buttonsOffWhileQueued = false;
  const qint64 stall = twtest::LongestStallMs(
      [&] {
        clicked = true;
        QTest::mouseClick(led->Digits()[4].plus, Qt::LeftButton);
        buttonsOffWhileQueued = led->Busy() && !led->Digits()[4].plus->isEnabled() && !led->Digits()[0].minus->isEnabled();
        QTest::mouseClick(led->Digits()[4].plus, Qt::LeftButton);  // refused
        led->OnCommand(0xE09);                                     // refused
      },
      [&] { return clicked && !led->Busy(); }, 20000);
  EXPECT_LT(stall, 150) << "the window's thread waited for the drive";
  EXPECT_TRUE(buttonsOffWhileQueued);
  EXPECT_FALSE(led->Busy());
  EXPECT_TRUE(led->Digits()[4].plus->isEnabled()) << "the buttons are back after the step's end";
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_EQ(m_prompt.shown[0].text, "更新参数失败，请检查通信。");
  EXPECT_EQ(led->ComposeValue(), 26);

  m_sim.Resume();
  m_sim.ClearRequestLog();
  led->OnCommand(0xE08);
  ASSERT_TRUE(Settled(*led));
  EXPECT_EQ(WrittenValues(), (std::vector<uint32_t>{26}));
  EXPECT_EQ(led->ComposeValue(), 26);
}

// Two fast clicks of one "+" on a line whose replies come late or not: the
// second is refused while the first is queued, or makes a step of its own
// from the value the first wrote; never a step lost between them or one
// value written twice. The digits, the drive and the listener agree.
TEST_F(FuncodeLedTest, AFastDoubleClickGivesWholeStepsOnly) {
  const int delays[] = {0, 40, 150};
  for (int delayMs : delays) {
    SCOPED_TRACE(delayMs);
    m_sim.Registers().Set16(0x0101, 25);
    std::unique_ptr<CFuncodeLedCtrl> led = Bound();
    Listener listener;
    led->m_listener = &listener;
    m_sim.ClearRequestLog();
    m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(delayMs));
    QTest::mouseClick(led->Digits()[4].plus, Qt::LeftButton);
    QTest::mouseDClick(led->Digits()[4].plus, Qt::LeftButton);
    ASSERT_TRUE(Settled(*led));
    m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(0));
    const std::vector<uint32_t> written = WrittenValues();
    const bool one = written == std::vector<uint32_t>{26};
    const bool two = written == std::vector<uint32_t>{26, 27};
    EXPECT_TRUE(one || two) << written.size() << " writes";
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(Reg16(0x0101), written.back());
    EXPECT_EQ(led->ComposeValue(), static_cast<int>(written.back()));
    EXPECT_EQ(listener.seen.size(), written.size());
    EXPECT_TRUE(m_prompt.shown.empty());
  }
}

// A display deleted while its step waits for a silent drive: the step's
// completion finds no display and does nothing.
TEST_F(FuncodeLedTest, ADisplayGoneWhileItsStepIsQueuedIsNoFault) {
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<CFuncodeLedCtrl> led = Bound();
    Listener listener;
    led->m_listener = &listener;
    m_sim.Freeze();
    led->OnCommand(0xE08);
    ASSERT_TRUE(led->Busy());
    QTest::qWait(50 * round);
    led.reset();
    m_sim.Resume();
    QTest::qWait(300);
    EXPECT_TRUE(listener.seen.empty());
  }
  EXPECT_TRUE(CDriveCommands::DrainReleased(10000));
}

}  // namespace
