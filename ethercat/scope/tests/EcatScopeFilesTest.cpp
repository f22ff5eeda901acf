// The EtherCAT program's scope pieces that need no slave: the bit table
// file, the bit and trigger dialogs offline, the catalogue check, and wave
// files going between Quillfen's scope and Tarnwick's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CChBitDlg.h"
#include "CDialogScopeFft.h"
#include "CEcatScopeColumn.h"
#include "CNewScopeView.h"
#include "CNewTrigerDlg.h"
#include "CProjectModule.h"
#include "CVScope.h"
#include "../../../common/scope/qt/tests/ScopeTestPrompt.h"
#include "ScopeRegisters.h"
#include "ScopeTexts.h"
#include "DataFolder.h"
#include "GbkText.h"
#include "EcatScope.h"
#include "EcatScopeShared.h"
#include "EcatSysParam.h"
#include "LanguageTexts.h"
#include "TempDir.h"

namespace {

void EnsureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char program[] = "ecat_scope_files_test";
  static char* args[] = {program, nullptr};
  new QApplication(argc, args);
}

std::string Shipped(const std::string& file) {
  const char* bin = std::getenv("TW_BINARY_DIR");
  return std::string(bin ? bin : "") + "/bin/RiriData/" + file;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The application, the data folder in `dir` and the shipped language file.
void UseDataFolder(const TempDir& dir) {
  EnsureApplication();
  tw::SetDataFolder(dir.Path() + "/");
  SetLanguageFilePath(Shipped("Default.ini"));
}

// An offline slave of the shipped model 210.5, selected.
bool SelectShippedSlave(ecat::CSysParam& sys) {
  auto dict = ecat::LoadGlobalModule("ECAT_210.5.mdb", Shipped("Devices/ECAT_210.5.mdb"));
  if (!dict) return false;
  sys.m_pProjectModuleAgent->Add(ecat::BuildProjectModule(dict, "1"));
  sys.SetSelectedModule(sys.m_pProjectModuleAgent->GetAt(0));
  return true;
}

}  // namespace

TEST(EcatScopeBitTable, ReadsTheLastCharacterAsBitZeroAndWritesTheHeaderEvenWhenEmpty) {
  TempDir dir;
  const std::string path = dir.File("channelBit.dat");
  std::ofstream(path) << "ID\tbitset\r\n1\t0000000000000101\r\n7\t1000000000000000\r\n";
  std::vector<ecatscope::BitSetCh> table = {{99, 1}};
  ASSERT_TRUE(ecatscope::LoadBitTable(path, table));
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].id, 1);
  EXPECT_EQ(table[0].bits, 0x0005);
  EXPECT_EQ(table[1].bits, 0x8000);
  // A line that is not a whole identifier and 16 bits is left out and
  // named; the others are taken.
  struct Case {
    const char* line;
  } bad[] = {{"12abc\t0000000000000001"}, {"0x3\t0000000000000001"}, {"3\t101"}, {"3\t00000000000000012"},
             {"3\t000000000000000x"}, {"3"}, {"3\t0000000000000001\t9"}, {"\t0000000000000001"}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.line);
    std::ofstream(path) << "ID\tbitset\r\n1\t0000000000000101\r\n" << c.line << "\r\n7 1000000000000000\r\n";
    std::string warning;
    ASSERT_TRUE(ecatscope::LoadBitTable(path, table, [&](const std::string& w) { warning = w; }));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].id, 7);
    EXPECT_NE(warning.find("line 3"), std::string::npos) << warning;
  }
  std::ofstream(path) << "ID\tbitset\r\n1\t0000000000000101\r\n7\t1000000000000000\r\n";
  ASSERT_TRUE(ecatscope::LoadBitTable(path, table));
  // A missing file leaves the table as it was.
  EXPECT_FALSE(ecatscope::LoadBitTable(dir.File("none.dat"), table));
  EXPECT_EQ(table.size(), 2u);
  ASSERT_TRUE(ecatscope::SaveBitTable(path, {}));
  EXPECT_EQ(ReadAll(path), "ID\tbitset\r\n");
  ASSERT_TRUE(ecatscope::SaveBitTable(path, {{2, 0x8001}}));
  EXPECT_EQ(ReadAll(path), "ID\tbitset\r\n2\t1000000000000001\r\n");
  // Nothing half-written: an unwritable place keeps no partial file.
  EXPECT_FALSE(ecatscope::SaveBitTable(dir.File("no/such/folder/channelBit.dat"), {{1, 1}}));

  ecatscope::SharedScopeState s;
  s.SetChannelBits(3, 1);
  s.SetChannelBits(5, 1);
  s.SetChannelBits(9, 4);
  EXPECT_EQ(s.bitTable.size(), 2u);
  EXPECT_EQ(s.GetChannelBits(1), 5);
  EXPECT_EQ(s.GetChannelBits(2), 0);
}

TEST(EcatScopeDialogs, TheBitDialogReturnsTheTickedBitsWithTheirNamesAndColours) {
  EnsureApplication();
  std::vector<std::string> names;
  for (int i = 0; i < 16; ++i) names.push_back("b" + std::to_string(i));
  CChBitDlg dlg(0x0005, names);
  EXPECT_TRUE(dlg.Box(0)->isChecked());
  EXPECT_FALSE(dlg.Box(1)->isChecked());
  EXPECT_TRUE(dlg.Box(2)->isChecked());
  EXPECT_EQ(dlg.Box(3)->text(), "bit3: b3");
  {
    const char* bin = std::getenv("TW_BINARY_DIR");
    dlg.show();
    QApplication::processEvents();
    EXPECT_TRUE(dlg.grab().save(QString::fromStdString(std::string(bin ? bin : ".") + "/artifacts/quillfen_scope_chbit.png")));
  }
  dlg.Box(0)->setChecked(false);
  dlg.Box(2)->setChecked(false);
  dlg.Box(1)->setChecked(true);
  dlg.Box(15)->setChecked(true);
  dlg.accept();
  EXPECT_EQ(dlg.Bits(), 0x8002u);
  EXPECT_EQ(dlg.Names(), (std::vector<std::string>{"b1", "b15"}));
  EXPECT_EQ(dlg.Colours(), (std::vector<uint32_t>{Rgb(22, 30, 101), Rgb(0, 255, 128)}));
}

TEST(EcatScopeDialogs, TheTriggerDialogsResultsAndRememberedChoices) {
  EnsureApplication();
  ScopeWindowContext offline;
  offline.drive.connected = [] { return false; };
  const std::vector<TrigerObj> levels = {{"speed", -10000, 10000, 1, 1.0}, {"torque", -500, 500, 2, 0.01}};
  {
    CNewTrigerDlg dlg(offline, {}, 1000, true);
    ASSERT_EQ(dlg.Objects().size(), 15u);
    EXPECT_EQ(dlg.Objects()[1].code, 16);
    EXPECT_EQ(dlg.Objects()[14].code, 36);
    // A = none: everything else off, six zeros.
    EXPECT_FALSE(dlg.ConditionList(0)->isEnabled());
    EXPECT_FALSE(dlg.ObjectList(1)->isEnabled());
    EXPECT_EQ(dlg.PercentEdit()->text(), "0");
    dlg.accept();
    EXPECT_EQ(dlg.Results(), (std::array<int32_t, 6>{}));
  }
  {
    CNewTrigerDlg dlg(offline, {}, 1000, true);
    dlg.ObjectList(0)->setCurrentIndex(1);  // DI1
    dlg.ConditionList(0)->setCurrentIndex(3);
    EXPECT_FALSE(dlg.LevelEdit(0)->isEnabled());
    EXPECT_EQ(dlg.LogicList()->count(), 1);  // B is none: only "A"
    dlg.PercentEdit()->setText("30");
    dlg.accept();
    EXPECT_EQ(dlg.Results(), (std::array<int32_t, 6>{0x1003, 0, 0, 0, 0, 300}));
  }
  {
    CNewTrigerDlg dlg(offline, levels, 4000, true);
    dlg.ObjectList(0)->setCurrentIndex(2);  // torque, scale 0.01
    EXPECT_EQ(dlg.RangeLabel(0)->text(), "[-5.00, 5.00]");
    dlg.LevelEdit(0)->setText("-1.5");
    dlg.ObjectList(1)->setCurrentIndex(1);  // speed
    EXPECT_EQ(dlg.LogicList()->count(), 3);
    dlg.LogicList()->setCurrentIndex(2);
    dlg.LevelEdit(1)->setText("10000");  // the maximum itself is taken
    dlg.PercentEdit()->setText("100");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Results(), (std::array<int32_t, 6>{0x0200, -150, 0x0100, 10000, 2, 4000}));
  }
  // Reopened without reset: the confirmed choice by position.
  CNewTrigerDlg again(offline, levels, 4000, false);
  EXPECT_EQ(again.ObjectList(0)->currentIndex(), 2);
  EXPECT_EQ(again.ObjectList(1)->currentIndex(), 1);
  EXPECT_EQ(again.LogicList()->currentIndex(), 2);
  EXPECT_EQ(again.PercentEdit()->text(), "100");
  EXPECT_EQ(CNewTrigerDlg::LevelToRaw(12.34, 0.1), 123);
}

// The trigger dialog's level and percentage are read wholly: a text that is
// not one finite number of its kind is refused with its message, the
// dialog stays open and nothing is taken.
TEST(EcatScopeDialogs, TheTriggerDialogsTypedFieldsAreReadWholly) {
  EnsureApplication();
  ScopeWindowContext offline;
  offline.drive.connected = [] { return false; };
  const std::vector<TrigerObj> levels = {{"speed", -10000, 10000, 1, 1.0}};
  QStringList shown;
  ScopeTestPrompt prompt(shown);
  struct Case {
    const char* level;
    const char* percent;
    QString message;  // empty: taken
  } cases[] = {
      {"", "50", CDriveWindow::NotANumber()},      {"abc", "50", CDriveWindow::NotANumber()},
      {"12abc", "50", CDriveWindow::NotANumber()}, {"nan", "50", CDriveWindow::NotANumber()},
      {"inf", "50", CDriveWindow::NotANumber()},   {"-inf", "50", CDriveWindow::NotANumber()},
      {"1e309", "50", CDriveWindow::NotANumber()}, {"1,5", "50", CDriveWindow::NotANumber()},
      {"150", "", CDriveWindow::NotAnInteger()},   {"150", "abc", CDriveWindow::NotAnInteger()},
      {"150", "5.5", CDriveWindow::NotAnInteger()}, {"150", "nan", CDriveWindow::NotAnInteger()},
      {"150", "101", CDriveWindow::NotAnInteger()}, {" 1.5e2 ", "50", QString()},
  };
  for (const Case& c : cases) {
    CNewTrigerDlg dlg(offline, levels, 1000, true);
    dlg.ObjectList(0)->setCurrentIndex(1);  // speed, with a level
    ASSERT_TRUE(dlg.LevelEdit(0)->isEnabled());
    dlg.LevelEdit(0)->setText(QString::fromUtf8(c.level));
    dlg.PercentEdit()->setText(QString::fromUtf8(c.percent));
    shown.clear();
    dlg.accept();
    if (c.message.isEmpty()) {
      EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.level << " / " << c.percent;
      EXPECT_TRUE(shown.isEmpty()) << c.level << " / " << c.percent;
      EXPECT_EQ(dlg.Results()[1], 150);
      continue;
    }
    EXPECT_NE(dlg.result(), QDialog::Accepted) << c.level << " / " << c.percent;
    ASSERT_EQ(shown.size(), 1) << c.level << " / " << c.percent;
    EXPECT_EQ(shown[0], c.message) << c.level << " / " << c.percent;
    EXPECT_EQ(dlg.Results(), (std::array<int32_t, 6>{})) << "nothing taken";
  }
  CNewTrigerDlg::ResetRemembered();
}

TEST(EcatScopeCatalogue, ANullEntryIsPutFirstWhenTheSlavesTableLacksIt) {
  COscChanel di;
  di.ChanelAddress = 1;
  di.ChanelName = "DI";
  const auto rows = ecatscope::ValidateCatalogue({di});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].ChanelName, "NULL");
  EXPECT_EQ(rows[0].ChanelAddress, 0);
  EXPECT_EQ(ecatscope::ValidateCatalogue(rows).size(), 2u);
}

// A wave written by Quillfen's scope (version 1, no bit lines) opens in
// Tarnwick's; Tarnwick's own (version 2) is refused by Quillfen's as a file
// of another kind, and Quillfen's opens in Quillfen again: one file format,
// one writer and one reader, each program's form an argument.
TEST(EcatScopeFiles, WaveFilesGoFromQuillfensScopeToTarnwicksButNotBack) {
  if (!std::ifstream(Shipped("Devices/ECAT_210.5.mdb"))) GTEST_SKIP() << "the shipped data folder is not built";
  TempDir dir;
  UseDataFolder(dir);
  ecat::CSysParam sys;
  ASSERT_TRUE(SelectShippedSlave(sys));
  CScriptedPrompt quiet;  // every box answered at once
  auto quillfen = std::make_unique<CNewScopeView>(ecatscope::SelectedSlaveScopeContext(sys));
  ScopeWindowContext plain;
  plain.programFolder = dir.Path() + "/";
  auto tarnwick = std::make_unique<CNewScopeView>(plain);

  auto* column = dynamic_cast<CEcatScopeColumn*>(quillfen->Controls());
  ASSERT_NE(column, nullptr);
  column->SourceList(0)->setCurrentIndex(column->SourceList(0)->findText(QString::fromUtf8("速度指令")));
  quillfen->m_setup[2] = ChannelWord(134, 0);
  CVScope* plot = quillfen->Plot();
  std::vector<double> ramp;
  for (int i = 0; i < 1500; ++i) ramp.push_back(i * 0.5);
  plot->m_ch[0].AppendSamples(ramp);
  plot->m_ch[0].m_name = "速度指令";
  plot->m_samplePeriod = 0.25;
  const QString first = QString::fromStdString(dir.File("quillfen.csv"));
  ASSERT_TRUE(quillfen->SaveWaveFile(first));
  std::string bytes;
  ASSERT_TRUE(tw::ReadFileBytes(first.toStdString(), bytes));
  EXPECT_EQ(bytes.find("DIBitset"), std::string::npos);
  EXPECT_EQ(bytes.find(tw::Utf8ToGbk(FormatLangText(GetLangString("IDS_NewScopeView_80"), {1}))), 0u);
  ASSERT_TRUE(tarnwick->OpenWaveFile(first));
  ASSERT_EQ(tarnwick->Plot()->m_ch[0].m_count, 1500);
  EXPECT_DOUBLE_EQ(tarnwick->Plot()->m_ch[0].m_samples[1499], 749.5);
  EXPECT_DOUBLE_EQ(tarnwick->Plot()->m_samplePeriod, 0.25);

  const QString second = QString::fromStdString(dir.File("tarnwick.csv"));
  ASSERT_TRUE(tarnwick->SaveWaveFile(second));
  quillfen.reset();
  quillfen = std::make_unique<CNewScopeView>(ecatscope::SelectedSlaveScopeContext(sys));
  quiet.shown.clear();
  EXPECT_FALSE(quillfen->OpenWaveFile(second));
  ASSERT_EQ(quiet.shown.size(), 1u);
  EXPECT_TRUE(quiet.shown[0].text.contains(QString::fromStdString(GetLangString("IDS_NewScopeView_92"))))
      << quiet.shown[0].text.toStdString();
  EXPECT_EQ(quillfen->Plot()->m_ch[0].m_count, 0) << "nothing of the refused file is shown";
  ASSERT_TRUE(quillfen->OpenWaveFile(first));
  EXPECT_EQ(quillfen->Plot()->m_ch[0].m_count, 1500);
  EXPECT_DOUBLE_EQ(quillfen->Plot()->m_ch[0].m_samples[10], 5.0);
  // The loaded wave unlocks the column's scale list.
  column = dynamic_cast<CEcatScopeColumn*>(quillfen->Controls());
  ASSERT_NE(column, nullptr);
  EXPECT_TRUE(column->ScaleList(0)->isEnabled());
  // Its channel is back in the source list and names the curve; the curves
  // take the column's colours (not the main program's fixed ones).
  EXPECT_EQ(column->GetChannelName(1), "速度指令");
  EXPECT_EQ(quillfen->Plot()->m_ch[0].m_name, "速度指令");
  EXPECT_EQ(column->ChannelColour(1), Rgb(255, 0, 0));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(quillfen->Plot()->m_ch[size_t(k)].m_colour, column->ChannelColour(k + 1)) << "ch" << k + 1;

  // The resonance analysis of a picked span colours its curves by position.
  std::vector<uint32_t> colours;
  quillfen->m_runModal = [&](QDialog& d) {
    if (auto* fft = qobject_cast<CDialogScopeFft*>(&d))
      for (const auto& c : fft->Curves()) colours.push_back(c->GetColor());
  };
  emit quillfen->Plot()->ResonanceRange({"a", "b"}, {Rgb(1, 2, 3), Rgb(4, 5, 6)}, std::vector<float>(64, 1.0f), 0.125);
  EXPECT_EQ(colours, (std::vector<uint32_t>{Rgb(255, 0, 0), Rgb(255, 255, 0)}));
  quillfen.reset();
  tarnwick.reset();
  SetLanguageFilePath("");
  tw::SetDataFolder("");
}

// Quillfen's files hold no bit lines: an opened DI channel shows the DI
// selection, or, while that has no names, the bits the bit table keeps for
// the channel's identifier, named from the slave's DI definitions.
TEST(EcatScopeFiles, AnOpenedBitChannelShowsTheBitsTheProgramKeepsForIt) {
  if (!std::ifstream(Shipped("Devices/ECAT_210.5.mdb"))) GTEST_SKIP() << "the shipped data folder is not built";
  TempDir dir;
  UseDataFolder(dir);
  ecat::CSysParam sys;
  ASSERT_TRUE(SelectShippedSlave(sys));
  CScriptedPrompt quiet;
  ecatscope::SharedScopeState kept = ecatscope::Shared();
  auto view = std::make_unique<CNewScopeView>(ecatscope::SelectedSlaveScopeContext(sys));
  view->m_setup[2] = ChannelWord(134, 0);
  view->m_setup[3] = ChannelWord(1, 0);  // channel 3 the DI channel
  CVScope* plot = view->Plot();
  plot->m_ch[0].AppendSamples(std::vector<double>(200, 1.5));
  plot->m_di.AppendSamples(std::vector<int32_t>(200, 0x5), 200);
  const QString path = QString::fromStdString(dir.File("di.csv"));
  ASSERT_TRUE(view->SaveWaveFile(path));

  ecatscope::Shared().di = CBitChannelSel{};
  ecatscope::Shared().SetChannelBits(0x0005, 1);
  ASSERT_TRUE(view->OpenWaveFile(path));
  EXPECT_EQ(plot->m_di.m_count, 200);
  EXPECT_EQ(plot->m_di.m_selection, 0x0005u);
  EXPECT_EQ(plot->m_di.m_names.size(), 2u);

  ecatscope::Shared().di = CBitChannelSel{0x0002, {"伺服使能"}, {Rgb(1, 2, 3)}};
  ASSERT_TRUE(view->OpenWaveFile(path));
  EXPECT_EQ(plot->m_di.m_selection, 0x0002u);
  EXPECT_EQ(plot->m_di.m_names, (std::vector<std::string>{"伺服使能"}));
  EXPECT_EQ(plot->m_di.m_colours, (std::vector<uint32_t>{Rgb(1, 2, 3)}));
  view.reset();
  ecatscope::Shared() = kept;
  SetLanguageFilePath("");
  tw::SetDataFolder("");
}

TEST(EcatScopeDivisions, LargeDivisionsAreListedWithoutDecimals) {
  struct Case {
    double span;
    size_t entries;
    const char* last;
  };
  for (const Case& c : {Case{20, 11, "20.000"}, Case{2000000, 26, "2000000"}, Case{150, 13, "100.000"},
                        Case{300, 0, ""}, Case{0.005, 0, ""}}) {
    CChannel ch;
    ch.m_range[0] = -c.span / 2;
    ch.m_range[1] = c.span / 2;
    const std::vector<std::string> list = ch.GetScaleList(true);
    EXPECT_EQ(list.size(), c.entries) << c.span;
    if (!list.empty()) EXPECT_EQ(list.back(), c.last) << c.span;
  }
}

// The column's layout, interval and colours come from config/scope.ini and
// go back there when the window closes.
TEST(EcatScopeSettings, TheLayoutComesFromTheSettingsFileAndTheChoicesGoBack) {
  if (!std::ifstream(Shipped("Devices/ECAT_210.5.mdb"))) GTEST_SKIP() << "the shipped data folder is not built";
  TempDir dir;
  UseDataFolder(dir);
  std::filesystem::create_directories(dir.File("config"));
  std::ofstream(dir.File("config/scope.ini"))
      << "[NewScopeColor]\r\nch1=255\r\nback=0\r\n[NewScopeChannel]\r\nmode=2\r\ncyclecount=7\r\nch1sel=2\r\n";
  ecat::CSysParam sys;
  ASSERT_TRUE(SelectShippedSlave(sys));
  std::vector<QString> said;
  ScopeTestPrompt sayings([&](const QString& text) { said.push_back(text); });
  {
    auto view = std::make_unique<CNewScopeView>(ecatscope::SelectedSlaveScopeContext(sys));
    auto* column = dynamic_cast<CEcatScopeColumn*>(view->Controls());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->Layout(), 2);
    EXPECT_EQ(view->Plot()->m_background, Rgb(255, 255, 255));  // "back" is not read
    EXPECT_EQ(view->Plot()->m_ch[0].m_colour, 255u);
    EXPECT_EQ(column->SourceList(0)->currentIndex(), 2);
    auto* interval = qobject_cast<QLineEdit*>(column->Control(1235));
    EXPECT_EQ(interval->text(), "7");
    // Layout 2 carries channels 1 and 3 only.
    EXPECT_TRUE(column->SourceList(0)->isEnabled());
    EXPECT_FALSE(column->SourceList(1)->isEnabled());
    EXPECT_TRUE(column->SourceList(2)->isEnabled());
    EXPECT_FALSE(column->SourceList(3)->isEnabled());
    EXPECT_EQ(column->GetChannelName(2), "NULL");
    EXPECT_EQ(column->GetChannelName(4), "NULL");
    column->OnPreset(2);  // torque: 134 on channel 1, 135 on channel 3
    EXPECT_EQ(column->SourceList(0)->currentText(), QString::fromUtf8("速度指令"));
    EXPECT_EQ(column->SourceList(2)->currentText(), QString::fromUtf8("电机速度"));
    // The interval is kept in 1 .. 9999.
    interval->setText("0");
    interval->setModified(true);  // as the user's typing leaves it
    emit interval->editingFinished();
    EXPECT_EQ(interval->text(), "1");
    interval->setText("12000");
    interval->setModified(true);
    emit interval->editingFinished();
    EXPECT_EQ(interval->text(), "9999");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], QString::fromStdString(GetLangString("IDS_NewScopeView_110")));
    EXPECT_EQ(said[1], QString::fromStdString(GetLangString("IDS_NewScopeView_111")));
    // The interval is read wholly: a text that is not one whole number is
    // refused with its message before anything else, and stays.
    for (const char* text : {"", "abc", "12abc", "nan", "inf", "-inf", "1e309", "1,5", "2.5"}) {
      interval->setText(QString::fromUtf8(text));
      said.clear();
      column->OnSingleSampling();
      ASSERT_EQ(said.size(), 1u) << text;
      EXPECT_EQ(said[0], CDriveWindow::NotAnInteger()) << text;
      EXPECT_FALSE(view->IsStarting()) << text;
      EXPECT_EQ(interval->text(), QString::fromUtf8(text));
    }
    interval->setText("9999");
    // Offline a capture is refused before anything else.
    column->OnSingleSampling();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return said.back() == QString::fromStdString(GetLangString("IDS_NewScopeView_46")); }, 5000));
    EXPECT_EQ(view->m_state, 0);
  }
  const std::string ini = ReadAll(dir.File("config/scope.ini"));
  EXPECT_NE(ini.find("cyclecount=9999"), std::string::npos);
  EXPECT_NE(ini.find("mode=2"), std::string::npos);
  EXPECT_NE(ini.find("back=16777215"), std::string::npos);
  EXPECT_EQ(ReadAll(dir.File("channelBit.dat")), "ID\tbitset\r\n");
  SetLanguageFilePath("");
  tw::SetDataFolder("");
}
