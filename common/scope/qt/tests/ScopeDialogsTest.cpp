// The oscilloscope's smaller windows without a drive: the settings card's
// scales, shifts, templates and bit selections; the DI/DO selection's
// resolve; the continuous-save folder dialog; the word monitor's rows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <thread>
#include <fstream>
#include <sys/stat.h>

#include "CDIDOSelecDlg.h"
#include "CNewScopeContiPathDlg.h"
#include "COSCSettingChildDialog.h"
#include "CVScope.h"
#include "IniProfile.h"
#include "ScopeQtTestSupport.h"
#include "ScopeTestPrompt.h"
#include "TempDir.h"
#include "../../tests/ScopeTestSupport.h"

namespace {

COscChanel Row(int code, const std::string& name) {
  COscChanel r;
  r.ChanelAddress = code;
  r.ChanelName = name;
  r.Sign = 1;
  r.Min = -1000;
  r.Max = 1000;
  return r;
}

IOConfigParam Def(const std::string& pin, int force) {
  IOConfigParam d;
  d.Pin = pin;
  d.FuncName = "P-" + pin;
  d.ForceIndex = force;
  return d;
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScopeTestApp();
    UseBuildLanguage();
    context.drive.connected = [this] { return connected; };
    context.catalogue = {Row(0, "None"), Row(1, "DI"), Row(2, "DO"), Row(130, "A130"), Row(131, "A131"),
                         Row(133, "A133"), Row(186, "A186"), Row(134, "A134"), Row(130, "Again 130")};
    context.diDefs = {Def("DI1", 0), Def("DI2", 1), Def("DI3", 2)};
    context.doDefs = {Def("DO1", 0), Def("DO2", 1)};
    context.diFunctionText = [](const IOConfigParam& d) { return "F" + d.Pin; };
    context.doFunction = [this](const IOConfigParam& d, int& value, std::string& text) {
      if (d.Pin == "DO1" && failFirstDo) return false;
      value = d.Pin == "DO2" ? 11 : 5;
      text = "F" + d.Pin;
      return true;
    };
  }
  std::unique_ptr<COSCSettingChildDialog> Card() {
    return std::make_unique<COSCSettingChildDialog>(context, &plot, 4096, nullptr);
  }
  bool connected = false;
  bool failFirstDo = false;
  ScopeWindowContext context;
  struct AppInit {
    AppInit() { ScopeTestApp(); }
  } init;
  CVScope plot;
  QStringList messages;
  ScopeTestPrompt prompt{messages};
};

}  // namespace

TEST_F(DialogsTest, CardCatalogueScalesAndShifts) {
  auto card = Card();
  // The first entry of a code wins; channel 1 leaves DI and DO out.
  QComboBox* ch1 = card->ChannelList(0);
  EXPECT_EQ(-1, ch1->findText("Again 130"));
  EXPECT_EQ(-1, ch1->findText("DI"));
  EXPECT_NE(-1, card->ChannelList(2)->findText("DI"));
  EXPECT_EQ(-1, card->ChannelList(2)->findText("DO"));
  // Template 0.
  EXPECT_EQ(130, card->GetChannelInfo(1)->code);
  EXPECT_EQ(186, card->GetChannelInfo(4)->code);
  // Defaults: 2000.000 a division, range -10000 .. 10000.
  EXPECT_EQ("2000.000", card->ScaleList(0)->currentText());
  EXPECT_DOUBLE_EQ(10000, plot.m_ch[0].m_range[1]);
  // The down button: a tenth of the span added.
  card->ShiftDown(0)->click();
  EXPECT_DOUBLE_EQ(-8000, plot.m_ch[0].m_range[0]);
  EXPECT_DOUBLE_EQ(12000, plot.m_ch[0].m_range[1]);
  // 0 .. 100 at 5.000 a division: 25 .. 75.
  plot.m_ch[1].m_range[0] = 0;
  plot.m_ch[1].m_range[1] = 100;
  card->EnableScaleLists(true);
  QComboBox* scale = card->ScaleList(1);
  scale->setCurrentIndex(scale->findText("5.000"));
  emit scale->activated(scale->currentIndex());
  EXPECT_DOUBLE_EQ(25, plot.m_ch[1].m_range[0]);
  EXPECT_DOUBLE_EQ(75, plot.m_ch[1].m_range[1]);
  card->grab().save(QString::fromStdString(ScopeArtifacts() + "/scope_settings_card.png"));
}

TEST_F(DialogsTest, TriggerSourcesStartWithNoTriggerWithoutACodeZeroRow) {
  context.catalogue.erase(context.catalogue.begin());  // as the shipped tables: DI and DO first
  auto card = Card();
  for (int t = 0; t < 2; ++t) {
    QComboBox* list = card->SourceList(t);
    ASSERT_GT(list->count(), 1);
    EXPECT_EQ(list->itemText(0), QString::fromUtf8("无触发"));
    EXPECT_EQ(list->itemData(0).toInt(), 0);
    EXPECT_EQ(list->itemData(1).toInt(), 1);  // channel 1 follows
  }
  EXPECT_EQ(card->ChannelList(2)->itemText(0), "DI") << "the table itself is unchanged";
}

TEST_F(DialogsTest, CardBitRowsTemplateFourAndLocking) {
  connected = true;
  failFirstDo = true;
  auto card = Card();
  QListWidget* dos = card->BitList(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dos->item(1)->text() == "DO2: FDO2"; }, 3000));
  // A DO row whose read failed shows its pin and the colon only.
  EXPECT_EQ("DO1: ", dos->item(0)->text());
  // Template 4 ticks the position-reached output (function 11).
  card->ApplyTemplate(4);
  EXPECT_EQ(Qt::Checked, dos->item(1)->checkState());
  EXPECT_TRUE(messages.isEmpty());
  const CBitChannelSel sel = card->CollectDOBits();
  EXPECT_EQ(0b10, sel.bitset);
  ASSERT_EQ(1u, sel.names.size());
  EXPECT_EQ("DO2: FDO2", sel.names[0]);
  // The DI button refills the rows unticked; bits set before stay.
  QListWidget* dis = card->BitList(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dis->item(2)->text() == "DI3: FDI3"; }, 3000));
  dis->item(2)->setCheckState(Qt::Checked);
  card->RefillBitList(true);
  EXPECT_EQ(Qt::Unchecked, dis->item(2)->checkState());
  EXPECT_EQ(0b100, card->CollectDIBits().bitset);
  // Locked for sampling: visibility boxes and shifts stay usable.
  card->EnableSettings(false);
  EXPECT_FALSE(card->ChannelList(0)->isEnabled());
  EXPECT_TRUE(card->VisibleBox(0)->isEnabled());
  EXPECT_TRUE(card->ShiftUp(3)->isEnabled());
  card->EnableSettings(true);
  EXPECT_TRUE(card->ChannelList(0)->isEnabled());
}

TEST_F(DialogsTest, TemplateFourWithoutCoinOutputSaysSo) {
  context.doFunction = [](const IOConfigParam&, int& value, std::string& text) {
    value = 5;
    text = "x";
    return true;
  };
  connected = true;
  auto card = Card();
  // The DO rows' functions are read on the card's queue.
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->BitList(false)->item(1)->text() == "DO2: x"; }, 3000));
  card->ApplyTemplate(4);
  ASSERT_EQ(1, messages.size());
  EXPECT_TRUE(messages[0].contains("coin"));
  EXPECT_EQ(2, card->GetChannelInfo(4)->code);
}

TEST_F(DialogsTest, BitSelectionResolve) {
  // Bits 0 and 2 with ForceIndex in definition order.
  CDISelecDlg di(context, 0b101);
  di.ResolveSelection();
  ASSERT_TRUE(QTest::qWaitFor([&] { return di.Resolved(); }, 5000));
  EXPECT_EQ(0b101, di.m_bitset);
  ASSERT_EQ(2u, di.m_names.size());
  EXPECT_EQ("FDI1", di.m_names[0]);
  EXPECT_EQ("FDI3", di.m_names[1]);
  EXPECT_EQ(kDiSelectColours[0], di.m_colours[0]);
  EXPECT_EQ(kDiBitColours[15], kDiSelectColours[0]);
  // ForceIndex apart from the order moves the bits to the definitions' positions.
  context.diDefs = {Def("DI1", 2), Def("DI2", 0), Def("DI3", 1)};
  CDISelecDlg moved(context, 0b100);
  moved.ResolveSelection();
  EXPECT_EQ(0b001, moved.m_bitset & 0b111) << "the places at once";
  ASSERT_TRUE(QTest::qWaitFor([&] { return moved.Resolved(); }, 5000));
  EXPECT_EQ(0b001, moved.m_bitset & 0b111);
  ASSERT_EQ(1u, moved.m_names.size());
  EXPECT_EQ("FDI1", moved.m_names[0]);
  // No definitions: nothing changes.
  context.doDefs.clear();
  CDOSelecDlg none(context, 0b11);
  none.ResolveSelection();
  EXPECT_EQ(0b11, none.m_bitset);
  EXPECT_TRUE(none.m_names.empty());
}

TEST_F(DialogsTest, BitSelectionResolveKeepsTheWindowAnswering) {
  // A dead link: each text takes its time; events still run meanwhile.
  context.diFunctionText = [](const IOConfigParam&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return std::string();
  };
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  CDISelecDlg di(context, 0b111);
  di.ResolveSelection();
  ASSERT_TRUE(QTest::qWaitFor([&] { return di.Resolved(); }, 5000));
  EXPECT_GE(ticks, 5);
  EXPECT_EQ(3u, di.m_names.size());
}

TEST_F(DialogsTest, FolderDialogStoresAndReportsAFailedWrite) {
  TempDir dir;
  const std::string ini = dir.File("scope.ini");
  QStringList shown;
  {
    ScopeTestPrompt shownPrompt(shown);
    CNewScopeContiPathDlg dialog(ini);
    EXPECT_EQ("/", dialog.Edit()->text());  // nothing stored yet
    dialog.Edit()->setText(QString::fromStdString(dir.Path() + "/data"));
    dialog.OnOK();
    ASSERT_EQ(1, shown.size());
    EXPECT_EQ(QString::fromStdString(GetLangString("IDS_NewScopeContiPathDlg_1")), shown[0]);
    EXPECT_EQ(dir.Path() + "/data", tw::GetPrivateProfileString("NewScopeFilePath", "path", "", ini));
    EXPECT_EQ(QString::fromStdString(dir.Path() + "/data"), dialog.StoredFolder());
    dialog.grab().save(QString::fromStdString(ScopeArtifacts() + "/scope_folder_dialog.png"));
  }
  // A settings file that cannot be written: said so, not confirmed.
  const std::string blocked = dir.File("no/such/folder/scope.ini");
  ScopeTestPrompt shownPrompt(shown);
  CNewScopeContiPathDlg dialog(blocked);
  dialog.OnOK();
  ASSERT_EQ(2, shown.size());
  EXPECT_EQ(QString::fromStdString(GetLangString("IDS_NewScopeContiPathDlg_3")), shown[1]);
  EXPECT_TRUE(dialog.StoredFolder().isEmpty());
}
