// The program under test against the simulated drive on a pty: a fresh data
// folder and instance name per test, and the start with the add-device
// dialog confirmed as it opens.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QRadioButton>
#include <unistd.h>

#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "CDeviceAddDlg.h"
#include "CFunctionDiagramView.h"
#include "CMainFrame.h"
#include "CModbusRTU2.h"
#include "CPortTable.h"
#include "CSysParam.h"
#include "LinkOperations.h"
#include "CTessalineApp.h"
#include "DriveSim.h"
#if __has_include("SimRegisterLoader.h")
#include "FaultSequence.h"
#include "MonitorSequence.h"
#include "SimRegisterLoader.h"
#define TW_APP_TEST_SHIPPED_REGISTERS 1
#endif

class AppDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    static int run = 0;
    const std::string name = "tw-app-test-" + std::to_string(getpid()) + "-" + std::to_string(++run);
    setenv("TW_INSTANCE_NAME", name.c_str(), 1);
    folder = std::make_unique<TempDataFolder>();
  }
  void TearDown() override {
    app.reset();
    drive.Stop();
    CPortTable::ClearAliases();
    folder.reset();
  }

  // Starts the program with the drive on COM `port`, and waits for the first
  // firmware text in the status bar.
  void StartConnected(int port) {
    folder->SetConfig("SerialPort", "Device" + std::to_string(port), drive.Start());
    folder->SetConfig("SerialPort", "ComNum", std::to_string(port));
    app = std::make_unique<CTessalineApp>();
    AnswerNextModal<CDeviceAddDlg>([](CDeviceAddDlg& d) { d.OnConfirm(); });
    ASSERT_TRUE(app->InitInstance());
    frame = app->MainFrame();
    ASSERT_TRUE(WaitFor([&] {
      const QString t = frame->PaneText(0);
      return t.startsWith("MCU: ") && t != "MCU: --";
    }, 6000));
  }

  // The program's port on COM `port` reopened at baud (the program opens it
  // at 57,600), no request going out meanwhile.
  void UseBaud(int port, int baud) {
    CSysParam& settings = app->Settings();
    std::lock_guard<CDriveAccessLock> hold(settings.GetOper().Lock());
    ClosePort(&settings.GetOper());
    ASSERT_EQ(1, OpenComPort(port, settings.GetMaster(), baud, 0, 2));
    ASSERT_EQ(baud, drive.CurrentLineSettings().baud);
  }

  // The card of the function view's item named text, opened as a click on
  // the item opens it; null when there is no such item or card.
  QWidget* OpenFunctionCard(const QString& text) {
    CFunctionDiagramView* view = frame->FunctionView();
    QTreeWidgetItem* item = view ? view->FindItem(text) : nullptr;
    if (!item) return nullptr;
    view->OnTreeClick(item);
    return view->CardOf(item);
  }

  // Starts the program with a rotary pulse-type drive (model 8, firmware
  // 810.5) on COM port, its registers from that model's database.
#ifdef TW_APP_TEST_SHIPPED_REGISTERS
  void StartPulseDrive(int port) {
    std::string error;
    ASSERT_GT(LoadSimRegistersFromDatabase(folder->Data("Devices/PULSE_810.5.mdb"), drive.Registers(), &error), 80)
        << error;
    sim::InstallFaultSequence(drive.Registers());
    sim::InstallMonitorSequence(drive.Registers());
    drive.Registers().Set16(0x0200, 8105);
    drive.Registers().Set16(0x0100, 20000);
    folder->SetConfig("SerialPort", "Device" + std::to_string(port), drive.Start());
    folder->SetConfig("SerialPort", "ComNum", std::to_string(port));
    app = std::make_unique<CTessalineApp>();
    AnswerNextModal<CDeviceAddDlg>([](CDeviceAddDlg& d) {
      d.SeriesList()->setCurrentIndex(1);
      d.OnSeriesChanged();
      d.ModelList()->setCurrentIndex(d.ModelList()->findData(7));
      d.DdrRadio()->setChecked(true);
      d.OnModelChanged();
      d.VersionList()->setCurrentIndex(d.VersionList()->findText("PULSE_810.5"));
      d.OnConfirm();
    });
    ASSERT_TRUE(app->InitInstance());
    frame = app->MainFrame();
    ASSERT_TRUE(WaitFor([&] { return frame->PaneText(0).startsWith("MCU: ") && frame->PaneText(0) != "MCU: --"; }, 6000));
  }
#endif

#ifdef TW_APP_TEST_SHIPPED_REGISTERS
  // The drive answers every parameter of the database the program loads and
  // plays its fault and monitor sequences.
  void LoadShippedRegisters() {
    std::string error;
    ASSERT_GT(LoadSimRegistersFromDatabase(folder->Data("Devices/ECAT_210.5.mdb"), drive.Registers(), &error), 80)
        << error;
    sim::InstallFaultSequence(drive.Registers());
    sim::InstallMonitorSequence(drive.Registers());
  }
#endif

  std::unique_ptr<TempDataFolder> folder;
  sim::DriveSim drive;
  std::unique_ptr<CTessalineApp> app;
  CMainFrame* frame = nullptr;
};
