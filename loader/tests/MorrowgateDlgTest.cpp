#include "CMorrowgateDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "BootSimFixture.h"
#include "ThreadStall.h"
#include "LoaderLabel.h"
#include "FirmwarePackage.h"
#include "CScriptedFileChooser.h"
#include "CScriptedPrompt.h"

namespace {

// The window's message boxes and file chooser, scripted while it lives:
// every open request gets nextFile.
class ScriptedPrompts : public CScriptedPrompt, public CScriptedFileChooser {
public:
    int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override
    {
        messages.push_back(text.toStdString());
        captions.push_back(caption.toStdString());
        return CScriptedPrompt::Show(owner, text, caption, buttons, icon);
    }
    QString Open(QWidget*, const QString& title, const QString&, const QString&) override
    {
        titles.push_back(title.toStdString());
        return QString::fromStdString(nextFile);
    }
    std::vector<std::string> messages, captions, titles;
    std::string nextFile;
};

QApplication* App()
{
    static int argc = 1;
    static char name[] = "loader_dialog_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

CBootData Record(uint16_t type, size_t size, uint8_t fill)
{
    CBootData r;
    r.companyId = r.productLineId = r.seriesId = r.modelId = r.mcuId = r.fpgaId = 1;
    r.dataType = type;
    r.data.assign(size, fill);
    for (size_t i = 0; i < size; ++i)
        r.data[i] = static_cast<uint8_t>(fill + i * 7);
    return r;
}

// Runs the event loop until the condition holds; false after ms.
bool Until(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}
// A wait whose time-out fails the test (Qt's QTRY macros only return).
#define WAIT_UNTIL(condition, ms) ASSERT_TRUE(Until([&] { return bool(condition); }, ms)) << #condition

std::string Column(QTreeWidget* list, int row, int column)
{
    return list->topLevelItem(row)->text(column).toStdString();
}

} // namespace

class MorrowgateDlgTest : public BootSimFixture {
protected:
    void SetUp() override
    {
        App();
        BootSimFixture::SetUp();
        WriteFile(dir.File("config.dat"), kOneDeviceCatalogue);
        dlg = std::make_unique<CMorrowgateDlg>();
        dlg->m_sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 4)); };
        dlg->show();
    }
    void TearDown() override
    {
        dlg.reset();
        BootSimFixture::TearDown();
    }
    void LoadPackage(const std::vector<CBootData>& records)
    {
        std::string bytes;
        for (const auto& r : records)
            bytes += BuildPackageRecord(r);
        WriteFile(dir.File("Pack.bin"), bytes);
        prompts.nextFile = dir.File("Pack.bin");
        QTest::mouseClick(dlg->m_browseButton, Qt::LeftButton);
    }
    void SaveOnFailure(const char* name)
    {
        if (::testing::Test::HasFailure())
            dlg->grab().save(QString::fromStdString(std::string(std::getenv("TW_BINARY_DIR") ? std::getenv("TW_BINARY_DIR") : "/tmp")
                                                    + "/" + name + ".png"));
    }
    ScriptedPrompts prompts;
    std::unique_ptr<CMorrowgateDlg> dlg;
};

TEST_F(MorrowgateDlgTest, InitialStateAndPortList)
{
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Morrowgate");
    EXPECT_EQ(dlg->m_baudCombo->count(), 8);
    EXPECT_EQ(dlg->m_baudCombo->currentText().toStdString(), "115200");
    EXPECT_EQ(dlg->m_linkType->currentText().toStdString(), "COM");
    EXPECT_TRUE(dlg->m_runAfterCheck->isChecked());
    EXPECT_FALSE(dlg->m_progress->isVisible());
    const int com7 = dlg->m_portCombo->findData(7);
    ASSERT_GE(com7, 0);
    // The list names the device each port maps to.
    EXPECT_TRUE(dlg->m_portCombo->itemText(com7).startsWith("COM7 (")) << dlg->m_portCombo->itemText(com7).toStdString();
    EXPECT_EQ(dlg->m_recordList->headerItem()->text(3).toStdString(), "芯片型号");
}

// The loader as the run command opens it, on a machine with a serial port of
// its own (ttyS0, listed first as COM1): the simulated boot loader is COM7
// in config.ini of the run's data folder and the run names that port. The
// box opens on the port named when it is listed (else on the first, as
// without a name), keeps it over "更新串口", and the download goes there.
TEST_F(MorrowgateDlgTest, RunCommandOpensOnTheSimulatedPortBesideTheMachinesOwn)
{
    namespace fs = std::filesystem;
    struct Restore {
        ~Restore()
        {
            unsetenv(CComPortTable::kPortVariable);
            const char* root = std::getenv("TW_SYS_CLASS_TTY");
            CComPortTable::SetSysClassTtyRoot(root && *root ? root : "/sys/class/tty");
        }
    } restore;
    dlg.reset();
    const fs::path sys = dir.File("sys-class-tty");
    fs::create_directories(sys / "ttyS0");
    fs::create_directories(dir.File("devices/serial8250"));
    fs::create_symlink(dir.File("devices/serial8250"), sys / "ttyS0" / "device");
    WriteFile((sys / "ttyS0" / "type").string(), "4\n");
    CComPortTable::SetSysClassTtyRoot(sys.string());
    CComPortTable::ClearAliases();
    WriteFile(dir.File("config.ini"), "[SerialPort]\nDevice7=" + dir.File("ttyBoot") + "\n");
    CComPortTable::LoadAliases();
    struct Case {
        const char* named;  // TW_LOADER_PORT, or none
        int opened;
    } cases[] = {{nullptr, 1}, {"COM7", 7}, {" com7 ", 7}, {"COM9", 1}, {"ttyS0", 1}};
    for (const Case& c : cases) {
        if (c.named)
            setenv(CComPortTable::kPortVariable, c.named, 1);
        else
            unsetenv(CComPortTable::kPortVariable);
        CMorrowgateDlg opened;
        ASSERT_GE(opened.m_portCombo->count(), 2) << "COM1 and COM7";
        EXPECT_TRUE(opened.m_portCombo->itemText(0).startsWith("COM1 (ttyS0")) << opened.m_portCombo->itemText(0).toStdString();
        EXPECT_EQ(opened.m_portCombo->currentData().toInt(), c.opened) << (c.named ? c.named : "none");
    }

    setenv(CComPortTable::kPortVariable, "COM7", 1);
    dlg = std::make_unique<CMorrowgateDlg>();
    dlg->m_sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 4)); };
    dlg->show();
    QTest::mouseClick(dlg->m_refreshButton, Qt::LeftButton);
    EXPECT_EQ(dlg->m_portCombo->currentData().toInt(), 7);
    StartSim([](bootsim::BootSimKnobs& k) { k.eraseMs = 20; });
    const auto mcu = Record(kBootMainMcu, 600, 5);
    LoadPackage({mcu});
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    ASSERT_TRUE(dlg->WorkerRunning());
    WAIT_UNTIL(dlg->m_startButton->isEnabled(), 20000);
    EXPECT_EQ(dlg->m_status->text().toStdString(), "下载成功");
    const auto images = sim->Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].data, mcu.data);
    SaveOnFailure("loader_dialog_run_command");
}

// Each port's name shows whole in the box's edit field and in its popup
// list, and the box stays clear of the online-device read-out beside it.
TEST_F(MorrowgateDlgTest, PortNamesShowWhole)
{
    QComboBox* box = dlg->m_portCombo;
    ASSERT_GT(box->count(), 0);
    QTest::qWait(50);
    box->showPopup();
    QTest::qWait(100);
    const QFontMetrics fm = box->fontMetrics();
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        EXPECT_GE(box->lineEdit()->width(), fm.horizontalAdvance(text)) << text.toStdString();
        EXPECT_GE(box->view()->viewport()->width(), fm.horizontalAdvance(text)) << text.toStdString();
    }
    box->hidePopup();
    EXPECT_FALSE(box->geometry().intersects(dlg->m_onlineDevice->geometry()));
    EXPECT_LE(dlg->m_onlineDevice->geometry().right(), dlg->rect().right());
    if (const char* out = std::getenv("TW_BINARY_DIR")) {
        std::filesystem::create_directories(std::string(out) + "/artifacts");
        dlg->grab().save(QString::fromStdString(std::string(out) + "/artifacts/morrowgate_ports.png"));
    }
}

TEST_F(MorrowgateDlgTest, StartRefusals)
{
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    LoadPackage({Record(kBootMainMcu, 100, 1)});
    dlg->m_baudCombo->setEditText("12345");
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    dlg->m_baudCombo->setCurrentIndex(6);
    dlg->m_portCombo->setEditText("COM99");
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    EXPECT_EQ(prompts.messages, (std::vector<std::string> {"请选择下载文件", "请选择波特率", "请选择串口"}));
    // The program's own box: its name as caption (shown whole, as the
    // prompt's own test checks for this caption).
    EXPECT_EQ(prompts.captions, std::vector<std::string>(3, "Morrowgate"));
    EXPECT_FALSE(dlg->WorkerRunning());
    EXPECT_TRUE(dlg->m_startButton->isEnabled());
}

TEST_F(MorrowgateDlgTest, RecordListRowsAndCheckBoxes)
{
    CBootData unknown = Record(kBootAuxMcu, 10, 3);
    unknown.seriesId = 42;  // not in the catalogue: still a row, shown by its id
    LoadPackage({Record(kBootMainMcu, 10, 1), Record(kBootFpga, 10, 2), Record(kBoot200P, 10, 3),
                 Record(7, 10, 4), unknown});
    EXPECT_EQ(prompts.titles, std::vector<std::string> {"打开App文件"});
    QTreeWidget* list = dlg->m_recordList;
    ASSERT_EQ(list->topLevelItemCount(), 5);
    struct Row {
        const char* series;
        const char* model;
        const char* type;
        const char* chip;
    } rows[] = {{"S-One", "M-One", "主MCU", "MCU-A"}, {"S-One", "M-One", "FPGA", "FPGA-A"},
                {"S-One", "M-One", "200P", "-"},       {"S-One", "M-One", "-", ""},
                {"42", "1", "辅MCU", "MCU-A"}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Column(list, i, 0), rows[i].series);
        EXPECT_EQ(Column(list, i, 2), rows[i].type);
        EXPECT_EQ(Column(list, i, 3), rows[i].chip);
        EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Checked);
    }
    EXPECT_EQ(Column(list, 4, 1), "1");  // no series, so no model name either

    // Unchecking a row keeps its record out of the next download.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(dlg->m_records.At(1)->checked);
    EXPECT_TRUE(dlg->m_records.At(0)->checked);

    // An unreadable package: the message, and no rows of the old records.
    WriteFile(dir.File("Bad.bin"), "not a package");
    prompts.nextFile = dir.File("Bad.bin");
    QTest::mouseClick(dlg->m_browseButton, Qt::LeftButton);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].rfind("文件解析失败！\n", 0), 0u) << prompts.messages[0];
    EXPECT_EQ(dlg->m_records.Count(), 0);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(dlg->m_pathEdit->toPlainText().isEmpty()) << "the refused file is not left in the field";
    EXPECT_FALSE(dlg->windowIcon().isNull());
    if (const char* out = std::getenv("TW_BINARY_DIR")) {
        std::filesystem::create_directories(std::string(out) + "/artifacts");
        dlg->grab().save(QString::fromStdString(std::string(out) + "/artifacts/morrowgate_refused_file.png"));
    }
    prompts.messages.clear();
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    EXPECT_EQ(prompts.messages, std::vector<std::string> {"请选择下载文件"});

    // A package cut inside its second image is refused whole, with the
    // record named: its first image alone is never offered for a download.
    LoadPackage({Record(kBootMainMcu, 10, 1), Record(kBootFpga, 10, 2)});
    ASSERT_EQ(list->topLevelItemCount(), 2);
    std::string cut = BuildPackageRecord(Record(kBootMainMcu, 10, 1)) + BuildPackageRecord(Record(kBootFpga, 10, 2));
    cut.resize(cut.size() - 12);
    WriteFile(dir.File("Cut.bin"), cut);
    prompts.nextFile = dir.File("Cut.bin");
    prompts.messages.clear();
    QTest::mouseClick(dlg->m_browseButton, Qt::LeftButton);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.messages[0].find("第2个记录的映像不完整"), std::string::npos) << prompts.messages[0];
    EXPECT_EQ(dlg->m_records.Count(), 0);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(dlg->m_pathEdit->toPlainText().isEmpty());
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    EXPECT_EQ(prompts.messages.back(), "请选择下载文件");
    EXPECT_FALSE(dlg->WorkerRunning());
    SaveOnFailure("loader_dialog_rows");
}

// A device whose FPGA id in config.dat is not a number is not named by a
// wrong entry: the window tells the file, the line and the field, and its
// records show the model by its id.
TEST_F(MorrowgateDlgTest, ACatalogueNumberThatIsNoNumberIsToldAndNotUsed)
{
    std::string bad = kOneDeviceCatalogue;
    bad.replace(bad.find(R"(FPGAId="1")"), 10, R"(FPGAId="1abc")");
    WriteFile(dir.File("config.dat"), bad);
    LoadPackage({Record(kBootMainMcu, 10, 1)});
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "配置文件中有无法读取的数字：\n" + ProgramFolder() + "/config.dat：第6行Device的FPGAId（\"1abc\"）"
                                   "不是整数，该设备未载入");
    EXPECT_EQ(prompts.captions, std::vector<std::string> {"Morrowgate"});
    QTreeWidget* list = dlg->m_recordList;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(Column(list, 0, 0), "S-One");
    EXPECT_EQ(Column(list, 0, 1), "1") << "no model entry: its id, never a guessed one";
    if (const char* out = std::getenv("TW_BINARY_DIR")) {
        std::filesystem::create_directories(std::string(out) + "/artifacts");
        dlg->grab().save(QString::fromStdString(std::string(out) + "/artifacts/morrowgate_catalogue_number.png"));
    }
    // Mended, the next fill tells nothing.
    WriteFile(dir.File("config.dat"), kOneDeviceCatalogue);
    prompts.messages.clear();
    LoadPackage({Record(kBootMainMcu, 10, 1)});
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    ASSERT_EQ(list->topLevelItemCount(), 1);
}

TEST_F(MorrowgateDlgTest, DownloadLocksTheInputsAndShowsTheResult)
{
    StartSim([](bootsim::BootSimKnobs& k) { k.eraseMs = 20; });
    const auto mcu = Record(kBootMainMcu, 6000, 1);
    const auto fpga = Record(kBootFpga, 3000, 9);
    LoadPackage({mcu, fpga});
    dlg->m_portCombo->setCurrentIndex(dlg->m_portCombo->findData(7));
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    ASSERT_TRUE(dlg->WorkerRunning());
    for (QWidget* w : std::initializer_list<QWidget*> {dlg->m_browseButton, dlg->m_startButton, dlg->m_portCombo,
                                                        dlg->m_baudCombo, dlg->m_recordList, dlg->m_refreshButton,
                                                        dlg->m_stationEdit, dlg->m_runAfterCheck})
        EXPECT_FALSE(w->isEnabled());
    // Between the records the inputs stay locked while the worker goes on.
    WAIT_UNTIL(dlg->m_stepLog->toPlainText().contains(QStringLiteral("烧录成功")), 20000);
    EXPECT_FALSE(dlg->m_browseButton->isEnabled());
    WAIT_UNTIL(dlg->m_startButton->isEnabled(), 20000);

    EXPECT_EQ(dlg->m_status->text().toStdString(), "下载成功");
    EXPECT_EQ(dlg->m_status->m_textColor, 0u);
    EXPECT_EQ(dlg->m_progressText->text().toStdString(), "下载进度100%");
    EXPECT_TRUE(dlg->m_progress->isVisible());
    EXPECT_EQ(dlg->m_onlineDevice->text().toStdString(), "在线设备:\n产品系列:S-One\n产品型号:M-One\n");
    const QStringList log = dlg->m_stepLog->toPlainText().split('\n');
    ASSERT_GE(log.size(), 12);
    EXPECT_EQ(log[0].toStdString(), "串口打开成功");
    EXPECT_EQ(log[6].toStdString(), "数据长度6000字节,开始下载数据...");
    EXPECT_EQ(log.count(QStringLiteral("设置请求格式成功")), 2);
    const auto images = sim->Images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].data, mcu.data);
    EXPECT_EQ(images[1].data, fpga.data);
    EXPECT_EQ(images[0].fileName, "Pack.bin");
    SaveOnFailure("loader_dialog_download");
}

TEST_F(MorrowgateDlgTest, FailedRecordShowsRedFailureAndUnlocks)
{
    StartSim([](bootsim::BootSimKnobs& k) { k.label[0] = 5; });
    LoadPackage({Record(kBootMainMcu, 100, 1)});
    dlg->m_portCombo->setCurrentIndex(dlg->m_portCombo->findData(7));
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    WAIT_UNTIL(dlg->m_startButton->isEnabled(), 10000);
    EXPECT_EQ(dlg->m_status->text().toStdString(), "下载失败");
    EXPECT_EQ(dlg->m_status->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(dlg->m_stepLog->toPlainText().toStdString(),
              "串口打开成功\n读电子标签成功\n公司代码校验失败, 烧录文件中公司代码为1, 在线设备公司代码为5");
    // The status line is painted in red (glyph pixels are blended with the
    // background, so look for clearly red ones).
    const QImage shot = dlg->m_status->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_GT(red, 10);
    SaveOnFailure("loader_dialog_failure");
}

TEST_F(MorrowgateDlgTest, CloseDuringDownloadStopsTheWorkerWithoutASuccess)
{
    StartSim([](bootsim::BootSimKnobs& k) { k.eraseMs = 10; });
    LoadPackage({Record(kBootMainMcu, 30000, 1), Record(kBootFpga, 100, 2)});
    dlg->m_portCombo->setCurrentIndex(dlg->m_portCombo->findData(7));
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    WAIT_UNTIL(dlg->m_progressText->text().startsWith(QStringLiteral("下载进度")), 10000);
    QTest::mouseClick(dlg->m_closeButton, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    // The worker ends the transfer on its own thread and is joined after.
    WAIT_UNTIL(!dlg->WorkerRunning(), 20000);
    QCoreApplication::processEvents();
    EXPECT_NE(dlg->m_status->text().toStdString(), "下载成功");
    // The worker ended the batch; once the drive has it, no image is kept.
    ASSERT_TRUE(WaitFor([&] { return sim->Stats().batchesEnded == 1; }, 5000));
    EXPECT_TRUE(sim->Images().empty());
    EXPECT_EQ(sim->Stats().headers, 1);
}

// Closed while the drive takes long to answer (its flash erase before the
// header's ACK): the window goes at once, its thread never waits for the
// line; the worker ends the transfer and is joined once it has ended.
TEST_F(MorrowgateDlgTest, CloseWhileTheDriveIsSlowToAnswerNeverStallsTheWindow)
{
    StartSim([](bootsim::BootSimKnobs& k) { k.eraseMs = 4000; });
    LoadPackage({Record(kBootMainMcu, 3000, 1)});
    dlg->m_portCombo->setCurrentIndex(dlg->m_portCombo->findData(7));
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    WAIT_UNTIL(sim->Stats().headers == 1, 20000);
    bool closed = false;
    const qint64 stall = twtest::LongestStallMs(
        [&] {
            QTest::mouseClick(dlg->m_closeButton, Qt::LeftButton);
            closed = true;
        },
        [&] { return closed; }, 20000);
    EXPECT_LT(stall, 150) << "the window's thread waited for the worker";
    EXPECT_FALSE(dlg->isVisible());
    WAIT_UNTIL(!dlg->WorkerRunning(), 30000);
    QCoreApplication::processEvents();
    EXPECT_NE(dlg->m_status->text().toStdString(), "下载成功");
    EXPECT_TRUE(sim->Images().empty());
}

// Return during a download neither closes the window nor stops the worker,
// wherever the focus went when the start button was disabled.
TEST_F(MorrowgateDlgTest, ReturnDuringDownloadChangesNothing)
{
    StartSim([](bootsim::BootSimKnobs& k) { k.eraseMs = 10; });
    const auto mcu = Record(kBootMainMcu, 12000, 1);
    LoadPackage({mcu});
    dlg->m_portCombo->setCurrentIndex(dlg->m_portCombo->findData(7));
    dlg->activateWindow();
    dlg->m_startButton->setFocus();
    QTest::keyClick(dlg->m_startButton, Qt::Key_Return);  // Return on the default button starts
    ASSERT_TRUE(dlg->WorkerRunning());
    WAIT_UNTIL(dlg->m_progressText->text().startsWith(QStringLiteral("下载进度")), 10000);
    for (QWidget* target : {QApplication::focusWidget(), static_cast<QWidget*>(dlg->m_closeButton),
                            static_cast<QWidget*>(dlg->m_stepLog), static_cast<QWidget*>(dlg.get())}) {
        if (!target)
            continue;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(dlg->WorkerRunning());
    }
    WAIT_UNTIL(dlg->m_startButton->isEnabled(), 20000);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->m_status->text().toStdString(), "下载成功");
    ASSERT_EQ(sim->Images().size(), 1u);
    EXPECT_EQ(sim->Images()[0].data, mcu.data);
}

TEST_F(MorrowgateDlgTest, StationThatIsNotWhollyANumberOfOneDriveIsRefused)
{
    StartSim();
    LoadPackage({Record(kBootMainMcu, 100, 1)});
    dlg->m_portCombo->setCurrentIndex(dlg->m_portCombo->findData(7));
    const std::string range = "请输入1到247之间的站号。";
    // A number outside a single drive's addresses would go out as (or wrap
    // in the request's one byte to) the broadcast.
    const struct {
        const char* text;
        std::string message;
    } cases[] = {{"abc", "请输入一个整数。"}, {"", "请输入一个整数。"}, {"1x", "请输入一个整数。"},
                 {"2.5", "请输入一个整数。"}, {"1e2", "请输入一个整数。"}, {"0x10", "请输入一个整数。"},
                 {"0", range}, {"-1", range}, {"248", range}, {"256", range}, {"99999999999999999999", "请输入一个整数。"}};
    for (const auto& c : cases) {
        prompts.messages.clear();
        dlg->m_stationEdit->setText(QString::fromUtf8(c.text));
        QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
        EXPECT_EQ(prompts.messages, std::vector<std::string> {c.message}) << c.text;
        EXPECT_FALSE(dlg->WorkerRunning()) << c.text;
        EXPECT_TRUE(dlg->m_startButton->isEnabled()) << c.text;
    }
    EXPECT_EQ(sim->Stats().labelRequests, 0);  // nothing went out, broadcast least of all
}

// A record whose closing announcement is not heard shows as a failure, also
// after a later record went through; while records are sent, the status
// says which one is running.
TEST_F(MorrowgateDlgTest, FailedClosingAnnouncementShowsAsFailure)
{
    StartSim([](bootsim::BootSimKnobs& k) {
        k.eraseMs = 10;
        k.ignoreFormatRequest = 2;
    });
    LoadPackage({Record(kBootMainMcu, 200, 1), Record(kBootFpga, 3000, 2)});
    dlg->m_portCombo->setCurrentIndex(dlg->m_portCombo->findData(7));
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    WAIT_UNTIL(dlg->m_status->text() == QStringLiteral("正在下载1/2"), 10000);
    WAIT_UNTIL(dlg->m_status->text() == QStringLiteral("正在下载2/2"), 20000);
    WAIT_UNTIL(dlg->m_startButton->isEnabled(), 20000);
    EXPECT_EQ(dlg->m_status->text().toStdString(), "下载失败");
    EXPECT_EQ(dlg->m_status->TextColor(), QColor(255, 0, 0));
    EXPECT_TRUE(dlg->m_stepLog->toPlainText().contains(QStringLiteral("设置请求格式失败")));
    SaveOnFailure("loader_dialog_closing_failure");
}

TEST_F(MorrowgateDlgTest, LabelMissingFromTheCatalogueIsNamed)
{
    StartSim([](bootsim::BootSimKnobs& k) { k.label[1] = 4; });
    CBootData r = Record(kBootMainMcu, 100, 1);
    r.productLineId = 4;
    LoadPackage({r});
    dlg->m_portCombo->setCurrentIndex(dlg->m_portCombo->findData(7));
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    WAIT_UNTIL(dlg->m_startButton->isEnabled(), 10000);
    EXPECT_EQ(dlg->m_status->text().toStdString(), "下载失败: config.dat中没有产品线4");
    EXPECT_TRUE(dlg->m_stepLog->toPlainText().endsWith(QStringLiteral("配置文件config.dat中没有在线设备的产品线4")));
    // The whole text fits its line.
    EXPECT_LE(dlg->m_status->fontMetrics().horizontalAdvance(dlg->m_status->text()), dlg->m_status->width());
    SaveOnFailure("loader_dialog_missing_entry");
}

// As a new user starts it: the shipped catalogue beside the program, the
// example package, boot-sim with its own label.
TEST_F(MorrowgateDlgTest, ShippedCatalogueAndExamplePackageDownloadWhole)
{
    WriteFile(dir.File("config.dat"), ReadFile(TW_SHIPPED_CATALOGUE));
    StartSim([](bootsim::BootSimKnobs& k) {
        k.label = bootsim::kShippedLabel;
        k.eraseMs = 20;
    });
    prompts.nextFile = TW_EXAMPLE_PACKAGE;
    QTest::mouseClick(dlg->m_browseButton, Qt::LeftButton);
    ASSERT_TRUE(prompts.messages.empty());
    QTreeWidget* list = dlg->m_recordList;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(Column(list, 0, 0), "DD2系列");
    EXPECT_EQ(Column(list, 0, 1), "ECAT型");
    EXPECT_EQ(Column(list, 0, 2), "主MCU");
    EXPECT_EQ(Column(list, 0, 3), "DSP-28377");
    EXPECT_EQ(Column(list, 1, 2), "FPGA");
    EXPECT_EQ(Column(list, 1, 3), "FPGA-CE10");
    dlg->m_portCombo->setCurrentIndex(dlg->m_portCombo->findData(7));
    QTest::mouseClick(dlg->m_startButton, Qt::LeftButton);
    WAIT_UNTIL(dlg->WorkerRunning() && dlg->m_startButton->isEnabled(), 60000);
    WAIT_UNTIL(sim->Stats().formats.size() == 4u, 10000);
    EXPECT_EQ(dlg->m_status->text().toStdString(), "下载成功");
    EXPECT_EQ(dlg->m_onlineDevice->text().toStdString(), "在线设备:\n产品系列:DD2系列\n产品型号:ECAT型\n");
    // Each line of the read-out fits inside the window on one line.
    for (const QString& line : dlg->m_onlineDevice->text().split('\n'))
        EXPECT_LE(dlg->m_onlineDevice->fontMetrics().horizontalAdvance(line), dlg->m_onlineDevice->width())
            << line.toStdString();
    EXPECT_LE(dlg->m_onlineDevice->geometry().right(), dlg->rect().right());
    const auto images = sim->Images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].data, dlg->m_records.At(0)->data);
    EXPECT_EQ(images[1].data, dlg->m_records.At(1)->data);
    EXPECT_EQ(images[0].fileName, "boot-sim-example.bin");
    if (const char* out = std::getenv("TW_BINARY_DIR")) {
        std::filesystem::create_directories(std::string(out) + "/artifacts");
        dlg->grab().save(QString::fromStdString(std::string(out) + "/artifacts/morrowgate_download.png"));
    }
}
