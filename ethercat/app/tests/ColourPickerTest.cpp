// The colour picker and its palette popup offscreen: the chosen cell, the
// keys, the ends with and without the system colour dialog, the popup's
// place near the bottom of the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "CColourPicker.h"
#include "CColourPopup.h"
#include "LanguageTexts.h"

namespace {

using Cell = CColourPopup::Cell;

class ColourPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("TW_BINARY_DIR");
    SetLanguageFilePath(std::string(bin ? bin : ".") + "/bin/RiriData/Default.ini");
    picker.resize(80, 24);
    picker.move(100, 100);
    picker.show();
  }
  void TearDown() override {
    SetLanguageFilePath("");
    CColourPopup::ColourDialog() = [](const QColor& initial, QWidget*) { return initial; };
  }
  CColourPopup* Open(const QColor& colour) {
    picker.SetColour(colour);
    picker.OnClicked();
    return picker.Popup();
  }
  CColourPicker picker;
};

TEST_F(ColourPickerTest, TheInitialColourIsTheChosenCell) {
  CColourPopup* popup = Open(QColor(255, 0, 0));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->Chosen(), (Cell{2, 0})) << "cell 17 of the table";
  EXPECT_TRUE(picker.IsActive());
  popup->EndCancel();
  popup = Open(QColor(1, 2, 3));
  EXPECT_EQ(popup->Chosen(), CColourPopup::kTextBox) << "a colour not in the table";
  popup->EndCancel();
}

TEST_F(ColourPickerTest, KeysWrapWithinTheRowAndPassTheTextBox) {
  CColourPopup* popup = Open(QColor(0, 0, 0));
  struct Step {
    int key;
    Cell expected;
  } steps[] = {
      {Qt::Key_Left, {4, 7}},   // none: the last cell
      {Qt::Key_Up, {3, 7}},     {Qt::Key_Right, {3, 0}},  // wraps to column 0 of the row
      {Qt::Key_Left, {3, 7}},   // and back to the last column
      {Qt::Key_Down, {4, 7}},   {Qt::Key_Down, CColourPopup::kTextBox},
      {Qt::Key_Down, {0, 0}},   {Qt::Key_Up, CColourPopup::kTextBox},
      {Qt::Key_Up, {4, 0}},
  };
  for (const Step& s : steps) {
    popup->MoveSelection(s.key);
    EXPECT_EQ(popup->Hovered(), s.expected) << s.key;
  }
  popup->EndCancel();
}

TEST_F(ColourPickerTest, EndsReportTheirColourToThePicker) {
  QSignalSpy chosen(&picker, &CColourPicker::colourChosen);
  // Enter with nothing hovered gives the initial colour.
  CColourPopup* popup = Open(QColor(0, 0, 255));
  QSignalSpy ok(popup, &CColourPopup::endedOk);
  QTest::keyClick(popup, Qt::Key_Return);
  ASSERT_EQ(ok.count(), 1);
  EXPECT_EQ(ok.at(0).at(0).value<QColor>(), QColor(0, 0, 255));
  EXPECT_EQ(chosen.count(), 1);
  EXPECT_FALSE(picker.IsActive());
  // A hovered cell, then Enter.
  popup = Open(QColor(0, 0, 255));
  popup->MoveSelection(Qt::Key_Right);
  popup->EndOk();
  EXPECT_EQ(picker.Colour(), CColourPopup::TableColour(0));
  // Esc puts the initial colour back, the preview included.
  picker.m_bTrackSelection = true;
  popup = Open(QColor(0, 0, 255));
  popup->MoveSelection(Qt::Key_Right);
  EXPECT_EQ(picker.Colour(), CColourPopup::TableColour(0)) << "the preview";
  QTest::keyClick(popup, Qt::Key_Escape);
  EXPECT_EQ(picker.Colour(), QColor(0, 0, 255));
  EXPECT_EQ(chosen.count(), 2);
  // The text box: the system colour dialog, cancelled.
  CColourPopup::ColourDialog() = [](const QColor&, QWidget*) { return QColor(); };
  popup = Open(QColor(0, 0, 255));
  popup->MoveSelection(Qt::Key_Down);
  popup->MoveSelection(Qt::Key_Up);
  ASSERT_EQ(popup->Hovered(), CColourPopup::kTextBox);
  popup->EndOk();
  EXPECT_EQ(picker.Colour(), QColor(0, 0, 255));
  // Mode 1 picks the text colour.
  picker.m_nMode = 1;
  popup = Open(QColor(0, 0, 255));
  popup->MoveSelection(Qt::Key_Right);
  popup->EndOk();
  EXPECT_EQ(picker.TextColour(), CColourPopup::TableColour(0));
}

TEST_F(ColourPickerTest, APictureOfThePopup) {
  CColourPopup* popup = Open(QColor(255, 0, 0));
  popup->MoveSelection(Qt::Key_Down);
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(popup->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-colour-popup.png"));
  popup->EndCancel();
}

TEST_F(ColourPickerTest, NearTheBottomThePopupOpensAbove) {
  const QRect screen = picker.screen()->availableGeometry();
  picker.move(100, screen.bottom() - 30);
  CColourPopup* popup = Open(QColor(0, 0, 0));
  EXPECT_LT(popup->geometry().bottom(), picker.mapToGlobal(QPoint(0, 0)).y() + 1);
  EXPECT_GE(popup->width(), 8 * 18);
  popup->EndCancel();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
