#include "TranslateDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "GbkText.h"
#include "LanguageTexts.h"
#include "TempDir.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "text_qt_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

class TranslateDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    path = dir.File("Default.ini");
    ASSERT_TRUE(tw::WriteGbkTextFile(path,
                                     "[DIALOG]\r\n"
                                     "IDD100_DLG=关于\\n本软件\r\n"
                                     "IDD100_1381=版本\\t1.0\r\n"
                                     "IDD100_1=确定\r\n"
                                     "IDD100_-1=说明\r\n"
                                     "IDD100_5=通信设置\r\n"
                                     "IDD100_7=\r\n"
                                     "IDD100_9=内层\r\n"
                                     "IDD200_DLG=\r\n"));
    SetLanguageFilePath(path);
  }
  void TearDown() override { SetLanguageFilePath(""); }

  template <class W>
  W* Add(QWidget* parent, int id, const char* text) {
    auto* w = new W(parent);
    if constexpr (std::is_same_v<W, QGroupBox>) w->setTitle(text);
    else w->setText(text);
    if (id != 0) SetControlId(w, id);
    return w;
  }

  TempDir dir;
  std::string path;
};

TEST_F(TranslateDialogTest, ReplacesCaptionAndDirectChildren) {
  QDialog dlg;
  dlg.setWindowTitle("About");
  auto* version = Add<QLabel>(&dlg, 1381, "Version");
  auto* ok = Add<QPushButton>(&dlg, 1, "OK");
  auto* note1 = Add<QLabel>(&dlg, -1, "note");
  auto* note2 = Add<QLabel>(&dlg, -1, "note");
  auto* group = Add<QGroupBox>(&dlg, 5, "Link");
  auto* empty = Add<QLineEdit>(&dlg, 7, "keep");
  auto* unknown = Add<QLabel>(&dlg, 42, "no key");
  auto* noId = Add<QLabel>(&dlg, 0, "no id");
  auto* inner = Add<QLabel>(group, 9, "inner");  // a grandchild is not visited

  TranslateDialog(&dlg, 100);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "关于\\n本软件");  // captions keep escapes
  EXPECT_EQ(version->text().toStdString(), "版本\t1.0");
  EXPECT_EQ(ok->text().toStdString(), "确定");
  EXPECT_EQ(note1->text().toStdString(), "说明");
  EXPECT_EQ(note2->text().toStdString(), "说明");
  EXPECT_EQ(group->title().toStdString(), "通信设置");
  EXPECT_EQ(empty->text().toStdString(), "keep");
  EXPECT_EQ(unknown->text().toStdString(), "no key");
  EXPECT_EQ(noId->text().toStdString(), "no id");
  EXPECT_EQ(inner->text().toStdString(), "inner");
}

TEST_F(TranslateDialogTest, EmptyCaptionMissingFileAndNoLanguageChangeNothing) {
  QDialog dlg;
  dlg.setWindowTitle("Own");
  auto* ok = Add<QPushButton>(&dlg, 1, "OK");
  TranslateDialog(&dlg, 200);  // empty caption entry, no control entries
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Own");
  EXPECT_EQ(ok->text().toStdString(), "OK");

  SetLanguageFilePath(dir.File("missing.ini"));
  TranslateDialog(&dlg, 100);
  EXPECT_EQ(ok->text().toStdString(), "OK");
  SetLanguageFilePath("");
  TranslateDialog(&dlg, 100);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Own");
  TranslateDialog(nullptr, 100);
}

}  // namespace
