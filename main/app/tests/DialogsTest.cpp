// The shell's small dialogs: release notes, the factory dialogs and the HTML
// pane's "app:" address.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "CFactoryParamLoginDlg.h"
#include "CFactoryPasswordLoginDlg.h"
#include "CHisVersionDialog.h"
#include "CHtmlViewEx.h"
#include "CScriptedPrompt.h"
#include "common/ini/GbkText.h"

namespace {

QStringList Items(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

struct HistoryCase {
  const char* name;
  const char* file;  // UTF-8; written as GBK, CRLF line ends
  QStringList listed;
  QString firstShown;
};

TEST(VersionHistory, ListsHeadersAndShowsTheFirstEntrysNotes) {
  TestApp();
  const HistoryCase cases[] = {
      {"lower-case header is listed in capitals, notes keep their case",
       "intro line\nversion 2.1.0\n  Fixed the Reset\n  新增急停\nVERSION 2.0.0\n  first\n",
       {"VERSION 2.1.0", "VERSION 2.0.0"},
       "VERSION 2.1.0\n  Fixed the Reset\n  新增急停\n"},
      {"two entries with one header both show the first one's notes",
       "Version 1.0\n  a\nVersion 1.0\n  b\n",
       {"VERSION 1.0", "VERSION 1.0"},
       "VERSION 1.0\n  a\n"},
      {"a header without notes shows alone", "Version 3.0\nVersion 2.0\n  x\n", {"VERSION 3.0", "VERSION 2.0"},
       "VERSION 3.0\n"},
      {"no header: empty list and text", "just notes\nmore\n", {}, ""},
  };
  TempDataFolder folder;
  for (const HistoryCase& c : cases) {
    std::string text = c.file;
    std::string crlf;
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    ASSERT_TRUE(tw::WriteGbkTextFile(folder.File("History.ini"), crlf));
    CHisVersionDialog dialog(nullptr, folder.File("History.ini"));
    EXPECT_EQ(Items(dialog.VersionList()), c.listed) << c.name;
    EXPECT_EQ(dialog.NotesEdit()->toPlainText(), c.firstShown) << c.name;
  }
  CHisVersionDialog missing(nullptr, folder.File("none.ini"));
  EXPECT_EQ(missing.VersionList()->count(), 0);
  EXPECT_TRUE(missing.NotesEdit()->toPlainText().isEmpty());
}

TEST(VersionHistory, ChoosingAnEntryShowsItAndEnterOrEscapeDoNotClose) {
  TestApp();
  TempDataFolder folder;
  ASSERT_TRUE(tw::WriteGbkTextFile(folder.File("History.ini"), "VERSION 2\r\n two\r\nVERSION 1\r\n one\r\n"));
  CHisVersionDialog dialog(nullptr, folder.File("History.ini"));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.VersionList()->setCurrentIndex(1);
  emit dialog.VersionList()->activated(1);
  EXPECT_EQ(dialog.NotesEdit()->toPlainText(), "VERSION 1\n one\n");
  QTest::keyClick(&dialog, Qt::Key_Return);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
}

// Each factory dialog against its own secret, the defaults of the delivered
// drives.
template <typename Dialog>
void ExpectEntries(const char* secret) {
  struct Entry {
    std::string text;
    bool accepted;
  };
  const std::string s = secret;
  std::string swapped = s;
  for (char& ch : swapped) ch = std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch);
  const Entry entries[] = {{s, true}, {s + " ", false}, {" " + s, false}, {"", false}, {s.substr(1), false}};
  for (const Entry& e : entries) {
    CScriptedPrompt prompt;
    Dialog dialog;
    dialog.show();
    dialog.PasswordEdit()->setText(QString::fromStdString(e.text));
    QTest::keyClick(dialog.PasswordEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result() == QDialog::Accepted, e.accepted) << "[" << e.text << "]";
    if (e.accepted) {
      EXPECT_TRUE(prompt.shown.empty());
    } else {
      ASSERT_EQ(prompt.shown.size(), 1u) << "[" << e.text << "]";
      EXPECT_EQ(prompt.shown[0].text, QString::fromUtf8("厂家密码错误！"));
      EXPECT_TRUE(dialog.isVisible()) << "a wrong entry keeps the dialog open";
    }
  }
  if (s != swapped) {
    CScriptedPrompt prompt;
    Dialog dialog;
    dialog.show();
    dialog.PasswordEdit()->setText(QString::fromStdString(swapped));
    QTest::keyClick(dialog.PasswordEdit(), Qt::Key_Return);
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "letter case counts";
  }
}

TEST(FactoryDialogs, AcceptOnlyTheExactSecret) {
  TestApp();
  TempDataFolder folder;
  ExpectEntries<CFactoryParamLoginDlg>("Mavel907");
  ExpectEntries<CFactoryPasswordLoginDlg>("7605");
}

TEST(FactoryDialogs, SecretsComeFromTheSettingsAndAreNeverShown) {
  TestApp();
  TempDataFolder folder;
  folder.SetConfig("Factory", "Password", "Other#1");
  folder.SetConfig("Factory", "AccessCode", "4242");
  ExpectEntries<CFactoryParamLoginDlg>("Other#1");
  ExpectEntries<CFactoryPasswordLoginDlg>("4242");

  CFactoryParamLoginDlg dialog;
  EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
  // The dialog holds no text that gives the secret away.
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains("Other"));
  }
}

// The secrets are settings only: a config.ini without them opens neither
// dialog, not even with an empty entry, and the programs hold none of the
// values the shipped settings give.
TEST(FactoryDialogs, WithoutTheSettingsNoEntryIsAccepted) {
  TestApp();
  TempDataFolder folder;
  folder.SetConfig("Factory", "Password", "");
  folder.SetConfig("Factory", "AccessCode", "");
  for (const char* entry : {"", "Mavel907", "7605"}) {
    CScriptedPrompt prompt;
    CFactoryParamLoginDlg password;
    password.show();
    password.PasswordEdit()->setText(QString::fromUtf8(entry));
    QTest::keyClick(password.PasswordEdit(), Qt::Key_Return);
    EXPECT_NE(password.result(), QDialog::Accepted) << "[" << entry << "]";
    CFactoryPasswordLoginDlg code;
    code.show();
    code.PasswordEdit()->setText(QString::fromUtf8(entry));
    QTest::keyClick(code.PasswordEdit(), Qt::Key_Return);
    EXPECT_NE(code.result(), QDialog::Accepted) << "[" << entry << "]";
  }
  for (const char* program : {"Tarnwick", "Quillfen"}) {
    std::string bytes;
    if (!tw::ReadFileBytes(std::string(TW_PROGRAM_DIR) + "/" + program, bytes)) continue;
    for (const char* secret : {"Mavel907", "Zozod8526"})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << program << " holds a shipped secret";
  }
}

TEST(FactoryDialogs, SkipReturnsCancelWithoutAMessage) {
  TestApp();
  TempDataFolder folder;
  CScriptedPrompt prompt;
  CFactoryPasswordLoginDlg dialog;
  dialog.show();
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8("跳过")) b->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(prompt.shown.empty());
}

TEST(HtmlPane, OnlyTheExactAppAddressIsCancelled) {
  TestApp();
  TempDataFolder folder;
  const std::string page = folder.File("page.html"), other = folder.File("other.html");
  ASSERT_TRUE(tw::WriteFileBytes(page, "<p>page</p>"));
  ASSERT_TRUE(tw::WriteFileBytes(other, "<p>other</p>"));
  CHtmlViewEx view;
  const QString pageUrl = QUrl::fromLocalFile(QString::fromStdString(page)).toString();
  view.Navigate(pageUrl);
  EXPECT_TRUE(view.toPlainText().contains("page"));
  view.Navigate("app:");
  EXPECT_EQ(view.source().toString(), pageUrl);
  EXPECT_TRUE(view.toPlainText().contains("page"));
  for (const char* url : {"app:x", "APP:"}) {
    view.Navigate(pageUrl);
    view.Navigate(url);
    EXPECT_NE(view.source().toString(), pageUrl) << url;
  }
  view.Navigate(QUrl::fromLocalFile(QString::fromStdString(other)).toString());
  EXPECT_TRUE(view.toPlainText().contains("other"));
}

}  // namespace
