// In-place editing of the parameter lists and the folder tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "CControlServices.h"
#include "CDirTreeCtrl.h"
#include "CGantryListCtrl.h"
#include "CMotorListCtrl.h"
#include "CMyComboBox.h"
#include "CMyEdit.h"
#include "CScriptedPrompt.h"
#include "CSortStringArray.h"
#include "CSysParam.h"
#include "IGantryParamOwner.h"
#include "IMotorParamInterface.h"
#include "LanguageTexts.h"

namespace {

struct GantryOwner : IGantryParamOwner {
  void SetParamValue(int row, int column, int64_t raw) override { calls.push_back({row, column, raw}); }
  struct Call {
    int row, column;
    int64_t raw;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
};

struct MotorOwner : IMotorParamInterface {
  void SetParamValue(unsigned row, int64_t raw) override { calls.emplace_back(row, raw); }
  std::vector<std::pair<unsigned, int64_t>> calls;
};

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CControlServices& s = CControlServices::Instance();
    s.SetSysParam(&m_sys);
    s.m_langLookup = [](const std::string& key) { return key; };
    AddParam("P0600", 0, 1, 0, 1000, 0);  // decimal, one decimal place, 0.0..100.0
    AddParam("P0601", 0, 0, -50, 50, 0);  // whole numbers
    AddParam("P0602", 0, 2, 0, 100000, 0);
    AddParam("P0121", 0, 0, 0, 0x20, 1);   // hexadecimal
    AddParam("P0200", 0, 0, 0, 10, 0).RW = 2;
    CDBPARAMETER& choice = AddParam("P0513", 1, 0, -1, 1, 0);
    for (auto [v, t] : {std::pair{-1, "reverse"}, {0, "off"}, {1, "forward"}}) {
      CSelectVal o;
      o.value = v;
      o.text = t;
      choice.Options.push_back(o);
    }
    choice.CurValue = 0;
  }
  void TearDown() override {
    CControlServices::Instance().SetSysParam(nullptr);
    CControlServices::Instance().m_langLookup = nullptr;
  }
  CDBPARAMETER& AddParam(const std::string& code, int input, int decimals, int64_t min, int64_t max, int showType) {
    CDBPARAMETER& p = m_sys.m_paramMap[code];
    p.NUM = code;
    p.Input = input;
    p.DecimalPlaces = decimals;
    p.Min = min;
    p.Max = max;
    p.ShowType = showType;
    p.Width = 16;
    return p;
  }
  // Rows of code (column 1) and value texts (columns 3 and 4).
  void Fill(CEditableListCtrl& list, const std::vector<std::pair<std::string, std::string>>& rows) {
    list.setColumnCount(5);
    list.setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      list.setItem(r, 1, new QTableWidgetItem(QString::fromStdString(rows[r].first)));
      list.setItem(r, 2, new QTableWidgetItem("name"));
      list.setItem(r, 3, new QTableWidgetItem(QString::fromStdString(rows[r].second)));
      list.setItem(r, 4, new QTableWidgetItem(QString::fromStdString(rows[r].second)));
    }
    list.resize(600, 300);
    list.show();
    QApplication::setActiveWindow(&list);
    QApplication::processEvents();
  }
  void DoubleClick(CEditableListCtrl& list, int row, int column) {
    QRect cell = list.visualRect(list.model()->index(row, column));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
  }
  // Types text into the open edit box and ends the edit with Enter.
  void Enter(CEditableListCtrl& list, const QString& text) {
    ASSERT_NE(list.EditBox(), nullptr);
    ASSERT_TRUE(list.EditBox()->isVisible());
    list.EditBox()->selectAll();
    QTest::keyClicks(list.EditBox(), text);
    QTest::keyClick(list.EditBox(), Qt::Key_Return);
    QApplication::processEvents();
  }

  CSysParam m_sys;
  CScriptedPrompt m_prompt;
};

TEST_F(ListTest, EntriesAreCheckedBeforeTheyReachTheOwner) {
  MotorOwner owner;
  CMotorListCtrl list;
  list.SetOwner(&owner);
  Fill(list, {{"P0600", "10.0"}, {"P0601", "3"}, {"P0121", "0x0"}, {"P0602", "1.00"}});
  DoubleClick(list, 0, 3);
  ASSERT_NE(list.EditBox(), nullptr);
  EXPECT_EQ(list.EditBox()->geometry(), list.visualRect(list.model()->index(0, 3)));
  EXPECT_EQ(list.EditBox()->text(), "10.0");
  Enter(list, "25.5");
  EXPECT_FALSE(list.EditBox()->isVisible());
  EXPECT_EQ(owner.calls, (std::vector<std::pair<unsigned, int64_t>>{{0u, 255}}));
  EXPECT_TRUE(m_prompt.shown.empty());
  EXPECT_EQ(list.item(0, 3)->text(), "10.0") << "the owner, not the list, writes the cell";

  struct Case {
    int row;
    const char* text;
    const char* caption;  // expected message caption, or null for a commit
    int64_t raw;
  } cases[] = {
      {0, "100.1", "IDS_MyListCtrl_2", 0},  // beyond the maximum
      {1, "-51", "IDS_MyListCtrl_2", 0},
      {1, "1.5", "IDS_MyListCtrl_6", 0},    // no decimal point without decimals
      {1, "4x", "IDS_MyListCtrl_6", 0},
      {1, "-7", nullptr, -7},
      {3, "1.5", nullptr, 150},             // two decimals allow the point
      {3, "1000.01", "IDS_MyListCtrl_2", 0},
      {2, "1f", nullptr, 0x1F},
      {2, "0X1F", nullptr, 0x1F},
      {2, "0x21", "IDS_MyListCtrl_2", 0},
      {2, "0xg1", "IDS_MyListCtrl_6", 0},
      // Texts that pass the character check but are no number; 0 and 1 are
      // in range, so taking their leading digits would commit a value.
      {1, "-", "IDS_MyListCtrl_6", 0},
      {1, "1-2", "IDS_MyListCtrl_6", 0},
      {3, ".", "IDS_MyListCtrl_6", 0},
      {2, "-", "IDS_MyListCtrl_6", 0},
      {2, "0x", "IDS_MyListCtrl_6", 0},
      {2, "1-", "IDS_MyListCtrl_6", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    m_prompt.shown.clear();
    owner.calls.clear();
    DoubleClick(list, c.row, 3);
    Enter(list, c.text);
    EXPECT_FALSE(list.EditBox()->isVisible());
    if (c.caption) {
      ASSERT_EQ(m_prompt.shown.size(), 1u);
      EXPECT_EQ(m_prompt.shown[0].caption, c.caption);
      EXPECT_EQ(m_prompt.shown[0].icon, CPrompt::kError);
      EXPECT_TRUE(owner.calls.empty()) << "nothing committed";
    } else {
      EXPECT_TRUE(m_prompt.shown.empty());
      EXPECT_EQ(owner.calls, (std::vector<std::pair<unsigned, int64_t>>{{static_cast<unsigned>(c.row), c.raw}}));
    }
  }
  m_prompt.shown.clear();
  DoubleClick(list, 0, 3);
  Enter(list, "200");
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_EQ(m_prompt.shown[0].text, "超出设定范围[0.0, 100.0]");
}

TEST_F(ListTest, MessageTextsComeFromTheLanguageFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath("lang.ini");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("[String]\r\nIDS_MyListCtrl_2=Out of range\r\n");
  out.close();
  const std::string previous = LanguageFilePath();
  SetLanguageFilePath(file.toStdString());
  CControlServices::Instance().m_langLookup = nullptr;
  MotorOwner owner;
  CMotorListCtrl list;
  list.SetOwner(&owner);
  Fill(list, {{"P0601", "3"}});
  DoubleClick(list, 0, 3);
  Enter(list, "99");
  DoubleClick(list, 0, 3);
  Enter(list, "x");
  SetLanguageFilePath(previous);
  ASSERT_EQ(m_prompt.shown.size(), 2u);
  EXPECT_EQ(m_prompt.shown[0].caption, "Out of range");
  EXPECT_EQ(m_prompt.shown[1].text, "Not found") << "a key the file lacks";
}

TEST_F(ListTest, AnUnchangedEntryCommitsNothing) {
  MotorOwner owner;
  CMotorListCtrl list;
  list.SetOwner(&owner);
  Fill(list, {{"P0600", "10.0"}});
  DoubleClick(list, 0, 3);
  Enter(list, "10.0");
  EXPECT_FALSE(list.EditBox()->isVisible());
  EXPECT_TRUE(owner.calls.empty());
  EXPECT_TRUE(m_prompt.shown.empty());
}

TEST_F(ListTest, OnlyEditableCellsOfWritableParametersOpenAnEditor) {
  MotorOwner owner;
  CMotorListCtrl list;
  list.SetOwner(&owner);
  Fill(list, {{"P0600", "10.0"}, {"P0200", "1"}});
  DoubleClick(list, 0, 2);
  EXPECT_EQ(list.EditBox(), nullptr);
  EXPECT_EQ(list.EditRow(), 0);
  DoubleClick(list, 1, 3);
  EXPECT_EQ(list.EditBox(), nullptr) << "read-only parameter";
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(590, 290));
  EXPECT_EQ(list.EditRow(), -1);
  EXPECT_EQ(list.EditColumn(), -1);
}

TEST_F(ListTest, UnknownCodeGetsADefaultRecordThatOnlyTakesZero) {
  MotorOwner owner;
  CMotorListCtrl list;
  list.SetOwner(&owner);
  Fill(list, {{"P7777", "--"}});
  DoubleClick(list, 0, 3);
  Enter(list, "1");
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_EQ(m_prompt.shown[0].text, "超出设定范围[0, 0]");
  m_prompt.shown.clear();
  DoubleClick(list, 0, 3);
  Enter(list, "0");
  EXPECT_TRUE(m_prompt.shown.empty());
  EXPECT_EQ(owner.calls, (std::vector<std::pair<unsigned, int64_t>>{{0u, 0}}));
}

TEST_F(ListTest, EnterThenFocusLossCommitsOnce) {
  MotorOwner owner;
  CMotorListCtrl list;
  list.SetOwner(&owner);
  Fill(list, {{"P0601", "3"}, {"P0600", "1.0"}});
  DoubleClick(list, 0, 3);
  list.EditBox()->selectAll();
  QTest::keyClicks(list.EditBox(), "9");
  QTest::keyClick(list.EditBox(), Qt::Key_Return);
  list.setFocus();  // the focus leaves the edit box before the posted end arrives
  QApplication::processEvents();
  EXPECT_EQ(owner.calls, (std::vector<std::pair<unsigned, int64_t>>{{0u, 9}}));

  // Owner lists report an empty entry, and put the cell back after a format error.
  DoubleClick(list, 1, 3);
  list.EditBox()->clear();
  QTest::keyClick(list.EditBox(), Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_EQ(m_prompt.shown[0].text, "IDS_MyListCtrl_3");
  EXPECT_EQ(m_prompt.shown[0].caption, "IDS_MyListCtrl_4");
  list.item(1, 3)->setText("1.0");
  DoubleClick(list, 1, 3);
  Enter(list, "abc");
  EXPECT_EQ(m_prompt.shown.back().caption, "IDS_MyListCtrl_6");
  EXPECT_EQ(list.item(1, 3)->text(), "1.0");
  EXPECT_EQ(owner.calls.size(), 1u);
}

TEST_F(ListTest, ChoiceEditorOpensOverTheCellAndCommitsTheChosenOption) {
  GantryOwner owner;
  CGantryListCtrl list;
  list.SetOwner(&owner);
  Fill(list, {{"P0513", "off"}, {"P0513", "unknown"}});
  DoubleClick(list, 0, 4);
  ASSERT_NE(list.ChoiceBox(), nullptr);
  CMyComboBox* combo = list.ChoiceBox();
  EXPECT_TRUE(combo->isVisible());
  QRect cell = list.visualRect(list.model()->index(0, 4));
  EXPECT_EQ(combo->x(), cell.left());
  EXPECT_EQ(combo->y(), cell.top() - 5);
  EXPECT_EQ(combo->width(), cell.width());
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText(), "off");
  combo->setCurrentIndex(0);
  emit combo->activated(0);
  QApplication::processEvents();
  EXPECT_FALSE(combo->isVisible());
  EXPECT_EQ(owner.calls, (std::vector<GantryOwner::Call>{{0, 4, -1}})) << "column 4 goes to the owner";

  // A cell that matches no option: nothing selected, and closing commits nothing.
  DoubleClick(list, 1, 3);
  EXPECT_EQ(combo->currentIndex(), -1);
  list.OnEndChoice(0);
  EXPECT_FALSE(combo->isVisible());
  EXPECT_EQ(owner.calls.size(), 1u);
}

TEST(SortStringArray, SortsIgnoringCase) {
  struct Case {
    QStringList in, out;
  } cases[] = {{{"d", "C", "b"}, {"b", "C", "d"}}, {{"Wave", "apple", "Data", "data2"}, {"apple", "Data", "data2", "Wave"}},
               {{"x"}, {"x"}}, {{}, {}}};
  for (const Case& c : cases) {
    CSortStringArray a;
    a << c.in;
    a.Sort();
    EXPECT_EQ(static_cast<QStringList>(a), c.out);
  }
}

TEST(DirTree, ListsFoldersOnExpansionAndOpensAlongAPath) {
  QTemporaryDir root, empty;
  QDir dir(root.path());
  for (const char* sub : {"d", "C", "b", "Data/Wave", "Data/Old"}) ASSERT_TRUE(dir.mkpath(sub));
  CDirTreeCtrl tree;
  tree.SetDrives({root.path(), empty.path()});
  ASSERT_TRUE(tree.DisplayTree());
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  QTreeWidgetItem* drive = tree.topLevelItem(0);
  EXPECT_EQ(drive->text(0), root.path());
  EXPECT_EQ(drive->childCount(), 1) << "a placeholder under a drive with folders";
  EXPECT_EQ(tree.topLevelItem(1)->childCount(), 0) << "no expand button for a drive without folders";

  auto children = [](QTreeWidgetItem* item) {
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i) names << item->child(i)->text(0);
    return names;
  };
  drive->setExpanded(true);
  EXPECT_EQ(children(drive), (QStringList{"b", "C", "d", "Data"}));
  ASSERT_TRUE(dir.mkpath("a"));
  drive->setExpanded(false);
  EXPECT_EQ(children(drive), (QStringList{""}));
  drive->setExpanded(true);
  EXPECT_EQ(children(drive), (QStringList{"a", "b", "C", "d", "Data"})) << "listed anew";
  EXPECT_EQ(drive->child(4)->childCount(), 1);
  EXPECT_EQ(drive->child(0)->childCount(), 0);

  ASSERT_TRUE(tree.SetSelPath(root.path() + "/data/wave"));
  QTreeWidgetItem* wave = tree.currentItem();
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->text(0), "Wave");
  EXPECT_TRUE(wave->parent()->isExpanded());
  EXPECT_EQ(tree.GetFullPath(wave), root.path() + "/Data/Wave");
  EXPECT_EQ(tree.GetFullPath(drive), root.path());

  tree.setCurrentItem(nullptr);
  EXPECT_FALSE(tree.SetSelPath("/no/such/drive/here"));
  EXPECT_EQ(tree.currentItem(), nullptr);
  EXPECT_FALSE(tree.SetSelPath(root.path() + "/Data/Missing"));
}

}  // namespace
