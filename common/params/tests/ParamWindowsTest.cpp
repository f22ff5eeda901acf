// The parameter editor's windows under the offscreen platform against the
// simulated drive: browsing a group, ticking and writing rows (and a refused
// value), reading with failures, recipes saved and opened, the comparison
// dialog, the custom group and the live refresh of the rows on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "CDlgParamCompare.h"
#include "CDlgParamCustom.h"
#include "CDlgParamDownload.h"
#include "CDlgParamUpload.h"
#include "CDlgParamUploadList.h"
#include "CParaFrame.h"
#include "CParaModel.h"
#include "CParaView.h"
#include "CScriptedPrompt.h"
#include "CutShortSaves.h"
#include "LanguageTexts.h"
#include "ParamTextFile.h"
#include "ParamWindowServices.h"
#include "ModalHelpers.h"
#include "ParamsFixture.h"
#include "ParamEditorFixture.h"

// Fontconfig keeps its caches until the process ends; that is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using paramtest::ParamWindowsTest;
using twtest::WaitFor;
using twtest::WhenShown;

TEST_F(ParamWindowsTest, BrowseTickAndWriteRowsToTheDrive) {
  EXPECT_EQ(OpenParameterFrame(m_area.get(), *m_sys), m_frame) << "one editor at a time";
  ChooseGroup("21");
  EXPECT_EQ(m_view->Display().Codes(), (std::vector<std::string>{"P0600", "P0601", "P0602", "P0606", "P0607", "P0608",
                                                                 "P0609", "P0610", "P0612", "P0700", "P0701", "P0702",
                                                                 "P0703"}));
  EXPECT_EQ(Cell("P0600", CParaDisplay::kSetValue), "--");
  EXPECT_EQ(Cell("P0600", CParaDisplay::kFactoryValue), "40.0");
  EXPECT_EQ(Cell("P0600", CParaDisplay::kRange), "[1.0, 2000.0]");

  // Set values typed into the list: one accepted, one refused.
  CParaModel* model = m_view->Model();
  EXPECT_TRUE(model->setData(model->index(Row("P0600"), CParaDisplay::kSetValue), "50.0", Qt::EditRole));
  EXPECT_FALSE(model->setData(model->index(Row("P0601"), CParaDisplay::kSetValue), "99999", Qt::EditRole));
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_EQ(m_prompt.shown[0].text, QStringLiteral("超出设定范围[1.0, 2000.0]"));
  EXPECT_EQ(Cell("P0600", CParaDisplay::kSetValue), "50.0");
  EXPECT_EQ(Cell("P0601", CParaDisplay::kSetValue), "--");

  // P0600 is ticked by its entry; tick P0601 and P0602 too, which have no set value.
  ClickTick("P0601");
  ClickTick("P0602");
  EXPECT_EQ(m_view->Display().TickedRecords().size(), 3u);
  m_sim.Registers().Set16(0x0601, 1111);
  m_sim.Registers().Set16(0x0602, 2222);
  std::vector<QString> confirmed;
  WhenShown<CDlgParamUploadList>([&](CDlgParamUploadList* d) {
    for (int i = 0; i < d->List()->count(); ++i) confirmed.push_back(d->List()->item(i)->text());
    if (const char* binary = std::getenv("TW_BINARY_DIR")) {
      QDir().mkpath(QString::fromLocal8Bit(binary) + "/artifacts");
      d->grab().save(QString::fromLocal8Bit(binary) + "/artifacts/param-write-confirmation.png");
    }
    d->accept();
  });
  m_view->Button(CParaView::kWriteTicked)->click();
  ASSERT_TRUE(WaitIdle());
  // The list box sorts its lines.
  std::vector<QString> expected{QStringLiteral("【---】【速度环积分时间】（无设定值，不写入）"),
                                QStringLiteral("【---】【位置环增益】（无设定值，不写入）"),
                                QStringLiteral("【001】【速度环增益】【50.0】")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(confirmed, expected);
  EXPECT_EQ(m_sim.Registers().Get16(0x0600), 500);
  EXPECT_EQ(m_sim.Registers().Get16(0x0601), 1111) << "a row showing -- is not written";
  EXPECT_EQ(m_sim.Registers().Get16(0x0602), 2222);
  EXPECT_EQ(WrittenAddresses(), std::vector<uint16_t>{0x0600});

  m_frame->Action(CParaView::ID_UNSELECT_ALL)->trigger();
  EXPECT_TRUE(m_view->Display().TickedRecords().empty());

  // Closing the editor drops every set value and tick.
  ClickTick("P0610");
  bool destroyed = false;
  QObject::connect(m_frame, &CParaFrame::FrameDestroyed, [&] { destroyed = true; });
  m_area->closeAllSubWindows();
  ASSERT_TRUE(WaitFor([&] { return destroyed; }));
  m_frame = OpenParameterFrame(m_area.get(), *m_sys);
  m_view = m_frame->View();
  ChooseGroup("21");
  EXPECT_EQ(Cell("P0600", CParaDisplay::kSetValue), "--");
  EXPECT_TRUE(m_view->Display().TickedRecords().empty());
}

TEST_F(ParamWindowsTest, ReadTickedListsFailuresAndSkipsFactoryParameters) {
  m_view->StopRefresh();  // only the dialog reads here
  m_sim.ClearRequestLog();
  m_view->AccessLevelBox()->setCurrentIndex(2);
  ParamWindowServices::Instance().factoryPermission = [](QWidget*) { return true; };
  emit m_view->AccessLevelBox()->activated(2);
  ASSERT_EQ(m_view->Display().AccessLevel(), 2);
  ChooseGroup("4");
  EXPECT_EQ(m_view->Display().Codes(), (std::vector<std::string>{"P0150", "P1E22"}));
  m_sim.Registers().OnRead(0x1E16, [](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t { return 4; });
  m_sim.Registers().Set16(0x0132, 77);
  m_frame->Action(CParaView::ID_SELECT_ALL)->trigger();

  // Password refused: factory parameters are not read; the dialog closes itself.
  m_factoryOk = false;
  m_view->ReadTicked();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(ReadAddresses().empty());
  EXPECT_EQ(Cell("P0150", CParaDisplay::kSetValue), "--");

  // Password given: the unlock value is written first, P1E22 fails and stays listed.
  m_factoryOk = true;
  QStringList failures;
  WhenShown<CDlgParamDownload>([&](CDlgParamDownload* d) {
    WaitFor([d] { return d->HasFinished(); });
    for (int i = 0; i < d->FailureList()->count(); ++i) failures << d->FailureList()->item(i)->text();
    d->close();
  });
  m_view->ReadTicked();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(failures, QStringList{QStringLiteral("读取P1E22(电流环设置)失败")});
  EXPECT_EQ(m_sim.Registers().Get16(0x0500), 0x6A3C);
  EXPECT_EQ(Cell("P0150", CParaDisplay::kSetValue), "77");
  EXPECT_EQ(Cell("P1E22", CParaDisplay::kSetValue), "--");
}

TEST_F(ParamWindowsTest, WriteStopsWhileTheServoIsOnAndSkipsRefusedFactoryRows) {
  m_view->StopRefresh();
  ParamWindowServices::Instance().factoryPermission = [](QWidget*) { return true; };
  m_view->AccessLevelBox()->setCurrentIndex(2);
  emit m_view->AccessLevelBox()->activated(2);
  ChooseGroup("");
  CParaModel* model = m_view->Model();
  ASSERT_TRUE(model->setData(model->index(Row("P0150"), CParaDisplay::kSetValue), "-5", Qt::EditRole));
  ASSERT_TRUE(model->setData(model->index(Row("P0600"), CParaDisplay::kSetValue), "60.0", Qt::EditRole));
  m_sim.ClearRequestLog();

  // P0150 may be set only while the servo is off.
  m_sim.Registers().Set16(0x2028, 0x2000);
  m_view->WriteTicked();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_EQ(m_prompt.shown[0].text, QStringLiteral("下载参数中包含停机设定参数，当前设备处于使能状态，请先进行断使能操作！"));
  EXPECT_TRUE(WrittenAddresses().empty());

  // Servo off, factory password skipped: only P0600 is confirmed and written.
  m_sim.Registers().Set16(0x2028, 0x1000);
  m_factoryOk = false;
  int confirmed = -1;
  WhenShown<CDlgParamUploadList>([&](CDlgParamUploadList* d) {
    confirmed = d->List()->count();
    d->accept();
  });
  m_view->WriteTicked();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(WrittenAddresses(), std::vector<uint16_t>{0x0600}) << "no unlock write, no factory parameter";
  EXPECT_EQ(m_sim.Registers().Get16(0x0600), 600);
}

TEST_F(ParamWindowsTest, ReadAndSaveSavesOnlyWhatWasRead) {
  m_view->StopRefresh();
  for (const char* code : {"P0600", "P0601", "P1406"})
    m_sys->UpdateParameter(code, [](CDBPARAMETER& p) { p.Selected = 1; });
  m_sys->UpdateParameter("P0601", [](CDBPARAMETER& p) {
    p.CurValue = 4321;  // a stale set value that the drive does not confirm
    p.ValueValid = 1;
  });
  m_sim.Registers().Set16(0x0600, 444);
  m_sim.Registers().Set16(0x1406, 1000);
  m_sim.Registers().OnRead(0x0601, [](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t { return 4; });
  m_savePath = QString::fromStdString(TempPath("drive.txt"));
  WhenShown<CDlgParamDownload>([&](CDlgParamDownload* d) {
    WaitFor([d] { return d->HasFinished(); });
    d->close();
  });
  m_view->Button(CParaView::kReadSaveTicked)->click();
  ASSERT_TRUE(WaitIdle());
  std::string text;
  ASSERT_TRUE(tw::ReadGbkTextFile(TempPath("drive.txt"), text));
  EXPECT_EQ(text.substr(text.find("RecipeVersion")), "RecipeVersion 1.0\r\nP0600 44.4\r\nP1406 1000\r\n")
      << "P0601 failed to read and is not saved";
  EXPECT_TRUE(m_offeredName.endsWith(QStringLiteral("[ECAT_210.5]")));
}

TEST_F(ParamWindowsTest, ARecipeSaveCutShortKeepsTheFormerFileAndSaysSo) {
  ChooseGroup("24");
  CParaModel* model = m_view->Model();
  ASSERT_TRUE(model->setData(model->index(Row("P1406"), CParaDisplay::kSetValue), "1500", Qt::EditRole));
  const std::string path = TempPath("kept.txt");
  const std::string former = "ECAT_210.5.mdb\r\nP1406 1200\r\n";
  ASSERT_TRUE(tw::WriteFileBytes(path, former));
  m_savePath = QString::fromStdString(path);
  m_prompt.shown.clear();
  {
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.Set());
    m_frame->Action(CParaView::ID_SAVE_RECIPE)->trigger();
    ASSERT_TRUE(WaitIdle());
  }
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_EQ(m_prompt.shown[0].text, QString::fromStdString("无法写入参数文件：" + path));
  EXPECT_EQ(FileBytes(path), former);
}

TEST_F(ParamWindowsTest, AccessLevelHistoryAndCellColours) {
  ChooseGroup("2");
  auto groups = [&] {
    std::vector<std::string> out;
    for (QTreeWidgetItemIterator it(m_view->Tree()); *it; ++it) out.push_back((*it)->data(0, Qt::UserRole).toString().toStdString());
    return out;
  };
  auto has = [&](const std::string& g) { auto v = groups(); return std::find(v.begin(), v.end(), g) != v.end(); };
  EXPECT_FALSE(has("25"));
  m_view->AccessLevelBox()->setCurrentIndex(1);
  emit m_view->AccessLevelBox()->activated(1);
  EXPECT_TRUE(has("25")) << "level 1 shows the adjustment group";
  EXPECT_EQ(m_view->Display().CurrentGroup(), "2") << "the group chosen before stays chosen";
  m_view->AccessLevelBox()->setCurrentIndex(2);
  emit m_view->AccessLevelBox()->activated(2);  // the factory permission dialog is cancelled
  EXPECT_EQ(m_view->AccessLevelBox()->currentIndex(), 1);
  EXPECT_FALSE(has("4"));

  // History of mouse choices; Ctrl+Up steps back.
  auto click = [&](const std::string& g) {
    for (QTreeWidgetItemIterator it(m_view->Tree()); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toString().toStdString() == g) {
        QRect r = m_view->Tree()->visualItemRect(*it);
        QTest::mouseClick(m_view->Tree()->viewport(), Qt::LeftButton, {}, r.center());
      }
  };
  m_frame->resize(1300, 800);
  QCoreApplication::processEvents();
  click("21");
  click("22");
  click("23");
  m_frame->Action(CParaView::ID_PREV_GROUP)->trigger();
  EXPECT_EQ(m_view->Display().CurrentGroup(), "22");

  // Colours as drawn: the code cell of a stop-only parameter is yellow,
  // the set value of a modified parameter grey.
  click("22");
  m_sys->UpdateParameter("P0802", [](CDBPARAMETER& p) { p.CurValue = 100; p.ValueValid = 1; });
  QTableView* list = m_view->List();
  list->viewport()->repaint();
  const QImage image = list->viewport()->grab().toImage();
  auto probe = [&](const std::string& code, int column) {
    QRect r = list->visualRect(m_view->Model()->index(Row(code), column));
    return QColor(image.pixel(r.left() + 2, r.top() + 2));
  };
  const bool ok = probe("P0837", CParaDisplay::kCode) == QColor(255, 255, 0) &&
                  probe("P0802", CParaDisplay::kSetValue) == QColor(168, 168, 168);
  if (!ok) {
    const char* out = std::getenv("TW_BINARY_DIR");
    image.save(QString::fromStdString(std::string(out ? out : "/tmp") + "/params_list_colours.png"));
  }
  EXPECT_EQ(probe("P0837", CParaDisplay::kCode), QColor(255, 255, 0));
  EXPECT_EQ(probe("P0802", CParaDisplay::kSetValue), QColor(168, 168, 168));
  EXPECT_EQ(probe("P0802", CParaDisplay::kCode), QColor(255, 255, 255));

  // Compare modes: set against factory works offline, the others need the drive.
  m_sys->m_nConnected = 0;
  m_prompt.shown.clear();
  m_view->OnCompareMode(CParaView::ID_SET_VS_CURRENT);
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_EQ(m_prompt.shown[0].text, QStringLiteral("设备离线，无法进行比较"));
  m_view->OnCompareMode(CParaView::ID_SET_VS_FACTORY);
  EXPECT_EQ(m_view->Display().Codes(), std::vector<std::string>{"P0802"});
  EXPECT_EQ(m_view->CompareButton()->text(), QStringLiteral("取消比较"));
  m_view->OnCompareMode(0);
  EXPECT_GT(m_view->Display().Codes().size(), 1u);
  EXPECT_EQ(m_view->CompareButton()->text(), QStringLiteral("比较"));
}

TEST_F(ParamWindowsTest, RecipesSaveAndOpenAndTwoFilesCompare) {
  ChooseGroup("24");
  CParaModel* model = m_view->Model();
  ASSERT_TRUE(model->setData(model->index(Row("P1406"), CParaDisplay::kSetValue), "1500", Qt::EditRole));
  ASSERT_TRUE(model->setData(model->index(Row("P1420"), CParaDisplay::kSetValue), "0.25", Qt::EditRole));
  ClickTick("P1410");  // ticked without a set value: not saved
  m_sim.Registers().Set16(0x0200, 2105);
  m_savePath = QString::fromStdString(TempPath("recipe.txt"));
  m_frame->Action(CParaView::ID_SAVE_RECIPE)->trigger();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(m_offeredName.endsWith(QStringLiteral("[ECAT_210.5]"))) << m_offeredName.toStdString();
  std::string text;
  ASSERT_TRUE(tw::ReadGbkTextFile(TempPath("recipe.txt"), text));
  EXPECT_EQ(text, "ECAT_210.5.mdb\r\nProductVersion 2105\r\nNostandardVersion 0\r\nRecipeVersion 1.0\r\n"
                  "P1406 1500\r\nP1420 0.250\r\n");
  EXPECT_EQ(m_sys->m_strLastDialogFolder, m_data.root + "/");

  // A second file with one value changed and one refused line.
  ASSERT_TRUE(paramfile::WriteFileText(TempPath("other.txt"),
                                       "x\r\nx\r\nx\r\nx\r\nP1406 1200\r\nP1420 0.25\r\nP1410 9999\r\n"));
  m_frame->Action(CParaView::ID_UNSELECT_ALL)->trigger();
  m_prompt.shown.clear();
  m_openPath = QString::fromStdString(TempPath("other.txt"));
  m_frame->Action(CParaView::ID_OPEN_RECIPE)->trigger();
  EXPECT_EQ(Cell("P1406", CParaDisplay::kSetValue), "1200");
  EXPECT_EQ(m_view->Display().TickedRecords().size(), 2u) << "the refused line is not ticked";
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_TRUE(m_prompt.shown[0].text.contains(QStringLiteral("P1410 9999"))) << m_prompt.shown[0].text.toStdString();

  // A wrong file of many lines: the count and the first lines, not one line each.
  std::string wrong = "x\r\nx\r\nx\r\nx\r\n";
  for (int i = 0; i < 30000; ++i) wrong += "PX" + std::to_string(i) + " 99999\r\n";  // each code once
  ASSERT_TRUE(paramfile::WriteFileText(TempPath("wrong.txt"), wrong));
  m_prompt.shown.clear();
  m_openPath = QString::fromStdString(TempPath("wrong.txt"));
  m_frame->Action(CParaView::ID_OPEN_RECIPE)->trigger();
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_TRUE(m_prompt.shown[0].text.contains("(30000)"));
  EXPECT_LE(m_prompt.shown[0].text.count('\n'), 22);
  // A folder is refused and said to be one.
  m_prompt.shown.clear();
  m_openPath = QString::fromStdString(m_data.root);
  m_frame->Action(CParaView::ID_OPEN_RECIPE)->trigger();
  ASSERT_EQ(m_prompt.shown.size(), 1u);
  EXPECT_EQ(m_prompt.shown[0].icon, CPrompt::kError);
  EXPECT_TRUE(m_prompt.shown[0].text.contains(QStringLiteral("是文件夹"))) << m_prompt.shown[0].text.toStdString();

  // The comparison dialog on the two files.
  CDlgParamCompare dlg(*m_sys, m_view);
  m_openPath = QString::fromStdString(TempPath("recipe.txt"));
  dlg.OnBrowseFile1();
  m_openPath.clear();
  dlg.OnBrowseFile2();
  m_prompt.shown.clear();
  dlg.OnCompare();
  ASSERT_EQ(m_prompt.shown.size(), 1u) << "file 2 not chosen";
  m_openPath = QString::fromStdString(TempPath("other.txt"));
  dlg.OnBrowseFile2();
  dlg.OnCompare();
  ASSERT_EQ(dlg.ResultList()->rowCount(), 1);
  EXPECT_EQ(dlg.ResultList()->item(0, 0)->text(), "P1406");
  EXPECT_EQ(dlg.ResultList()->item(0, 2)->text(), "1500");
  EXPECT_EQ(dlg.ResultList()->item(0, 3)->text(), "1200");
  EXPECT_EQ(dlg.ResultList()->item(0, 4)->text(), "mm/s") << "the unit as the database names it";
  // Every column shows inside the list, the unit's whole.
  dlg.show();
  QApplication::processEvents();
  QHeaderView* header = dlg.ResultList()->horizontalHeader();
  EXPECT_LE(header->sectionPosition(4) + header->sectionSize(4), dlg.ResultList()->viewport()->width());
  EXPECT_GE(header->sectionSize(4), header->fontMetrics().horizontalAdvance(QStringLiteral("单位")) + 8);
  if (const char* binary = std::getenv("TW_BINARY_DIR")) {
    QDir().mkpath(QString::fromLocal8Bit(binary) + "/artifacts");
    dlg.grab().save(QString::fromLocal8Bit(binary) + "/artifacts/param-compare.png");
  }
}

TEST_F(ParamWindowsTest, CustomGroupDialogWritesTheDatabaseAndTheEditorShowsIt) {
  int before = -1, after = -1;
  QString name;
  WhenShown<CDlgParamCustom>([&](CDlgParamCustom* dlg) {
    QTableWidget* all = dlg->AllList();
    int row = -1;
    for (int i = 0; i < all->rowCount(); ++i)
      if (all->item(i, 0)->text() == "P1406") row = i;
    all->selectRow(row);
    dlg->OnAdd();
    before = dlg->GroupList()->rowCount();
    QTest::mouseClick(all->viewport(), Qt::LeftButton, {}, all->visualItemRect(all->item(row, 0)).center());
    dlg->OnAdd();
    after = dlg->GroupList()->rowCount();
    if (after > 3) name = dlg->GroupList()->item(3, 1)->text();
    dlg->accept();
  });
  m_frame->Action(CParaView::ID_CUSTOM_GROUPS)->trigger();
  EXPECT_EQ(before, 3) << "no add before a row was clicked";
  EXPECT_EQ(after, 4);
  EXPECT_EQ(name, QStringLiteral("点动速度"));
  EXPECT_EQ(m_view->Display().Codes(), (std::vector<std::string>{"P0600", "P0601", "P0602", "P1406"}))
      << "closing the dialog shows the custom group";
  EXPECT_EQ(TempRiriData::Sqlite(m_data.data + "Devices/ECAT_210.5.mdb", "select count(*) from CUSTOMS where NUM='P1406'"),
            "1\n");
}

TEST_F(ParamWindowsTest, LiveRefreshShowsCurrentValuesOfTheRowsOnScreen) {
  m_frame->resize(1200, 400);
  ChooseGroup("");
  QCoreApplication::processEvents();
  m_sim.Registers().Set16(0x0000, 0x1234);  // P0000, the first row
  m_sim.Registers().Set16(0x0912, 7);       // P0918, far down the list
  ASSERT_TRUE(WaitFor([&] { return Cell("P0000", CParaDisplay::kCurrentValue) == "0x1234"; }, 4000));
  bool readOffScreen = false;
  for (uint16_t a : ReadAddresses()) readOffScreen |= a == 0x0912;
  EXPECT_FALSE(readOffScreen) << "rows off screen are not read";
  m_view->List()->scrollTo(m_view->Model()->index(Row("P0918"), 0), QAbstractItemView::PositionAtTop);
  ASSERT_TRUE(WaitFor([&] { return Cell("P0918", CParaDisplay::kCurrentValue) == "0x7"; }, 4000));
  if (const char* shot = std::getenv("TW_PARAMS_SHOT")) m_frame->grab().save(QString::fromUtf8(shot));
}

}  // namespace

namespace {

class ParamEditorTest : public ParamWindowsTest {
 protected:
  // Opens the set-value cell's in-place editor of a row.
  template <class Editor>
  Editor* OpenEditor(const std::string& code) {
    QTableView* list = m_view->List();
    const QModelIndex index = m_view->Model()->index(Row(code), CParaDisplay::kSetValue);
    list->scrollTo(index);
    list->setCurrentIndex(index);
    list->edit(index);
    QCoreApplication::processEvents();
    return list->viewport()->findChild<Editor*>();
  }
};

TEST_F(ParamEditorTest, AnOpenEditorKeepsWhatIsTypedThroughTheRepaints) {
  ASSERT_TRUE(m_sys->m_nConnected.load()) << "the list repaints twice a second only with a drive";
  ChooseGroup("21");
  QLineEdit* edit = OpenEditor<QLineEdit>("P0600");
  ASSERT_NE(edit, nullptr);
  edit->clear();
  // Typed slowly: a repaint comes between every two digits.
  for (const char* key : {"1", "2", "3", "4"}) {
    QTest::keyClicks(edit, key);
    QTest::qWait(600);
  }
  EXPECT_EQ(edit->text(), "1234");
  QTest::keyClick(edit, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(Cell("P0600", CParaDisplay::kSetValue), "1234.0");

  // Escape leaves the cell as it was, however long the editor was open.
  edit = OpenEditor<QLineEdit>("P0600");
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "77");
  QTest::qWait(600);
  QTest::keyClick(edit, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(Cell("P0600", CParaDisplay::kSetValue), "1234.0");
}

TEST_F(ParamEditorTest, AnOptionPickedInTheListIsKept) {
  ChooseGroup("31");
  QComboBox* box = OpenEditor<QComboBox>("P0300");
  ASSERT_NE(box, nullptr);
  const int pick = box->findText(QStringLiteral("正向超程"));
  ASSERT_GE(pick, 0);
  // The list is opened and an entry clicked; a repaint passes meanwhile.
  box->showPopup();
  QTest::qWait(600);
  QAbstractItemView* popup = box->view();
  const QRect at = popup->visualRect(popup->model()->index(pick, 0));
  QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, at.center());
  QTest::qWait(600);
  EXPECT_EQ(Cell("P0300", CParaDisplay::kSetValue), QStringLiteral("正向超程"));
  EXPECT_EQ(m_view->Display().TickedRecords().size(), 1u) << "the entry ticks its row";
}

}  // namespace
