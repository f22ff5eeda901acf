// The setting cards of the function view against the simulated drive (the
// shipped parameter database): read, write and reset with their one
// message, a read failing on one parameter, the DI/DO rows, the analog
// input's zero calibration and the control-mode overview. Pictures of each
// card go to the artifacts.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <set>

#include "AppDriveTest.h"
#include "AppTestSupport.h"
#include "CAnalogInputSettingChildDlg.h"
#include "CAnalogOutputSettingChildDlg.h"
#include "CBaseDIDOSettingControl.h"
#include "CBaseVariableControl.h"
#include "CBrakeResistanceSettingChildDlg.h"
#include "CControlServices.h"
#include "CControlGlobalSettingDlg.h"
#include "CPictureCtrl.h"
#include "CPositionControlSettingDlg.h"
#include "CSpeedControlSettingDlg.h"
#include "CTorqueControlSettingDlg.h"
#include "CControlSettingWizardChildDlg.h"
#include "CDigitalSettingChildDlg.h"
#include "CFunctionDiagramView.h"
#include "CGantrySettingWizardChildDlg.h"
#include "CxStatic.h"
#include "GantrySequence.h"
#include "CMainFrame.h"
#include "CScriptedPrompt.h"
#include "CTempratureSettingChildDlg.h"
#include "CAMSEdit.h"
#include "CBaseControlEditControl.h"
#include "NotNumberTexts.h"
#include "RegisterMap.h"
#include "RequestLogQuery.h"
#include "SimRegisterLoader.h"
#include "ThreadStall.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

void SavePicture(QWidget* w, const QString& name) {
  QDir().mkpath(TW_ARTIFACT_DIR);
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
}

// Each numeric control of a signal-path card lies inside a drawn box: the
// picture's outline runs just left and just right of it at its middle, and
// not through it.
void ExpectEachNumberInsideItsBox(QWidget* card, const std::vector<CBaseVariableControl*>& controls) {
  QApplication::processEvents();
  const QImage image = card->grab().toImage();
  auto outline = [&image](int x, int y) {
    for (int dx = -1; dx <= 1; ++dx)
      if (qGray(image.pixel(x + dx, y)) < 140) return true;
    return false;
  };
  for (CBaseVariableControl* c : controls) {
    if (!dynamic_cast<CBaseControlEditControl*>(c)) continue;
    const QRect g = c->geometry();
    const int y = g.center().y();
    EXPECT_TRUE(outline(g.left() - 15, y)) << c->Code() << " has a box edge on its left";
    EXPECT_TRUE(outline(g.right() + 15, y)) << c->Code() << " has a box edge on its right";
  }
}

class SettingCardsTest : public AppDriveTest {
 protected:
  void SetUp() override {
    AppDriveTest::SetUp();
    LoadShippedRegisters();
    if (!drive.Registers().IsDefined(0x200F)) drive.Registers().Define(0x200F, 16, 0);
    StartConnected(171);
  }
  size_t WritesTo(uint16_t reg) const {
    size_t n = 0;
    for (const auto& r : drive.RequestLog())
      if ((r.function == 0x06 || r.function == 0x10) && r.address == reg) ++n;
    return n;
  }
  size_t AllWrites() const {
    size_t n = 0;
    for (const auto& r : drive.RequestLog())
      if (r.function == 0x06 || r.function == 0x10) ++n;
    return n;
  }
  // A card's button, then its completion.
  void Click(CSettingCard* card, int id) {
    card->Button(id)->click();
    Settle(card);
  }
  void Settle(CDriveWindow* window) { ASSERT_TRUE(WaitFor([window] { return window->DriveIdle(); }, 20000)); }
  CScriptedPrompt prompt;
};

TEST_F(SettingCardsTest, BrakeResistorCardFromTheTreeReadsWritesAndResets) {
  CFunctionDiagramView* view = frame->FunctionView();
  ASSERT_NE(view, nullptr);
  view->OnTreeClick(view->FindItem(U("制动电阻")));
  auto* card = qobject_cast<CBrakeResistanceSettingChildDlg*>(view->CardOf(view->FindItem(U("制动电阻"))));
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->Controls().size(), 7u);
  EXPECT_EQ(card->Controls()[0]->Code(), "P0234");
  EXPECT_EQ(card->Controls()[6]->pos(), QPoint(220, 220));
  drive.Registers().Set16(0x0224, 321);
  Click(card, CSettingCard::kReadButton);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("读取成功"));
  EXPECT_EQ(card->Controls()[2]->GetValue(), 321);
  frame->resize(1280, 800);
  SavePicture(frame, "tarnwick-card-brake-resistor.png");
  // Reset shows the defaults and sends nothing; a write then writes them.
  drive.ClearRequestLog();
  Click(card, CSettingCard::kResetButton);
  QApplication::processEvents();
  EXPECT_EQ(AllWrites(), 0u);
  Click(card, CSettingCard::kWriteButton);
  EXPECT_EQ(prompt.shown.back().text, U("下载成功"));
  EXPECT_NE(drive.Registers().Get16(0x0224), 321);
  // A read failing on one parameter: one message naming it, nothing after it read.
  prompt.shown.clear();
  drive.GetFaults().SetException(0x0224, 2);
  drive.ClearRequestLog();
  Click(card, CSettingCard::kReadButton);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("参数[%1]上传失败。").arg(QString::fromStdString(card->Controls()[2]->Record().Name)));
  for (const auto& r : drive.RequestLog()) EXPECT_NE(r.address, 0x0225) << "P0237 is not read after the failure";
}

TEST_F(SettingCardsTest, CardsShowTheirSuccessTextsAndPictures) {
  CTempratureSettingChildDlg temperature;
  temperature.show();
  EXPECT_EQ(temperature.Controls()[1]->pos(), QPoint(20, 121));
  // This model's catalogue lacks the temperature codes: the message names the code.
  prompt.shown.clear();
  temperature.OnRead();
  Settle(&temperature);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_TRUE(prompt.shown[0].text == U("读取成功") || prompt.shown[0].text.contains("[P08"))
      << prompt.shown[0].text.toStdString();
  SavePicture(&temperature, "tarnwick-card-temperature.png");

  CControlSettingWizardChildDlg mode;
  mode.show();
  mode.OnWrite();
  Settle(&mode);
  EXPECT_EQ(prompt.shown.back().text, U("写入成功"));
  SavePicture(&mode, "tarnwick-card-control-mode.png");

  CAnalogOutputSettingChildDlg out;
  out.show();
  EXPECT_EQ(out.Top2(), 361);
  EXPECT_EQ(out.Controls()[5]->pos(), QPoint(535, 361 + 45));
  // This model's catalogue lacks the analog output codes (its tree has no
  // such item): the read stops at the first, named by its code.
  out.OnRead();
  Settle(&out);
  EXPECT_EQ(prompt.shown.back().text, U("参数[P0357]上传失败。"));
  SavePicture(&out, "tarnwick-card-analog-output.png");
  ExpectEachNumberInsideItsBox(&out, out.Controls());

  CControlGlobalSettingDlg overview;
  overview.show();
  EXPECT_TRUE(overview.Tabs()->isTabVisible(0));
  EXPECT_FALSE(overview.Tabs()->isTabVisible(1));
  EXPECT_TRUE(overview.Tabs()->isTabVisible(2));
  SavePicture(&overview, "tarnwick-card-control-overview.png");
  // Each tab is its plain picture dialog with the mode's block diagram.
  const struct {
    const QMetaObject* type;
    unsigned picture;
    const char* file;
  } pages[] = {{&CPositionControlSettingDlg::staticMetaObject, 6202, "tarnwick-control-position.png"},
               {&CSpeedControlSettingDlg::staticMetaObject, 6204, "tarnwick-control-speed.png"},
               {&CTorqueControlSettingDlg::staticMetaObject, 6203, "tarnwick-control-torque.png"}};
  for (int i = 0; i < 3; ++i) {
    CControlModePictureDlg* page = overview.Page(i);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->metaObject(), pages[i].type);
    EXPECT_EQ(overview.Tabs()->widget(i), page);
    EXPECT_EQ(page->PictureId(), pages[i].picture);
    EXPECT_TRUE(page->Picture()->HasImage()) << i;
    overview.Tabs()->setCurrentIndex(i);
    QApplication::processEvents();
    SavePicture(page, pages[i].file);
  }
}

TEST_F(SettingCardsTest, AnalogInputZeroCalibrationAndTheSharedField) {
  CAnalogInputSettingChildDlg card;
  card.show();
  ASSERT_EQ(card.Controls().size(), 8u);
  EXPECT_EQ(card.Controls()[3]->Code(), "P0922");
  EXPECT_EQ(card.Controls()[7]->Code(), "P0922");
  EXPECT_EQ(card.Controls()[4]->pos(), QPoint(130, 292 + 116 + 25));
  card.OnRead();
  Settle(&card);
  EXPECT_EQ(card.Controls()[3]->GetValue(), card.Controls()[7]->GetValue());
  drive.ClearRequestLog();
  prompt.shown.clear();
  QTest::mousePress(card.ZeroButton(1), Qt::LeftButton);
  QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(5, 5));
  Settle(&card);
  EXPECT_EQ(WritesTo(0x200F), 1u);
  EXPECT_EQ(drive.Registers().Get16(0x200F), 1);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("AI1零点校正成功"));
  // A failed calibration is shown too.
  drive.GetFaults().SetException(0x200F, 4);
  QTest::mouseClick(card.ZeroButton(2), Qt::LeftButton);
  Settle(&card);
  EXPECT_EQ(prompt.shown.back().text, U("AI2零点校正失败"));
  SavePicture(&card, "tarnwick-card-analog-input.png");
  ExpectEachNumberInsideItsBox(&card, card.Controls());
}

TEST_F(SettingCardsTest, DigitalCardHasOneRowPerTerminalAndNamesTheFailingCode) {
  std::vector<IOConfigParam> di, dout;
  auto def = [](const std::string& name, const char* function, const char* polarity) {
    IOConfigParam p;
    p.Name = name;
    p.FuncName = function;
    p.PolarityName = polarity;
    return p;
  };
  for (int i = 1; i <= 8; ++i) di.push_back(def("DI" + std::to_string(i), "P0300", "P0301"));
  for (int i = 1; i <= 5; ++i) dout.push_back(def("DO" + std::to_string(i), "P0320", "P0321"));
  CDigitalSettingChildDlg card(di, dout);
  card.show();
  ASSERT_EQ(card.Rows().size(), 13u);
  const int h = card.Rows()[0]->height(), w = card.Rows()[0]->width();
  const int y0 = card.Rows()[0]->y();
  EXPECT_EQ(card.Rows()[7]->pos(), QPoint(20, y0 + 7 * h));
  EXPECT_EQ(card.Rows()[8]->pos(), QPoint(w + 40, y0 + h));
  EXPECT_EQ(card.Rows()[12]->pos(), QPoint(w + 40, y0 + 5 * h));
  SavePicture(&card, "tarnwick-card-digital-io.png");
  // A row whose list has no selection refuses the write with its code
  // named, before anything is sent.
  card.Rows()[9]->SecondList()->setCurrentIndex(-1);
  prompt.shown.clear();
  drive.ClearRequestLog();
  card.OnWrite();
  Settle(&card);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("参数[P0321]下载失败。"));
  EXPECT_EQ(requestlog::WriteCount(drive.RequestLog()), 0u);
  // Reset twice: each option once, the default selected.
  card.OnReset();
  card.OnReset();
  QComboBox* list = card.Rows()[0]->FirstList();
  QStringList seen;
  for (int i = 0; i < list->count(); ++i) seen << list->itemText(i);
  EXPECT_EQ(seen.removeDuplicates(), 0);
}

// The page buttons' drive work runs on the card's queue. On a drive that
// answers nothing the window's thread goes on running its events while a
// read or write is tried; meanwhile the buttons and the fields the read
// fills take no input, and the one message follows. A read failing on one
// parameter shows what came before it and leaves the typed text of that
// field and the fields after it.
TEST_F(SettingCardsTest, PageWorkOnASilentDriveLeavesTheWindowAnswering) {
  auto* card = qobject_cast<CBrakeResistanceSettingChildDlg*>(OpenFunctionCard(U("制动电阻")));
  ASSERT_NE(card, nullptr);
  auto edit = [card](size_t i) { return static_cast<CBaseControlEditControl*>(card->Controls()[i])->Edit(); };
  const auto name = [card](size_t i) { return QString::fromStdString(card->Controls()[i]->Record().Name); };
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read");
    QPushButton* button = card->Button(write ? CSettingCard::kWriteButton : CSettingCard::kReadButton);
    // A write takes the defaults, which lie within their limits.
    if (write) Click(card, CSettingCard::kResetButton);
    else edit(1)->setText("12");
    const QString typed = edit(1)->text();
    prompt.shown.clear();
    bool held = false;
    drive.Freeze();
    const qint64 stall = twtest::LongestStallMs(
        [&] {
          button->click();
          held = !button->isEnabled() && !card->Button(CSettingCard::kResetButton)->isEnabled() &&
                 (write || !edit(1)->isEnabled());
        },
        [&] { return card->DriveIdle() && !prompt.shown.empty(); }, 30000);
    drive.Resume();
    // The drive is frozen: a wait for it on the window's thread lasts at
    // least one whole reply time (200 ms). A busy machine's scheduling alone
    // has stalled the thread for about 100 ms.
    EXPECT_LT(stall, 150) << "the window's thread waited for the drive";
    EXPECT_TRUE(held) << "the buttons (and the fields a read fills) take input while the work is queued";
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, U(write ? "参数[%1]下载失败。" : "参数[%1]上传失败。").arg(name(0)));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(edit(1)->isEnabled());
    EXPECT_EQ(edit(1)->text(), typed) << "nothing read: the typed text stays";
  }
  // Failing on the third control: the second shows the drive's value, the
  // third and fourth keep what was typed.
  drive.Registers().Set16(0x0223, 77);
  edit(1)->setText("5");
  edit(2)->setText("6");
  edit(3)->setText("7");
  drive.GetFaults().SetException(0x0224, 2);
  prompt.shown.clear();
  Click(card, CSettingCard::kReadButton);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("参数[%1]上传失败。").arg(name(2)));
  EXPECT_NE(edit(1)->text(), "5") << "the control before the failing one shows what was read";
  EXPECT_EQ(edit(2)->text(), "6");
  EXPECT_EQ(edit(3)->text(), "7");
  drive.GetFaults().SetException(0x0224, 0);
}

// A double click of the write button writes the page once, with one
// message; the second click finds the buttons off.
TEST_F(SettingCardsTest, ADoubleClickOfTheWriteButtonWritesThePageOnce) {
  auto* card = qobject_cast<CBrakeResistanceSettingChildDlg*>(OpenFunctionCard(U("制动电阻")));
  ASSERT_NE(card, nullptr);
  QPushButton* write = card->Button(CSettingCard::kWriteButton);
  drive.ClearRequestLog();
  Click(card, CSettingCard::kWriteButton);
  const auto once = requestlog::Writes(drive.RequestLog());
  ASSERT_EQ(once.size(), card->Controls().size());
  drive.ClearRequestLog();
  prompt.shown.clear();
  QTest::mouseDClick(write, Qt::LeftButton);
  write->click();
  Settle(card);
  EXPECT_EQ(requestlog::Writes(drive.RequestLog()), once);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("下载成功"));
}

// A typed text that is not wholly a number of the parameter's kind is
// refused with the field's message (its range) before anything is sent,
// also on a field after others that could be written.
TEST_F(SettingCardsTest, ATypedTextThatIsNoNumberWritesNothing) {
  auto* card = qobject_cast<CBrakeResistanceSettingChildDlg*>(OpenFunctionCard(U("制动电阻")));
  ASSERT_NE(card, nullptr);
  CBaseVariableControl* field = card->Controls()[3];
  std::string range;
  CControlServices::Instance().CheckParamRange(field->Code(), std::nan(""), range);
  ASSERT_FALSE(range.empty());
  for (const std::string& text : TextsThatAreNoDecimal()) {
    SCOPED_TRACE("'" + text + "'");
    static_cast<CBaseControlEditControl*>(field)->Edit()->setText(QString::fromStdString(text));
    drive.ClearRequestLog();
    prompt.shown.clear();
    Click(card, CSettingCard::kWriteButton);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text.toStdString(), range);
    EXPECT_EQ(requestlog::WriteCount(drive.RequestLog()), 0u);
  }
}

// Every code the function view's cards look up when they are built.
class RecordingServices : public CControlServices {
 public:
  bool FindParameter(const std::string& code, CDBPARAMETER& out) const override {
    asked.insert(code);
    return CControlServices::FindParameter(code, out);
  }
  mutable std::set<std::string> asked;
};

TEST(ShippedModels, EveryParameterOfTheCardsShownIsInTheModelsDatabaseAndItsSimulatedDrive) {
  TestApp();
  TempDataFolder folder;
  int models = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.Data("Devices"))) {
    const std::string dsn = e.path().filename().string();
    SCOPED_TRACE(dsn);
    // The model code the add-device dialog gives the file's version group.
    std::string version = dsn.substr(dsn.find('_') + 1);
    version = version.substr(0, version.rfind('.'));
    version.erase(version.find('.'), 1);
    const int group = std::stoi(version) / 1000;
    const bool linear = group == 2 || group == 7 || group == 33 || group == 34;
    const int model = linear ? group : (group == 35 || group == 36 ? group - 2 : group - 1);
    CSysParam sys;
    sys.LoadSettings();
    sys.m_strDSN = dsn;
    ASSERT_TRUE(sys.OpenDatabase() && sys.LoadParameterTable() && sys.LoadGroupTable() && sys.LoadOscChannelTable());
    sys.m_nModelCode = model;
    sys.LoadIoConfig();
    RecordingServices services;
    services.SetSysParam(&sys);
    CControlServices::SetInstance(&services);
    { CFunctionDiagramView view(sys); }
    CControlServices::SetInstance(nullptr);
    sim::RegisterMap regs;
    std::string why;
    ASSERT_GT(LoadSimRegistersFromDatabase(e.path().string(), regs, &why), 0) << why;
    EXPECT_GT(services.asked.size(), 20u);
    for (const std::string& code : services.asked) {
      CDBPARAMETER p;
      EXPECT_TRUE(sys.FindParameter(code, p)) << code << " (model code " << model << ")";
      if (sys.FindParameter(code, p)) EXPECT_TRUE(regs.IsDefined(static_cast<uint16_t>(p.Address))) << code;
    }
    ++models;
  }
  EXPECT_GE(models, 8);
}

}  // namespace

namespace {

// The gantry wizard is the card of the function view's gantry item; the
// drive here is the master of a gantry with its slave behind it.
TEST_F(SettingCardsTest, GantryWizardIsTheGantryItemsCard) {
  auto gantry = sim::InstallGantrySequence(drive.Registers());
  auto* card = qobject_cast<CGantrySettingWizardChildDlg*>(OpenFunctionCard(U("龙门")));
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(WaitFor([&] { return card->IconOn(CGantrySettingWizardChildDlg::IDC_COMM_ICON); }, 6000));
  ASSERT_TRUE(WaitFor([&] { return card->StateBox(false)->Text() == "RDY"; }, 6000));
  SavePicture(frame, "gantry-wizard-in-tarnwick.png");
  card->ChangeStep(1);
  EXPECT_EQ(card->ActiveStep(), 1);
}

}  // namespace
