// The fault screens under the offscreen platform against the simulated drive
// on a pty: a raised fault on the current-fault page and its reset (refused,
// rejected, unanswered, done), history records on the history page with
// their texts and images, the filter, the snapshot, the clear (only after
// a Yes) and the CSV export against a golden file, the dictionary browser
// and the fault manager's tabs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <sqlite3.h>
#include <unistd.h>

#include "CErrorCurrentDlg.h"
#include "CErrorDetailChildDlg.h"
#include "CErrorDictionary.h"
#include "CErrorDictionaryDlg.h"
#include "CErrorHistoryDlg.h"
#include "CErrorManagerDlg.h"
#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CScriptedPrompt.h"
#include "DriveSim.h"
#include "FaultSequence.h"
#include "RequestLogQuery.h"
#include "SimDrivePort.h"
#include "ModalHelpers.h"
#include "ParamWindowServices.h"
#include "ProtectedAccess.h"
#include "TempDir.h"
#include "common/ini/GbkText.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// A page's drive work is over once its button is back on.
void Settle(QPushButton* button) { ASSERT_TRUE(twtest::WaitFor([button] { return button->isEnabled(); }, 20000)); }

QApplication* App() {
  static int argc = 1;
  static char name[] = "faults_screens_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

void SavePicture(QWidget* w, const char* name) {
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
}

// A small dictionary: class-1 fault E10.0 (resettable), class-2 fault E21.3
// whose names hold a comma and a quote, warning A30.0, for two devices.
const char kDictionarySql[] =
    "INSERT INTO Table_GlbError VALUES"
    " ('0x0E102000','过流','硬件过流','输出短路','比较电路检测','检查动力线'),"
    " ('0x3E214000','编码器故障','通信错误,\"校验\"','干扰','连续校验出错','屏蔽接地'),"
    " ('0x0A30C000','过载警告','电机过载','负载过大','负载率超过阈值','减小负载');"
    "INSERT INTO Table_DeviceError VALUES ('0x0E102000','DD3系列ECAT型'),('0x3E214000','DD3系列ECAT型'),"
    " ('0x0A30C000','DD3系列ECAT型'),('0x0FFF0000','空型号');";

class FaultScreensTest : public ::testing::Test {
 protected:
  static constexpr int kPort = 391;

  void SetUp() override {
    App();
    const std::string db = m_dir.Path() + "/InnerData.sqlite";
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, CErrorDictionary::kCreateTablesSql, nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, kDictionarySql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    m_dict.LoadFaultDictionary(db);
    ASSERT_EQ(m_dict.FaultCount(), 3u);

    sim::InstallFaultSequence(m_sim.Registers());
    ASSERT_TRUE(m_port.Open(m_sim, &m_master, 57600, kPort));
    m_context.drive = &m_oper;
    m_context.dictionary = &m_dict;
    m_context.connected = [this] { return m_connected; };
    // The key the status poll keeps: the drive's current fault looked up.
    m_context.currentFaultKey = [this] {
      uint32_t code = 0;
      if (!m_oper.ReadRegister32(0x303F, code, 0, 3) || code == 0) return std::string();
      CGlbError f;
      m_dict.FindFault32(code, f);
      return f.Code;
    };
    m_context.modelCode = 2;
    ParamWindowServices::Reset();
    ParamWindowServices::Instance().saveFile = [this](QWidget*, const QString&, const QString&, const QString& ext,
                                                      const QString& filter) {
      m_offered = ext + "|" + filter;
      return m_savePath;
    };
    m_sim.ClearRequestLog();
  }
  void TearDown() override {
    ParamWindowServices::Reset();
    m_port.Close(&m_oper);
  }
  std::vector<uint16_t> Written() { return requestlog::WrittenRegisters(m_sim.RequestLog()); }
  QString LastText() { return m_prompt.shown.empty() ? QString() : m_prompt.shown.back().text; }

  TempDir m_dir;
  CErrorDictionary m_dict;
  sim::DriveSim m_sim;
  SimDrivePort m_port;
  CModbusRTU2 m_master;
  CSimpleLinkContext m_link{&m_master};
  CModbusRTUOper m_oper{m_link};
  FaultScreenContext m_context;
  bool m_connected = true;
  CScriptedPrompt m_prompt;
  QString m_savePath, m_offered;
};

TEST_F(FaultScreensTest, TheCurrentFaultIsShownAndItsResetToldApartByOutcome) {
  sim::RaiseFault(m_sim.Registers(), 0x00000E10);  // E10.0
  CErrorCurrentDlg page(m_context);
  page.resize(700, 460);
  page.show();
  CErrorDetailChildDlg* panel = page.Panel();
  EXPECT_EQ(panel->FieldText(6738), "E10.0");
  EXPECT_EQ(panel->FieldText(6739), U("过流"));
  EXPECT_EQ(panel->FieldText(6740), U("硬件过流"));
  EXPECT_EQ(panel->FieldText(1009), U("输出短路"));
  EXPECT_EQ(panel->FieldText(1011), U("检查动力线"));
  EXPECT_EQ(panel->FieldText(6750), U("等级：一类故障"));
  EXPECT_EQ(panel->FieldText(6751), U("可复位"));
  EXPECT_FALSE(page.EmergencyLabel()->isVisible()) << "a serial drive sends no emergencies";
  SavePicture(&page, "fault-current-page.png");

  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString message;
    int written;  // 0x2003 reached the drive: 1 yes, 0 no, -1 either
  };
  const Case cases[] = {
      {"servo on", [this] { m_sim.Registers().Set16(0x2028, 0x2000); }, U("伺服使能状态，无法进行故障复位！"), 0},
      {"rejected by the drive",
       [this] {
         m_sim.Registers().Set16(0x2028, 0x3000);
         m_sim.GetFaults().SetException(0x2003, sim::kExDeviceFailure, 10);
       },
       U("伺服使能时，无法进行故障复位！"), 1},
      {"disconnected", [this] { m_connected = false; }, U("设备通信已断开"), 0},
      {"no reply", [this] { m_sim.GetFaults().DropReplies(sim::Faults::kAlways); }, U("通信失败，请检查连接是否正常"),
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_prompt.shown.clear();
    m_sim.ClearRequestLog();
    c.arrange();
    page.ResetButton()->click();
    Settle(page.ResetButton());
    ASSERT_EQ(m_prompt.shown.size(), 1u);
    EXPECT_EQ(LastText(), c.message);
    if (c.written >= 0) {
      EXPECT_EQ(!Written().empty(), c.written == 1);
      EXPECT_EQ(m_sim.Registers().Get32(0x303F), 0x00000E10u) << "not reset";
    }
    m_sim.GetFaults().Clear();
    m_connected = true;
  }
  // A reset that goes through clears the fault, and the page with it.
  sim::RaiseFault(m_sim.Registers(), 0x00000E10);
  m_prompt.shown.clear();
  page.ResetButton()->click();
  Settle(page.ResetButton());
  EXPECT_TRUE(m_prompt.shown.empty());
  EXPECT_EQ(m_sim.Registers().Get32(0x303F), 0u);
  EXPECT_EQ(panel->FieldText(6738), "");
}

TEST_F(FaultScreensTest, TheHistoryListsFiltersShowsAndClearsTheDrivesRecords) {
  auto& regs = m_sim.Registers();
  // Newest last: E10.0, an unknown code, warning A30.0, E21.3.
  for (uint16_t code : {uint16_t(0xE100), uint16_t(0x1234), uint16_t(0xA300), uint16_t(0xE213)})
    sim::PushHistoryRecord(regs, sim::SampleHistoryRecord(code, 0xFFFFFFFFu));
  // The drive answers the first seven records only.
  regs.RemoveBlock(0xFF08);
  CErrorHistoryDlg page(m_context);
  page.resize(900, 600);
  page.show();
  EXPECT_EQ(page.Snapshot()->rowCount(), 18) << "an EtherCAT model: the extended words too";
  EXPECT_EQ(page.List()->model()->rowCount(), 0) << "nothing read before the query";
  page.QueryButton()->click();
  Settle(page.QueryButton());
  ASSERT_EQ(page.Entries().size(), 7u);
  QAbstractItemModel* list = page.List()->model();
  auto cell = [&](int r, int c) { return list->index(r, c).data().toString(); };
  EXPECT_EQ(cell(0, 0), U("当前故障"));
  EXPECT_EQ(cell(1, 0), U("上1次"));
  EXPECT_EQ(cell(0, 1), "429496729.5");
  EXPECT_EQ(cell(0, 2), "E21.3");
  EXPECT_EQ(cell(0, 3), U("编码器故障"));
  EXPECT_EQ(cell(1, 2), "A30.0");
  EXPECT_EQ(cell(2, 2), "123.4");
  EXPECT_EQ(cell(2, 3), "");
  EXPECT_EQ(cell(4, 2), U("无故障"));
  // The image tells faults (red) from warnings (yellow); unknown codes have none.
  auto colour = [&](int r) {
    const QIcon icon = list->index(r, 0).data(Qt::DecorationRole).value<QIcon>();
    return icon.isNull() ? QColor() : icon.pixmap(16, 16).toImage().pixelColor(8, 9);
  };
  EXPECT_EQ(colour(0), QColor(220, 0, 0));
  EXPECT_EQ(colour(1), QColor(255, 200, 0));
  EXPECT_FALSE(colour(2).isValid());

  // Selecting a row shows its snapshot and the remedy.
  page.List()->selectRow(0);
  EXPECT_EQ(page.Snapshot()->item(4, 1)->text(), "-1.25");
  EXPECT_EQ(page.Snapshot()->item(6, 1)->text(), "310.5");
  EXPECT_EQ(page.Snapshot()->item(12, 1)->text(), "0x1237");
  EXPECT_EQ(page.RemedyEdit()->toPlainText(), U("屏蔽接地"));
  SavePicture(&page, "fault-history-page.png");

  // Filters: faults, warnings; the unknown code only under both.
  page.FilterBox()->setCurrentIndex(1);
  page.OnFilter(1);
  ASSERT_EQ(page.Displayed().size(), 2u);
  EXPECT_EQ(cell(1, 2), "E10.0");
  page.List()->selectRow(1);
  EXPECT_EQ(page.CauseEdit()->toPlainText(), U("输出短路")) << "the selected row's own record";
  page.FilterBox()->setCurrentIndex(2);
  page.OnFilter(2);
  ASSERT_EQ(page.Displayed().size(), 1u);
  EXPECT_EQ(cell(0, 2), "A30.0");

  // Clear: No writes nothing, not even the unlock.
  m_sim.ClearRequestLog();
  m_prompt.answers = {CPrompt::kIdNo};
  page.OnClear();
  Settle(page.QueryButton());
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(page.Entries().size(), 7u);
  EXPECT_EQ(regs.BlockWords(0xFF01)[1], 0xE213);
  m_prompt.answers = {CPrompt::kIdYes};
  page.OnClear();
  Settle(page.QueryButton());
  EXPECT_EQ(Written(), (std::vector<uint16_t>{kProtectedAccessRegister, 0x052A}));
  EXPECT_EQ(LastText(), U("故障历史清除完成"));
  EXPECT_TRUE(page.Entries().empty());
  EXPECT_EQ(regs.BlockWords(0xFF01)[1], 0);

  // A clear the drive does not answer says so.
  m_sim.GetFaults().DropReplies(sim::Faults::kAlways);
  page.OnClear();
  Settle(page.QueryButton());
  EXPECT_EQ(LastText(), U("通信失败，请检查连接是否正常"));
}

TEST_F(FaultScreensTest, TheExportQuotesFieldsWithCommasAndMatchesTheGoldenFile) {
  auto& regs = m_sim.Registers();
  for (uint16_t code : {uint16_t(0xE100), uint16_t(0xE213)}) sim::PushHistoryRecord(regs, sim::SampleHistoryRecord(code, 123456));
  m_context.modelCode = 7;  // no extended words on screen; the export has them all
  CErrorHistoryDlg page(m_context);
  EXPECT_EQ(page.Snapshot()->rowCount(), 12);
  page.OnQuery();
  Settle(page.QueryButton());
  ASSERT_EQ(page.Entries().size(), 10u);
  m_savePath = QString::fromStdString(m_dir.Path() + "/history.csv");
  page.OnExport();
  EXPECT_EQ(m_offered, U("csv|CSV files (*.csv)"));
  EXPECT_EQ(LastText(), U("故障历史导出完成！"));
  std::string written, golden;
  ASSERT_TRUE(tw::ReadFileBytes(m_savePath.toStdString(), written));
  ASSERT_TRUE(tw::ReadFileBytes(std::string(TW_GOLDEN_DIR) + "/history.csv", golden));
  EXPECT_EQ(written, golden);
  // An empty history exports the header line alone.
  page.OnClear();
  Settle(page.QueryButton());
  page.OnExport();
  ASSERT_TRUE(tw::ReadFileBytes(m_savePath.toStdString(), written));
  EXPECT_EQ(written, golden.substr(0, golden.find('\n') + 1));
}

TEST_F(FaultScreensTest, TheBrowserListsEachDevicesFaultsSortedAndTheManagerHasTwoTabs) {
  CErrorDictionaryDlg browser(m_dict);
  ASSERT_EQ(browser.DeviceBox()->count(), 2);
  EXPECT_EQ(browser.DeviceBox()->currentText(), U("DD3系列ECAT型"));
  ASSERT_EQ(browser.FaultBox()->count(), 3);
  EXPECT_EQ(browser.FaultBox()->itemText(0), U("[A30.0][过载警告]"));
  EXPECT_EQ(browser.FaultBox()->itemText(2), U("[E21.3][编码器故障]"));
  EXPECT_EQ(browser.Panel()->FieldText(6750), U("等级：警告"));
  browser.FaultBox()->setCurrentIndex(2);
  browser.OnFaultChange();
  EXPECT_EQ(browser.Panel()->FieldText(6750), U("等级：二类故障"));
  EXPECT_EQ(browser.Panel()->FieldText(6751), U("不可复位"));
  browser.show();
  SavePicture(&browser, "fault-dictionary.png");
  // A device whose codes the fault table lacks: no faults, the panel as it was.
  browser.DeviceBox()->setCurrentIndex(1);
  browser.OnDeviceChange();
  EXPECT_EQ(browser.FaultBox()->count(), 0);
  EXPECT_EQ(browser.Panel()->FieldText(6738), "E21.3");

  sim::RaiseFault(m_sim.Registers(), 0x00000A30);
  CErrorManagerDlg manager(m_context);
  ASSERT_EQ(manager.Tabs()->count(), 2);
  EXPECT_EQ(manager.Tabs()->tabText(0), U("当前故障"));
  EXPECT_EQ(manager.Tabs()->tabText(1), U("故障历史"));
  EXPECT_EQ(manager.CurrentPage()->Panel()->FieldText(6738), "A30.0");
  EXPECT_TRUE(manager.HistoryPage()->Entries().empty());
  manager.show();
  SavePicture(&manager, "fault-manager.png");
}

}  // namespace
