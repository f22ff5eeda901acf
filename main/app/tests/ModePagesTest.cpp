// The commissioning wizard and the position, speed and torque mode pages in
// the function view of a pulse-type drive, against the simulated drive:
// diagram geometry at 96 dots per inch, link clicks at the blocks' edge
// pixels, the page buttons on the card in front, the source cards' enabling
// rules and their writes, the gear ratio card. Pictures of each page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "AppDriveTest.h"
#include "RequestLogQuery.h"
#include "CAMSEdit.h"
#include "CBaseControlEditControl.h"
#include "CBaseVariableControl.h"
#include "CCardContainerDlg.h"
#include "CCommonSettingWizardChildDlg.h"
#include "CDigitalSettingChildDlg.h"
#include "CFunctionDiagramView.h"
#include "CGearRateSettingChildDlg.h"
#include "CModeCards.h"
#include "CPulseSettingWizardChildDlg.h"
#include "CPulseSourceSettingChildDlg.h"
#include "CScriptedPrompt.h"
#include "CSelectorList.h"
#include "CSourceSettingCard.h"
#include "CSpeedSettingWizardChildDlg.h"
#include "CTorqueLimitSettingChildDlg.h"
#include "CTorqueSettingWizardChildDlg.h"
#include "CTransmissionPage.h"
#include "CWizardStepCards.h"
#include "DisplayDpi.h"
#include "TStackedDialog.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

class ModePagesTest : public AppDriveTest {
 protected:
  void SetUp() override {
    AppDriveTest::SetUp();
    displaydpi::SetSource([](const QWidget*) { return QPoint(96, 96); });
    StartPulseDrive(272);
    if (HasFatalFailure()) return;
    view = frame->FunctionView();
    ASSERT_NE(view, nullptr);
    frame->resize(1500, 1000);
  }
  void TearDown() override {
    displaydpi::SetSource({});
    AppDriveTest::TearDown();
  }
  template <class T>
  T* Card(const char* item) {
    view->OnTreeClick(view->FindItem(U(item)));
    return qobject_cast<T*>(view->CardOf(view->FindItem(U(item))));
  }
  // A page button, then its completion: the page's buttons take clicks
  // again once the card's work is in.
  void Click(CModePage* page, int id) {
    QPushButton* b = page->Button(id);
    b->click();
    ASSERT_TRUE(WaitFor([b] { return b->isEnabled(); }, 20000));
  }
  void Press(CModePage* page, QPoint p) {
    QTest::mousePress(page->Diagram(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(page->Diagram(), Qt::LeftButton, {}, p);
  }
  std::vector<uint16_t> WrittenRegisters() const { return requestlog::WrittenRegisters(drive.RequestLog()); }
  static bool Has(const std::vector<uint16_t>& v, uint16_t reg) { return std::find(v.begin(), v.end(), reg) != v.end(); }
  int VisibleTuneWindows() const {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible() && w->inherits("CTuneDlg");
    return n;
  }
  void SavePage(QWidget* page, const char* name) {
    QDir().mkpath(TW_ARTIFACT_DIR);
    QApplication::processEvents();
    EXPECT_TRUE(page->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
  }
  CFunctionDiagramView* view = nullptr;
  CScriptedPrompt prompt;
};

TEST_F(ModePagesTest, TheTreeOpensEachPageAndTheDiagramsSitAtTheirPixels) {
  auto* wizard = Card<CCommonSettingWizardChildDlg>("初始化");
  auto* position = Card<CPulseSettingWizardChildDlg>("位置模式");
  auto* speed = Card<CSpeedSettingWizardChildDlg>("速度模式");
  auto* torque = Card<CTorqueSettingWizardChildDlg>("转矩模式");
  ASSERT_TRUE(wizard && position && speed && torque);
  EXPECT_EQ(position->Dpi(), QPoint(96, 96));
  EXPECT_EQ(position->Diagram()->BlockRect(1), QRect(15, 30, 92, 30));
  EXPECT_EQ(position->Diagram()->Path(12)[1], QPoint(936, 7));
  EXPECT_EQ(speed->Diagram()->BlockRect(5), QRect(307, 30, 92, 30));
  EXPECT_EQ(speed->Diagram()->Path(9)[1], QPoint(814, 7));
  EXPECT_EQ(speed->Diagram()->Path(9)[2], QPoint(721, 7));
  EXPECT_EQ(speed->Diagram()->Path(11)[1], QPoint(599, 111));
  EXPECT_FALSE(speed->Diagram()->ConnectorAt(10).arrow);
  EXPECT_EQ(torque->Diagram()->BlockRect(4), QRect(192, 30, 92, 30));
  EXPECT_EQ(wizard->Diagram()->BlockRect(1), QRect(15, 15, 92, 30));
  EXPECT_EQ(position->Tabs()->count(), 4);
  EXPECT_EQ(position->Tabs()->tabText(1), U("齿轮比设置"));
  EXPECT_EQ(speed->Tabs()->count(), 3);
  EXPECT_EQ(torque->Tabs()->tabText(2), U("限幅"));
  EXPECT_EQ(wizard->Tabs()->tabText(0), U("抱闸"));
  for (auto [page, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
           {wizard, "mode-page-wizard.png"}, {position, "mode-page-position.png"},
           {speed, "mode-page-speed.png"}, {torque, "mode-page-torque.png"}}) {
    view->Container()->ActivatePageByWnd(page);
    SavePage(page, name);
  }
  // The cards behind the tabs.
  view->Container()->ActivatePageByWnd(position);
  position->Tabs()->setCurrentIndex(1);
  SavePage(position, "mode-page-position-gear.png");
  view->Container()->ActivatePageByWnd(torque);
  torque->Tabs()->setCurrentIndex(2);
  SavePage(torque, "mode-page-torque-limits.png");
}

TEST_F(ModePagesTest, LinksActAtTheLeftAndTopEdgesAndNotAtTheRightAndBottom) {
  auto* torque = Card<CTorqueSettingWizardChildDlg>("转矩模式");
  ASSERT_NE(torque, nullptr);
  torque->Tabs()->setCurrentIndex(2);
  Press(torque, {284, 40});
  EXPECT_EQ(torque->Tabs()->currentIndex(), 2) << "the right edge is outside";
  Press(torque, {283, 40});
  EXPECT_EQ(torque->Tabs()->currentIndex(), 0);
  auto* position = Card<CPulseSettingWizardChildDlg>("位置模式");
  const QRect gear = position->Diagram()->BlockRect(8);
  Press(position, gear.topLeft());
  EXPECT_EQ(position->Tabs()->currentIndex(), 1);
  Press(position, {gear.left(), gear.top() + gear.height()});
  Press(position, position->Diagram()->BlockRect(9).topLeft() - QPoint(0, 1));
  EXPECT_EQ(position->Tabs()->currentIndex(), 1) << "the bottom edge and the pixel above are outside";
  // The I/O link shows the digital card; the three loops open one tuning window.
  Press(position, position->Diagram()->BlockRect(6).center());
  EXPECT_NE(qobject_cast<CDigitalSettingChildDlg*>(view->Container()->ActivePage()->page), nullptr);
  view->Container()->ActivatePageByWnd(position);
  Press(position, position->Diagram()->BlockRect(11).center());
  ASSERT_TRUE(WaitFor([&] { return VisibleTuneWindows() == 1; }, 3000));
  // The wizard's motor-parameter box: 106 is inside, 107 is not; the stop
  // step brings the stop card to the front.
  auto* wizard = Card<CCommonSettingWizardChildDlg>("初始化");
  // The motor parameter dialog is modal: whatever opens is noted and closed.
  QString opened;
  QTimer closer;
  closer.setInterval(20);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      opened = w->metaObject()->className();
      w->close();
    }
  });
  closer.start();
  Press(wizard, {107, 30});
  QTest::qWait(150);
  EXPECT_TRUE(opened.isEmpty());
  Press(wizard, {106, 30});
  ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }, 3000)) << "the motor parameter dialog opens";
  closer.stop();
  Press(wizard, wizard->Diagram()->BlockRect(5).center());
  EXPECT_EQ(wizard->Tabs()->currentWidget(), wizard->StopCard());
  drive.ClearRequestLog();
  prompt.shown.clear();
  Click(wizard, CModePage::kWriteButton);
  EXPECT_EQ(prompt.shown.back().text, U("下载成功"));
  const auto written = WrittenRegisters();
  EXPECT_EQ(written.size(), 6u);
  EXPECT_TRUE(Has(written, 0x040A) && Has(written, 0x040F));
  EXPECT_FALSE(Has(written, 0x050C)) << "the brake card is not in front";
  // Keys change nothing.
  QTest::keyClick(wizard, Qt::Key_Escape);
  QTest::keyClick(wizard, Qt::Key_Return);
  EXPECT_TRUE(wizard->isVisible());
}

// The page's buttons are off while the card in front works on its queue:
// a second click of the write button writes nothing more.
TEST_F(ModePagesTest, TheHostButtonsAreOffWhileTheCardInFrontWorks) {
  auto* wizard = Card<CCommonSettingWizardChildDlg>("初始化");
  ASSERT_NE(wizard, nullptr);
  wizard->Tabs()->setCurrentWidget(wizard->StopCard());
  drive.ClearRequestLog();
  prompt.shown.clear();
  QPushButton* write = wizard->Button(CModePage::kWriteButton);
  write->click();
  EXPECT_FALSE(write->isEnabled());
  EXPECT_FALSE(wizard->Button(CModePage::kReadButton)->isEnabled());
  EXPECT_FALSE(wizard->Button(CModePage::kResetButton)->isEnabled());
  EXPECT_TRUE(wizard->StopCard()->PageBusy());
  write->click();
  ASSERT_TRUE(WaitFor([&] { return write->isEnabled(); }, 20000));
  EXPECT_EQ(WrittenRegisters().size(), 6u);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("下载成功"));
}

// The brake step: a drive whose P0512 is 0 clears the box and is not asked
// for the four fields, whose shown values stay; a write with the box clear
// writes P0512 := 0 alone.
TEST_F(ModePagesTest, TheBrakeStepReadsAndWritesItsFieldsOnlyWithTheBrakeOn) {
  auto* wizard = Card<CCommonSettingWizardChildDlg>("初始化");
  ASSERT_NE(wizard, nullptr);
  CBrakeSettingChildDlg* brake = wizard->BrakeCard();
  wizard->Tabs()->setCurrentWidget(brake);
  auto* field = static_cast<CBaseControlEditControl*>(brake->Controls()[0]);
  field->Edit()->setText("3");
  drive.Registers().Set16(0x050C, 0);
  drive.ClearRequestLog();
  prompt.shown.clear();
  Click(wizard, CModePage::kReadButton);
  EXPECT_EQ(prompt.shown.back().text, U("读取成功"));
  EXPECT_FALSE(brake->BrakeBox()->isChecked());
  EXPECT_EQ(field->Edit()->text(), "3");
  const auto reads = requestlog::ReadRegisters(drive.RequestLog());
  EXPECT_TRUE(Has(reads, 0x050C));
  for (uint16_t reg = 0x050D; reg <= 0x0510; ++reg) EXPECT_FALSE(Has(reads, reg)) << reg;
  drive.ClearRequestLog();
  Click(wizard, CModePage::kWriteButton);
  EXPECT_EQ(prompt.shown.back().text, U("下载成功"));
  EXPECT_EQ(requestlog::Writes(drive.RequestLog()), (std::vector<std::pair<uint16_t, uint32_t>>{{0x050C, 0}}));
  // With the brake on, a read fills the four fields.
  drive.Registers().Set16(0x050C, 1);
  Click(wizard, CModePage::kReadButton);
  EXPECT_TRUE(brake->BrakeBox()->isChecked());
  EXPECT_NE(field->Edit()->text(), "3");
}

// A typed gear pair that is no whole number is refused with its one
// message (no empty box after it), and nothing is written.
TEST_F(ModePagesTest, TheGearCardRefusesATypedPairThatIsNoNumberWithOneMessage) {
  auto* position = Card<CPulseSettingWizardChildDlg>("位置模式");
  CGearRateSettingChildDlg* gear = position->GearCard();
  position->Tabs()->setCurrentWidget(gear);
  for (const char* text : {"nan", "12abc", "-1", "4294967296"}) {
    SCOPED_TRACE(text);
    gear->Edit(CGearRateSettingChildDlg::IDC_NUMERATOR)->setText(text);
    drive.ClearRequestLog();
    prompt.shown.clear();
    Click(position, CModePage::kWriteButton);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, U("请输入一个0到4294967295之间的整数。"));
    EXPECT_TRUE(WrittenRegisters().empty());
  }
}

TEST_F(ModePagesTest, SpeedSourceCardFollowsTheDrivesSourceModeAndWritesOnlyWhatIsEnabled) {
  auto* speed = Card<CSpeedSettingWizardChildDlg>("速度模式");
  CSpeedSourceSettingChildDlg* source = speed->SourceCard();
  drive.Registers().Set16(0x1400, 4);
  Click(speed, CModePage::kReadButton);
  EXPECT_EQ(prompt.shown.back().text, U("读取成功"));
  EXPECT_EQ(source->List(CSourceSettingCard::IDC_MODE)->Value(), 4);
  EXPECT_FALSE(source->List(CSourceSettingCard::IDC_SOURCE_A)->isEnabled());
  EXPECT_FALSE(source->InputEnabled(0));
  EXPECT_TRUE(source->InputEnabled(1));
  EXPECT_FALSE(source->LinkButton(CSourceSettingCard::IDC_PRESET)->isEnabled());
  drive.ClearRequestLog();
  Click(speed, CModePage::kWriteButton);
  auto w = WrittenRegisters();
  EXPECT_EQ(w, (std::vector<uint16_t>{0x1400, 0x2034}));
  EXPECT_EQ(drive.Registers().Get16(0x1400), 4) << "the option's value, whatever its place in the sorted list";
  // Source mode 2 with A digital and B analog.
  drive.Registers().Set16(0x1400, 2);
  drive.Registers().Set16(0x1401, 0);
  drive.Registers().Set16(0x1402, 3);
  Click(speed, CModePage::kReadButton);
  EXPECT_TRUE(source->InputEnabled(0));
  EXPECT_TRUE(source->InputEnabled(2));
  EXPECT_TRUE(source->LinkButton(CSourceSettingCard::IDC_AI)->isEnabled());
  EXPECT_FALSE(source->LinkButton(CSourceSettingCard::IDC_PRESET)->isEnabled());
  drive.ClearRequestLog();
  Click(speed, CModePage::kWriteButton);
  w = WrittenRegisters();
  EXPECT_EQ(w, (std::vector<uint16_t>{0x1400, 0x1401, 0x1402, 0x1407, 0x033E}));
  // A failed register read: one message, the mode list already changed and
  // the enabling left as it was (mode 2's: both lists, the gain input).
  drive.Registers().Set16(0x1400, 1);
  drive.GetFaults().SetException(0x1401, 2);
  Click(speed, CModePage::kReadButton);
  EXPECT_EQ(prompt.shown.back().text, U("通信异常"));
  EXPECT_EQ(source->List(CSourceSettingCard::IDC_MODE)->Value(), 1);
  EXPECT_TRUE(source->List(CSourceSettingCard::IDC_SOURCE_A)->isEnabled());
  EXPECT_TRUE(source->List(CSourceSettingCard::IDC_SOURCE_B)->isEnabled());
  EXPECT_TRUE(source->InputEnabled(2));
  drive.GetFaults().SetException(0x1401, 0);
  // Reset: no traffic, mode 0 with A enabled and B showing its second option.
  drive.ClearRequestLog();
  Click(speed, CModePage::kResetButton);
  EXPECT_TRUE(WrittenRegisters().empty());
  EXPECT_TRUE(source->List(CSourceSettingCard::IDC_SOURCE_A)->isEnabled());
  EXPECT_FALSE(source->List(CSourceSettingCard::IDC_SOURCE_B)->isEnabled());
  EXPECT_EQ(source->List(CSourceSettingCard::IDC_SOURCE_B)->Value(), 1);
  // Tabs without the setting interface are left alone; the ramp card is read on its own.
  Press(speed, speed->Diagram()->BlockRect(5).center());
  drive.ClearRequestLog();
  Click(speed, CModePage::kReadButton);
  for (const auto& r : drive.RequestLog()) EXPECT_TRUE(r.address == 0x1408 || r.address == 0x1409 || r.address < 0x1000);
}

TEST_F(ModePagesTest, TorqueLimitRulesAndAFailedParameterNamesItsCode) {
  auto* torque = Card<CTorqueSettingWizardChildDlg>("转矩模式");
  CTorqueLimitSettingChildDlg* limit = torque->LimitCard();
  torque->Tabs()->setCurrentIndex(2);
  drive.Registers().Set16(0x1503, 2);
  drive.Registers().Set16(0x1509, 2);
  Click(torque, CModePage::kReadButton);
  EXPECT_EQ(prompt.shown.back().text, U("读取成功"));
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(limit->InputEnabled(c)) << c;
  EXPECT_FALSE(limit->InputEnabled(4));
  EXPECT_TRUE(limit->InputEnabled(5));
  EXPECT_FALSE(limit->InputEnabled(6));
  drive.ClearRequestLog();
  Click(torque, CModePage::kWriteButton);
  EXPECT_EQ(WrittenRegisters().size(), 10u) << "both sources and all eight parameters";
  torque->Tabs()->setCurrentIndex(1);
  drive.GetFaults().SetException(0x0702, 2);
  Click(torque, CModePage::kReadButton);
  EXPECT_TRUE(prompt.shown.back().text.contains(U("上传失败"))) << prompt.shown.back().text.toStdString();
  EXPECT_TRUE(prompt.shown.back().text.contains(QString::fromStdString(torque->FilterCard()->Controls()[0]->Record().Name)) ||
              prompt.shown.back().text.contains("P0702"));
}

TEST_F(ModePagesTest, GearRatioCardDerivesAndWritesTheRatio) {
  auto* position = Card<CPulseSettingWizardChildDlg>("位置模式");
  CGearRateSettingChildDlg* gear = position->GearCard();
  EXPECT_EQ(gear->Edit(CGearRateSettingChildDlg::IDC_RATIO)->text(), "104.8576");
  EXPECT_EQ(gear->Edit(CGearRateSettingChildDlg::IDC_DERIVED_RATIO)->text(), "104.8576");
  Press(position, position->Diagram()->BlockRect(8).center());
  gear->Radio(CGearRateSettingChildDlg::IDC_DERIVED)->click();
  gear->Type()->setCurrentIndex(2);
  gear->Calculate();
  EXPECT_EQ(gear->Count(), 31400u);
  EXPECT_EQ(gear->Edit(CGearRateSettingChildDlg::IDC_DERIVED_RATIO)->text(), "33.3941401273885");
  drive.ClearRequestLog();
  Click(position, CModePage::kWriteButton);
  EXPECT_EQ(prompt.shown.back().text, U("下载成功"));
  EXPECT_EQ(drive.Registers().Get32(0x1303), 1048576u);
  EXPECT_EQ(drive.Registers().Get32(0x1305), 31400u);
  // A count of 0 typed on the page is refused: the derived row keeps 31400.
  auto* page = dynamic_cast<CTransmissionPage*>(gear->Pages()->ActivePage()->page);
  ASSERT_NE(page, nullptr);
  page->Radio(CTransmissionPage::IDC_BY_COUNT)->click();
  EXPECT_TRUE(page->Edit(CTransmissionPage::IDC_PER_REV)->isEnabled());
  EXPECT_FALSE(page->Edit(CTransmissionPage::IDC_INCREMENT)->isEnabled());
  page->Edit(CTransmissionPage::IDC_PER_REV)->setText("0");
  gear->Calculate();
  EXPECT_EQ(gear->Count(), 31400u);
  EXPECT_TRUE(prompt.shown.back().text.contains("4294967295"));
  // Reading fills the manual pair and the resolution; reset shows the defaults.
  drive.Registers().Set32(0x1303, 4096);
  drive.Registers().Set32(0x1305, 0);
  Click(position, CModePage::kReadButton);
  EXPECT_EQ(gear->Numerator(), 4096u);
  EXPECT_EQ(gear->Edit(CGearRateSettingChildDlg::IDC_RATIO)->text(), "104.8576") << "a denominator of 0 keeps the ratio";
  gear->Radio(CGearRateSettingChildDlg::IDC_MANUAL)->click();
  drive.ClearRequestLog();
  Click(position, CModePage::kWriteButton);
  EXPECT_EQ(prompt.shown.back().text, U("参数[P1305]超出设定范围[1, 4294967295]"));
  EXPECT_TRUE(WrittenRegisters().empty());
  Click(position, CModePage::kResetButton);
  EXPECT_EQ(gear->Denominator(), 10000u);
  // The command source card: register 0x1300 = 2 shows the preset command; written back as 1.
  Press(position, position->Diagram()->BlockRect(7).center());
  drive.Registers().Set16(0x1300, 2);
  Click(position, CModePage::kReadButton);
  CPulseSourceSettingChildDlg* src = position->SourceCard();
  EXPECT_EQ(src->Source()->currentIndex(), 1);
  EXPECT_TRUE(src->PresetButton()->isEnabled());
  Click(position, CModePage::kWriteButton);
  EXPECT_EQ(drive.Registers().Get16(0x1300), 1);
  src->PresetButton()->click();
  EXPECT_EQ(view->Tree()->currentItem(), view->FindItem(U("预设位置任务")));
}

}  // namespace
