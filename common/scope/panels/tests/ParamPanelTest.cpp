// The scope parameter panel: option texts, reads and writes through a drive
// kept in memory with one refusing register, refused cell texts.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTimer>
#include <chrono>
#include <thread>

#include "CNewScopeParDlg.h"
#include "NotNumberTexts.h"
#include "../../qt/tests/ScopeTestPrompt.h"
#include "PanelsTestSupport.h"
#include "ScopeParamList.h"
#include "ScopeTestSupport.h"

namespace {
CDBPARAMETER Param(const char* code, int address, int width, int64_t min, int64_t max, bool options = false) {
  CDBPARAMETER p;
  p.NUM = code;
  p.Name = code;
  p.Address = address;
  p.Width = width;
  p.Min = min;
  p.Max = max;
  if (options) {
    p.Input = 1;
    p.Options = {{0, "0-关闭"}, {11, "11-定位完成"}};
    p.CurValue = 11;
  }
  return p;
}

// Answers as a slow line does: every read takes its time.
class SlowDrive : public MemoryDrive {
 public:
  int ReadRegister16(uint16_t reg, uint32_t& value, int tries) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
    return MemoryDrive::ReadRegister16(reg, value, tries);
  }
  int ReadRegister32(uint16_t reg, uint32_t& value, int order, int tries) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
    return MemoryDrive::ReadRegister32(reg, value, order, tries);
  }
  int slowMs = 0;
};

struct PanelFixture {
  SlowDrive memory;
  ScopeDrive drive;
  QStringList told;
  ScopeTestPrompt prompt{told};
  std::unique_ptr<CNewScopeParDlg> panel;
  PanelFixture() {
    PanelsApp();
    UseBuildLanguage();
    drive.access = &memory;
    panel = std::make_unique<CNewScopeParDlg>(
        drive, std::vector<CDBPARAMETER>{Param("P0320", 0x0314, 16, 0, 30, true), Param("P0101", 0x0101, 16, 0, 65535),
                                         Param("P0201", 0x0201, 32, -100000, 100000)});
  }
  // Back when the exchange on the panel's queue is done.
  void Settle() { EXPECT_TRUE(WaitUntil([&] { return !panel->IsBusy(); }, 5000)); }
  void Tick(int row) { panel->Table()->item(row, 0)->setCheckState(Qt::Checked); }
  QString Cell(int row) { return panel->Table()->item(row, 2)->text(); }
};
}  // namespace

TEST(ScopeParamPanel, OnlyTheValueOfAWritableParameterIsEdited) {
  PanelsApp();
  UseBuildLanguage();
  ScopeDrive drive;
  MemoryDrive memory;
  drive.access = &memory;
  const struct {
    int rw;
    bool editable;
  } cases[] = {{0, true}, {1, true}, {2, false}};
  std::vector<CDBPARAMETER> list;
  for (const auto& c : cases) {
    list.push_back(Param("P0101", 0x0101, 16, 0, 65535));
    list.back().RW = c.rw;
  }
  CNewScopeParDlg panel(drive, list);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(cases[r].editable, (panel.Table()->item(r, 2)->flags() & Qt::ItemIsEditable) != 0) << "RW " << cases[r].rw;
    for (int c = 3; c < 7; ++c) EXPECT_FALSE(panel.Table()->item(r, c)->flags() & Qt::ItemIsEditable);
  }
}

TEST(ScopeParamPanel, ReadShowsNumbersAndStopsAtTheFailedRow) {
  PanelFixture f;
  EXPECT_EQ(QString::fromUtf8("11-定位完成"), f.Cell(0));
  f.memory.regs[0x0314] = 0;
  f.memory.regs[0x0101] = 0xFFFF;
  f.memory.refuse.insert(0x0201);
  f.panel->OnSelectAll(true);
  f.panel->OnReadParams();
  f.Settle();
  EXPECT_EQ("0", f.Cell(0));
  EXPECT_EQ("65535", f.Cell(1));
  ASSERT_EQ(1, f.told.size());
  EXPECT_EQ(QString::fromStdString(GetLangString("IDS_NewScopeParDlg_10")), f.told[0]);
}

TEST(ScopeParamPanel, WriteMapsOptionTextsAndRefusesWhatIsNoValue) {
  struct Case {
    int row;
    const char* cell;
    bool written;
    uint32_t reg;
    uint32_t value;
  } cases[] = {
      {0, "11-定位完成", true, 0x0314, 11}, {0, "5", true, 0x0314, 5},       {0, "31", false, 0x0314, 0},
      {1, "12abc", false, 0x0101, 0},       {1, "abc", false, 0x0101, 0},     {1, "", false, 0x0101, 0},
      {2, "-5", true, 0x0201, static_cast<uint32_t>(-5)},                     {2, "200000", false, 0x0201, 0},
  };
  for (const auto& c : cases) {
    PanelFixture f;
    f.Tick(c.row);
    f.panel->Table()->item(c.row, 2)->setText(QString::fromUtf8(c.cell));
    f.panel->OnWriteParams();
    f.Settle();
    EXPECT_EQ(c.written, f.memory.regs.count(c.reg) == 1) << c.cell;
    if (c.written) EXPECT_EQ(c.value, f.memory.regs[c.reg]) << c.cell;
    ASSERT_EQ(1, f.told.size()) << c.cell;
    EXPECT_EQ(c.written, f.told[0] == QString::fromStdString(GetLangString("IDS_NewScopeParDlg_22"))) << c.cell;
  }
  std::vector<CDBPARAMETER> list{Param("P0320", 0x0314, 16, 0, 30)};
  EXPECT_EQ(1, SetCommonParamValue(list, "P0320", -5));
  EXPECT_EQ(-5, list[0].CurValue);
  EXPECT_EQ(0, SetCommonParamValue(list, "P9999", 1));
}

// Every text of the shared table is refused whole in a number cell: the
// parameter keeps its value and the refusal names the cell.
TEST(ScopeParamPanel, ATextThatIsNoWholeIntegerIsNeverWritten) {
  for (const std::string& text : TextsThatAreNoDecimal()) {
    PanelFixture f;
    f.Tick(1);
    f.panel->Table()->item(1, 2)->setText(QString::fromStdString(text));
    f.panel->OnWriteParams();
    f.Settle();
    EXPECT_EQ(0u, f.memory.regs.count(0x0101)) << '"' << text << '"';
    ASSERT_EQ(1, f.told.size()) << '"' << text << '"';
    EXPECT_NE(f.told[0], QString::fromStdString(GetLangString("IDS_NewScopeParDlg_22"))) << '"' << text << '"';
  }
  for (const char* text : {"1.5", "1e2", "0.0"}) {
    std::vector<CDBPARAMETER> list{Param("P0101", 0x0101, 16, 0, 65535)};
    int64_t v = -1;
    EXPECT_FALSE(ParseScopeParamCell(list[0], text, v)) << text;
    EXPECT_EQ(-1, v) << text;
  }
}

// Reads and writes run on the panel's queue: its events go on meanwhile, and
// a close asked for during a read waits for it and hands back the values read.
TEST(ScopeParamPanel, ExchangesRunOnTheQueueAndACloseWaitsForThem) {
  PanelFixture f;
  f.memory.slowMs = 60;
  f.memory.regs[0x0314] = 5;
  f.memory.regs[0x0101] = 7;
  f.memory.regs[0x0201] = 9;
  f.panel->show();
  f.panel->OnSelectAll(true);
  bool eventsRan = false, busySeen = false;
  QTimer::singleShot(20, f.panel.get(), [&] {
    eventsRan = true;
    busySeen = f.panel->IsBusy();
  });
  f.panel->OnReadParams();
  f.Settle();
  EXPECT_TRUE(eventsRan) << "the panel waited on the drive";
  EXPECT_TRUE(busySeen);
  EXPECT_EQ("7", f.Cell(1));

  f.memory.regs[0x0101] = 8;
  std::vector<CDBPARAMETER> handedBack;
  QObject::connect(f.panel.get(), &CNewScopeParDlg::ScopeParamsClosed,
                   [&](const std::vector<CDBPARAMETER>& list) { handedBack = list; });
  QTimer::singleShot(20, f.panel.get(), [&] { f.panel->close(); });
  f.panel->OnReadParams();
  ASSERT_TRUE(WaitUntil([&] { return !f.panel->isVisible(); }, 5000));
  ASSERT_EQ(3u, handedBack.size());
  EXPECT_EQ(8, handedBack[1].CurValue) << "the list handed back holds the read that was under way";
}
