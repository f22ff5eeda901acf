// Parameter-bound controls and DI/DO rows against the simulated drive: what they read, what they write, and that
// nothing is written until the user acts.
#include <QCheckBox>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CAMSEdit.h"
#include "CBaseControlComboboxControl.h"
#include "CBaseControlEditControl.h"
#include "CBaseDIDOSettingControl.h"
#include "CBaseDIDOStatusControl.h"
#include "CIOSelectControl.h"
#include "DriveFixture.h"
#include "ModalHelpers.h"
#include "common/ini/DataFolder.h"
#include "TempDir.h"
#include "NotNumberTexts.h"
#include "PictureOnFailure.h"
#include "ControlTransfer.h"

namespace {

class BoundControlsTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    m_card.resize(800, 400);
    m_card.show();
  }
  // Bound to code and created at the card's origin.
  void Place(CBaseVariableControl& control, const char* code) {
    control.BindParameter(code);
    const QPoint at(0, 0);
    control.CreateAt(&at, &m_card);
  }
  QWidget m_card;
};

TEST_F(BoundControlsTest, ComboReadsSignedAndWideOptionsWritesOnlyWhenAskedAndResets) {
  CDBPARAMETER& dir = AddParam("P0513", 0x050D, 16, true, 0xFFFF);
  AddOption(dir, -1, "reverse");
  AddOption(dir, 0, "off");
  AddOption(dir, 1, "forward");
  dir.DefaultValue = 0;
  dir.CurValue = 1;
  CDBPARAMETER& wide = AddParam("P0601", 0x0601, 32, false, 100000);
  AddOption(wide, 70000, "low");
  AddOption(wide, 100000, "high");
  wide.DefaultValue = 70000;

  CBaseControlComboboxControl combo, combo32;
  combo.BindParameter("P0513");
  combo32.BindParameter("P0601");
  QPoint at(20, 40), at2(220, 40);
  combo.CreateAt(&at, &m_card);
  combo32.CreateAt(&at2, &m_card);
  EXPECT_EQ(combo.pos(), at);
  EXPECT_EQ(combo.NameLabel()->text(), "NameP0513");
  ASSERT_EQ(combo.Combo()->count(), 3);
  EXPECT_EQ(combo.Combo()->currentText(), "forward") << "filled from the record's current value";

  QString error;
  ASSERT_TRUE(ReadThroughSteps(combo, &error));
  EXPECT_EQ(combo.Combo()->currentText(), "reverse") << "0xFFFF of a signed 16-bit parameter is option -1";
  EXPECT_EQ(combo.GetValue(), -1);
  ASSERT_TRUE(ReadThroughSteps(combo32, &error));
  EXPECT_EQ(combo32.Combo()->currentText(), "high") << "a 32-bit option is read whole";

  // The program filling or resetting the control writes nothing.
  combo.SetValue(1);
  combo.RefreshFromRecord();
  EXPECT_EQ(combo.Combo()->currentText(), "off");
  combo32.RefreshFromRecord();
  EXPECT_EQ(combo32.Combo()->currentText(), "low");
  QApplication::processEvents();
  EXPECT_EQ(Writes(), 0u);
  EXPECT_EQ(Reg16(0x050D), 0xFFFF);

  combo.SetValue(-1);
  ASSERT_TRUE(WriteThroughSteps(combo, &error));
  EXPECT_EQ(Reg16(0x050D), 0xFFFF);
  combo.SetValue(1);
  ASSERT_TRUE(WriteThroughSteps(combo, &error));
  EXPECT_EQ(Reg16(0x050D), 1);
  ASSERT_TRUE(WriteThroughSteps(combo32, &error));
  EXPECT_EQ(m_sim.Registers().Get32(0x0601), 70000u);

  // A value matching no option leaves no selection; such a control is not written.
  m_sim.Registers().Set16(0x050D, 7);
  ASSERT_TRUE(ReadThroughSteps(combo, &error));
  EXPECT_EQ(combo.Combo()->currentIndex(), -1);
  size_t before = Writes();
  error.clear();
  EXPECT_FALSE(WriteThroughSteps(combo, &error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(Writes(), before);
}

TEST_F(BoundControlsTest, ComboReportsReadAndWriteFailuresByName) {
  CDBPARAMETER& p = AddParam("P0700", 0x0700, 16, false, 0);
  AddOption(p, 0, "a");
  AddOption(p, 1, "b");
  m_sim.Registers().Undefine(0x0700);
  CBaseControlComboboxControl combo;
  combo.BindParameter("P0700");
  QPoint at(0, 0);
  combo.CreateAt(&at, &m_card);
  combo.SetValue(1);
  QString error;
  EXPECT_FALSE(ReadThroughSteps(combo, &error));
  EXPECT_EQ(error, "参数[NameP0700]上传失败。");
  EXPECT_EQ(combo.Combo()->currentText(), "b") << "a failed read leaves the shown value";
  EXPECT_FALSE(WriteThroughSteps(combo, &error));
  EXPECT_EQ(error, "参数[NameP0700]下载失败。");
}

TEST_F(BoundControlsTest, EditReadsWritesAndResetsAndGreysAwayFromTheDefault) {
  CDBPARAMETER& p = AddParam("P0600", 0x0600, 16, false, 250);
  p.DecimalPlaces = 1;
  p.Unit = "0.1Hz";
  p.Min = 0;
  p.Max = 1000;
  p.DefaultValue = 100;
  p.CurValue = 100;
  CBaseControlEditControl edit;
  edit.BindParameter("P0600");
  QPoint at(20, 120);
  edit.CreateAt(&at, &m_card);
  EXPECT_EQ(edit.Edit()->text(), "10.0");
  EXPECT_EQ(edit.UnitLabel()->text(), "Hz");
  EXPECT_EQ(edit.Edit()->toolTip(), "P0600\nHz [0.0, 100.0]");

  auto background = [&] {
    QImage img = edit.Edit()->grab().toImage();
    return QColor(img.pixel(img.width() - 6, img.height() / 2));
  };
  EXPECT_EQ(background(), QColor(255, 255, 255)) << "the default value shows white";

  QString error;
  ASSERT_TRUE(ReadThroughSteps(edit, &error));
  EXPECT_EQ(edit.Edit()->text(), "25.0");
  EXPECT_EQ(background(), QColor(0xA8, 0xA8, 0xA8)) << "a value away from the default shows grey";

  // Typing and Enter do not write.
  edit.Edit()->setFocus();
  edit.Edit()->selectAll();
  QTest::keyClicks(edit.Edit(), "33.3");
  QTest::keyClick(edit.Edit(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Writes(), 0u);
  EXPECT_EQ(Reg16(0x0600), 250);

  ASSERT_TRUE(WriteThroughSteps(edit, &error));
  EXPECT_EQ(Reg16(0x0600), 333);
  EXPECT_DOUBLE_EQ(edit.GetValue(), 33.3);

  edit.RefreshFromRecord();
  EXPECT_EQ(edit.Edit()->text(), "10.0");
  EXPECT_EQ(background(), QColor(255, 255, 255));
  SavePictureOnFailure(edit.grab().toImage(), "bound-edit");
  EXPECT_EQ(Reg16(0x0600), 333) << "a reset shows the default without writing it";
  EXPECT_EQ(Writes(), 1u);
}

TEST_F(BoundControlsTest, EditRefusesOutOfRangeEntriesWithTheRangeMessage) {
  CDBPARAMETER& p = AddParam("P0601", 0x0601, 16, false, 5);
  p.Name = "gain";
  p.DecimalPlaces = 1;
  p.Min = 0;
  p.Max = 1000;
  CBaseControlEditControl edit;
  edit.BindParameter("P0601");
  QPoint at(0, 0);
  edit.CreateAt(&at, &m_card);
  QString error;
  for (const char* text : {"100.1", "-0.1"}) {
    SCOPED_TRACE(text);
    edit.SetValue(atof(text));
    EXPECT_FALSE(WriteThroughSteps(edit, &error));
    EXPECT_EQ(error, "gain超出设定范围[0.0, 100.0]");
  }
  EXPECT_EQ(Writes(), 0u);
  edit.SetValue(100.0);
  EXPECT_TRUE(WriteThroughSteps(edit, &error));
  EXPECT_EQ(Reg16(0x0601), 1000);
}

// A typed text that is not wholly a number of the parameter's kind gets the
// range message and writes nothing, also where 0 or its leading digits
// would be in range.
TEST_F(BoundControlsTest, EditRefusesEveryTextThatIsNotWhollyANumber) {
  CDBPARAMETER& above = AddParam("P0601", 0x0601, 16, false, 5);
  above.Name = "gain";
  above.DecimalPlaces = 1;
  above.Min = 5;
  above.Max = 1000;
  CDBPARAMETER& zero = AddParam("P0602", 0x0602, 16, true, 5);
  zero.Name = "offset";
  zero.Min = -100;
  zero.Max = 100;
  CDBPARAMETER& hex = AddParam("P0121", 0x0121, 32, false, 5);
  hex.Name = "mask";
  hex.ShowType = 1;
  hex.Max = 0xFFFF;
  struct {
    const char* code;
    const std::vector<std::string>& texts;
    const char* message;
    const char* good;
    uint32_t goodRaw;
  } params[] = {
      {"P0601", TextsThatAreNoDecimal(), "gain超出设定范围[0.5, 100.0]", "12.5", 125},
      {"P0602", TextsThatAreNoDecimal(), "offset超出设定范围[-100, 100]", "-0", 0},
      {"P0121", TextsThatAreNoHexadecimal(), "mask超出设定范围[0x0, 0xFFFF]", "0x1F", 0x1F},
  };
  for (const auto& param : params) {
    CBaseControlEditControl edit;
    edit.BindParameter(param.code);
    QPoint at(0, 0);
    edit.CreateAt(&at, &m_card);
    for (const std::string& text : param.texts) {
      SCOPED_TRACE(std::string(param.code) + " '" + text + "'");
      edit.Edit()->setText(QString::fromStdString(text));
      QString error;
      EXPECT_FALSE(WriteThroughSteps(edit, &error));
      EXPECT_EQ(error, param.message);
    }
    EXPECT_EQ(Writes(), 0u) << param.code;
    edit.Edit()->setText(param.good);
    QString error;
    EXPECT_TRUE(WriteThroughSteps(edit, &error)) << error.toStdString();
    const CDBPARAMETER& rec = m_sys.m_paramMap[param.code];
    EXPECT_EQ(rec.Width == 32 ? m_sim.Registers().Get32(uint16_t(rec.Address)) : Reg16(uint16_t(rec.Address)),
              param.goodRaw)
        << param.code;
    m_sim.ClearRequestLog();
  }
}

TEST_F(BoundControlsTest, EditOfReadOnlyAndHexadecimalParameters) {
  CDBPARAMETER& ro = AddParam("P0200", 0x0200, 16, false, 9);
  ro.RW = 2;
  CDBPARAMETER& hex = AddParam("P0121", 0x0121, 32, false, 0);
  hex.ShowType = 1;
  hex.Max = 0xFFFFFFFFLL;
  CBaseControlEditControl roEdit, hexEdit;
  roEdit.BindParameter("P0200");
  hexEdit.BindParameter("P0121");
  QPoint at(0, 0);
  roEdit.CreateAt(&at, &m_card);
  hexEdit.CreateAt(&at, &m_card);
  EXPECT_FALSE(roEdit.Edit()->isEnabled());
  QString error;
  roEdit.SetValue(5);
  EXPECT_TRUE(WriteThroughSteps(roEdit, &error));
  EXPECT_EQ(Writes(), 0u) << "a read-only parameter is never written";

  EXPECT_EQ(hexEdit.Edit()->text(), "0x0");
  hexEdit.Edit()->setText("0xFFFFFFFF");
  EXPECT_DOUBLE_EQ(hexEdit.GetValue(), 4294967295.0);
  ASSERT_TRUE(WriteThroughSteps(hexEdit, &error));
  EXPECT_EQ(m_sim.Registers().Get32(0x0121), 0xFFFFFFFFu);
  m_sim.Registers().Set32(0x0121, 0x1F);
  ASSERT_TRUE(ReadThroughSteps(hexEdit, &error));
  EXPECT_EQ(hexEdit.Edit()->text(), "0x1F");
}

// The halves of a transfer: the steps run on another thread and leave the
// controls as they are; only ApplyRead shows what was read, and a read that
// failed shows nothing. A value taken for a write is what is written, even
// when the field is typed over before the step runs.
TEST_F(BoundControlsTest, TransferHalvesRunOffTheWindowThreadAndShowOnlyWhenApplied) {
  CDBPARAMETER& gain = AddParam("P0600", 0x0600, 16, false, 250);
  gain.DecimalPlaces = 1;
  gain.Max = 1000;
  CDBPARAMETER& dir = AddParam("P0513", 0x050D, 16, false, 1);
  AddOption(dir, 0, "off");
  AddOption(dir, 1, "on");
  dir.CurValue = 0;
  CBaseControlEditControl edit;
  CBaseControlComboboxControl combo;
  Place(edit, "P0600");
  Place(combo, "P0513");
  edit.Edit()->setText("7.5");
  const auto offThread = [](const DriveStep& step) {
    bool ok = false;
    QString error;
    std::thread([&] { ok = step(&error); }).join();
    return ok;
  };
  auto editReading = std::make_shared<CBaseVariableControl::Reading>();
  auto comboReading = std::make_shared<CBaseVariableControl::Reading>();
  ASSERT_TRUE(offThread(edit.ReadStep(editReading)));
  ASSERT_TRUE(offThread(combo.ReadStep(comboReading)));
  EXPECT_EQ(edit.Edit()->text(), "7.5") << "read, not yet shown";
  EXPECT_EQ(combo.Combo()->currentText(), "off");
  edit.ApplyRead(*editReading);
  combo.ApplyRead(*comboReading);
  EXPECT_EQ(edit.Edit()->text(), "25.0");
  EXPECT_EQ(combo.Combo()->currentText(), "on");

  edit.Edit()->setText("12.5");
  DriveStep write;
  QString error;
  ASSERT_TRUE(edit.TakeWrite(&write, &error));
  edit.Edit()->setText("99.9");
  EXPECT_EQ(Writes(), 0u) << "taking the value sends nothing";
  ASSERT_TRUE(offThread(write));
  EXPECT_EQ(Reg16(0x0600), 125);

  m_sim.Registers().Undefine(0x0600);
  auto failed = std::make_shared<CBaseVariableControl::Reading>();
  EXPECT_FALSE(offThread(edit.ReadStep(failed)));
  edit.ApplyRead(*failed);
  EXPECT_EQ(edit.Edit()->text(), "99.9") << "a failed read leaves the typed text";
}

TEST_F(BoundControlsTest, HelpButtonOpensTheParameterPage) {
  AddParam("P0512", 0x050C, 16, false, 0);
  // A help folder of its own beside a data folder of its own.
  TempDir dir;
  std::filesystem::create_directories(dir.File("RiriData"));
  std::filesystem::create_directories(dir.File("Help"));
  tw::SetDataFolder(dir.File("RiriData/"));
  std::vector<std::string> pages;
  CControlServices::Instance().m_navigateHelp = [&](const std::string& url) { pages.push_back(url); };
  CBaseControlEditControl edit;
  edit.BindParameter("P0512");
  QPoint at(0, 0);
  edit.CreateAt(&at, &m_card);
  QTest::mouseClick(edit.HelpButton(), Qt::LeftButton);
  std::ofstream(dir.File("Help/P0512.html")) << "page";
  QTest::mouseClick(edit.HelpButton(), Qt::LeftButton);
  CControlServices::Instance().m_navigateHelp = nullptr;
  tw::SetDataFolder("");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], "file://" + dir.File("Help/blank.html")) << "no page for the code: the blank page";
  EXPECT_EQ(pages[1], "file://" + dir.File("Help/P0512.html"));
  EXPECT_EQ(m_sim.RequestLog().size(), 0u);
}

TEST_F(BoundControlsTest, UnknownCodeLeavesControlsUnbound) {
  CBaseControlEditControl edit;
  CBaseControlComboboxControl combo;
  edit.BindParameter("P9999");
  combo.BindParameter("P9999");
  QPoint at(0, 0);
  edit.CreateAt(&at, &m_card);
  combo.CreateAt(&at, &m_card);
  EXPECT_EQ(edit.Edit()->text(), "0");
  EXPECT_TRUE(edit.NameLabel()->text().isEmpty());
  EXPECT_EQ(combo.Combo()->count(), 0);
  QString error;
  EXPECT_FALSE(ReadThroughSteps(edit, &error));
  EXPECT_TRUE(ReadThroughSteps(combo, &error)) << "an unknown code reads as 0 without traffic";
  EXPECT_EQ(m_sim.RequestLog().size(), 0u);
}

TEST_F(BoundControlsTest, ForceButtonSetsAndClearsOnlyItsBit) {
  m_sim.Registers().Define(0x031F, 16, 0x8001);
  m_sim.Registers().Define(0x0320, 16, 0x0000);
  CBaseDIDOStatusControl input(true, "CN1-3", "DI4", "P0303", 3);
  CBaseDIDOStatusControl output(false, "CN1-9", "DO6", "P0403", 5);
  QPoint a(0, 0), b(0, 40);
  input.CreateAt(&a, &m_card);
  output.CreateAt(&b, &m_card);
  EXPECT_EQ(input.ForceRegister(), 0x031F);
  EXPECT_EQ(output.ForceRegister(), 0x0320);
  input.ForceButton()->setChecked(true);
  input.ForceButton()->setChecked(false);
  EXPECT_EQ(Writes(), 0u) << "only the user's click forces";

  // An input forces its bit high when the box is cleared, an output when it is ticked.
  QTest::mouseClick(input.ForceButton(), Qt::LeftButton);
  ASSERT_TRUE(twtest::WaitFor([&] { return !input.IsForcing(); }, 10000));
  EXPECT_TRUE(input.ForceButton()->isChecked());
  EXPECT_EQ(Reg16(0x031F), 0x8001);
  EXPECT_EQ(input.ForceButton()->text(), "强制-L");
  QTest::mouseClick(input.ForceButton(), Qt::LeftButton);
  ASSERT_TRUE(twtest::WaitFor([&] { return !input.IsForcing(); }, 10000));
  EXPECT_EQ(Reg16(0x031F), 0x8009);
  EXPECT_EQ(input.ForceButton()->text(), "强制-H");

  QTest::mouseClick(output.ForceButton(), Qt::LeftButton);
  ASSERT_TRUE(twtest::WaitFor([&] { return !output.IsForcing(); }, 10000));
  EXPECT_EQ(Reg16(0x0320), 0x0020);
  EXPECT_EQ(output.ForceButton()->text(), "强制-H");
  QTest::mouseClick(output.ForceButton(), Qt::LeftButton);
  ASSERT_TRUE(twtest::WaitFor([&] { return !output.IsForcing(); }, 10000));
  EXPECT_EQ(Reg16(0x0320), 0x0000);
  EXPECT_EQ(output.ForceButton()->text(), "强制-L");
  EXPECT_EQ(m_sim.Registers().Get16(0x031F), 0x8009) << "the other row's register is untouched";
}

TEST_F(BoundControlsTest, StatusRowShowsLampAndFunctionText) {
  CDBPARAMETER& fn = AddParam("P0303", 0x0303, 16, false, 2);
  AddOption(fn, 1, "servo on");
  AddOption(fn, 2, "alarm reset");
  CBaseDIDOStatusControl row(true, "CN1-3", "DI4", "P0303", 3);
  QPoint a(0, 0);
  row.CreateAt(&a, &m_card);
  EXPECT_EQ(row.ShownIcon(), CBaseDIDOStatusControl::kIconSet);
  ASSERT_TRUE(row.SetStatus(0x0004));
  QApplication::processEvents();
  EXPECT_EQ(row.ShownIcon(), CBaseDIDOStatusControl::kIconClear);
  EXPECT_EQ(row.FunctionEdit()->text(), "alarm reset");
  row.SetStatus(0x0008);
  QApplication::processEvents();
  EXPECT_EQ(row.ShownIcon(), CBaseDIDOStatusControl::kIconSet);
  const QColor setLamp(row.Lamp()->grab().toImage().pixel(8, 8));
  EXPECT_LT(std::abs(setLamp.green() - setLamp.red()), 20) << "a bit of 1 shows the grey dot";
  row.SetStatus(0x0000);
  QApplication::processEvents();
  const QColor clearLamp(row.Lamp()->grab().toImage().pixel(8, 8));
  EXPECT_GT(clearLamp.green(), 150) << "a bit of 0 shows the green dot";
  EXPECT_LT(clearLamp.red(), 100);
}

TEST_F(BoundControlsTest, SettingRowLoadsReadsAndWritesBothCodes) {
  CDBPARAMETER& f = AddParam("P0301", 0x0301, 16, false, 0);
  CDBPARAMETER& l = AddParam("P0302", 0x0302, 16, false, 0);
  for (CDBPARAMETER* p : {&f, &l}) {
    AddOption(*p, 0, "none");
    AddOption(*p, 1, "one");
    AddOption(*p, 2, "two");
    p->DefaultValue = 1;
  }
  CBaseDIDOSettingControl row("DI1", "P0301", "P0302");
  QPoint a(0, 0);
  row.CreateAt(&a, &m_card);
  row.LoadOptions();
  EXPECT_EQ(row.FirstList()->count(), 3) << "loading twice keeps one copy of every option";
  EXPECT_EQ(row.FirstList()->currentText(), "one");

  m_sim.Registers().Set16(0x0301, 2);
  m_sim.Registers().Set16(0x0302, 0);
  QString error;
  ASSERT_TRUE(ReadThroughSteps(row, &error));
  EXPECT_EQ(row.FirstList()->currentText(), "two");
  EXPECT_EQ(row.SecondList()->currentText(), "none");
  row.FirstList()->setCurrentIndex(1);
  row.SecondList()->setCurrentIndex(2);
  EXPECT_EQ(Writes(), 0u);
  ASSERT_TRUE(WriteThroughSteps(row, &error));
  EXPECT_EQ(Reg16(0x0301), 1);
  EXPECT_EQ(Reg16(0x0302), 2);

  m_sim.Registers().Undefine(0x0302);
  EXPECT_FALSE(ReadThroughSteps(row, &error));
  EXPECT_EQ(error, "参数[P0302]上传失败。");
}

TEST_F(BoundControlsTest, SelectRowShowsFunctionWhenConnected) {
  CDBPARAMETER& fn = AddParam("P0303", 0x0303, 16, false, 1);
  AddOption(fn, 1, "servo on");
  CIOSelectControl row("DI1", "P0303", 4);
  QPoint a(0, 0);
  row.CreateAt(&a, &m_card);
  EXPECT_EQ(row.FunctionLabel()->text(), "servo on");
  EXPECT_EQ(row.GetFunctionText(), "servo on");
  m_sys.m_nConnected = 0;
  CIOSelectControl offline("DI2", "P0303", 5);
  offline.CreateAt(&a, &m_card);
  EXPECT_EQ(offline.FunctionLabel()->text(), "-------");
  EXPECT_TRUE(offline.GetFunctionText().isEmpty());
}

}  // namespace
