#pragma once
// The EtherCAT program against three simulated slaves on a veth pair (the
// shipped databases, slaves 1 and 3 of model 210.5, slave 2 of 310.5), with
// its data folder in a temporary folder, scripted message boxes and file
// choosers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <fstream>
#include <functional>
#include <memory>

#include "DriveWindowWaits.h"
#include "CEcatMainFrame.h"
#include "CEtherCATDeviceScanDlg.h"
#include "CParaFrame.h"
#include "CParaModel.h"
#include "CParaView.h"
#include "CScriptedPrompt.h"
#include "EcatSegmentFixture.h"
#include "EcatSysParam.h"
#include "LanguageTexts.h"
#include "ModalHelpers.h"
#include "ParamWindowServices.h"
#include "QuillfenCommands.h"
#include "common/ini/DataFolder.h"
#include "common/ini/GbkText.h"

namespace qftest {

using twtest::WaitFor;
using twtest::WhenShown;

using ectest::ShippedDevices;

class QuillfenTest : public ectest::SegmentFixture {
 protected:
  void SetUp() override {
    for (const char* f : {"ECAT_210.5.mdb", "ECAT_310.5.mdb", "../Default.ini"})
      if (!std::ifstream(ShippedDevices() + f)) GTEST_SKIP() << "the shipped data folder is not built";
    data = ectest::MakeTempDir() + "/";
    ectest::RunCommand("mkdir -p " + data + "Devices && cp " + ShippedDevices() + "ECAT_210.5.mdb " +
                       ShippedDevices() + "ECAT_310.5.mdb " + data + "Devices/");
    tw::SetDataFolder(data);
    // The shipped language file: the windows show their own texts.
    SetLanguageFilePath(ShippedDevices() + "../Default.ini");
    StartSegment(3);
    if (IsSkipped()) return;
    for (int i = 1; i <= 3; ++i) {
      ecsim::SimSlave& s = seg.Slave(i);
      ASSERT_GT(s.LoadParameterDatabase(data + "Devices/" + (i == 2 ? "ECAT_310.5.mdb" : "ECAT_210.5.mdb")), 50);
      s.SetVersion(i == 2 ? 3107 : 2105);
      s.SetRegister(0x2002, 0);
      s.SetRegister(0x303F, 0, 32);
    }
    ParamWindowServices::Reset();
    ParamWindowServices& services = ParamWindowServices::Instance();
    services.factoryPassword = [this](QWidget*) { return factoryOk; };
    services.openFile = [this](QWidget*, const QString&, const QString&, const QString&) { return openPath; };
    services.saveFile = [this](QWidget*, const QString&, const QString& name, const QString&, const QString&) {
      offeredName = name;
      return savePath;
    };
    sys = std::make_unique<ecat::CSysParam>();
    sys->LoadSettings();
    sys->m_strDatabaseName = "ECAT_210.5.mdb";
    frame = std::make_unique<ecat::CMainFrame>(*sys, [this] { return std::vector<std::string>{net.master}; });
    frame->m_runScanDialog = [](ecat::CEtherCATDeviceScanDlg& dialog) {
      dialog.OnScan();
      EXPECT_TRUE(windowwaits::Until([&dialog] { return dialog.DriveIdle(); }));
      return static_cast<int>(QDialog::Accepted);
    };
    frame->resize(1600, 1000);
    frame->show();
  }
  void TearDown() override {
    frame.reset();
    sys.reset();
    ParamWindowServices::Reset();
    SetLanguageFilePath("");
    tw::SetDataFolder("");
    SegmentFixture::TearDown();
    if (!data.empty()) ectest::RunCommand("rm -rf " + data);
  }

  // Scans and waits for the first status update on slave 1.
  void StartUp() {
    frame->RebuildProject();
    ASSERT_TRUE(WaitFor([&] { return frame->StatusBar()->PaneText(0) == QString::fromUtf8("在线"); }));
  }
  // Selects a slave and waits until it is set up (its motor kind is read
  // on the frame's queue).
  void Select(int index) {
    frame->SelectSlave(index);
    EXPECT_TRUE(WaitFor([&] { return !frame->CommandQueued(qcmd::kSlaveSelector); }, 10000));
  }
  // A scan accepted: waits until the new master is in service and the
  // first slave set up.
  void Rescan() {
    frame->RebuildProject();
    EXPECT_TRUE(WaitFor([&] {
      return !frame->CommandQueued(qcmd::kNewDevice) && !frame->CommandQueued(qcmd::kSlaveSelector);
    }, 10000));
  }
  CParaView* View() { return frame->ParameterFrame() ? frame->ParameterFrame()->View() : nullptr; }
  int Row(const std::string& code) {
    auto codes = View()->Display().Codes();
    for (size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == code) return static_cast<int>(i);
    return -1;
  }
  QString Cell(const std::string& code, int column) { return View()->Model()->index(Row(code), column).data().toString(); }
  ecat::CProjectVariable* Variable(const std::string& code) {
    return ecat::FindProjectVariable(code, sys->GetSelectedModule().get());
  }

  std::string data;
  CScriptedPrompt prompt;
  std::unique_ptr<ecat::CSysParam> sys;
  std::unique_ptr<ecat::CMainFrame> frame;
  bool factoryOk = false;
  QString openPath, savePath, offeredName;
};

// The same on a desk of the size the test runs with (the offscreen screen
// set from the test's environment); smaller desks skip.
class QuillfenDeskTest : public QuillfenTest {
 protected:
  void SetUp() override {
    const QSize desk = QGuiApplication::primaryScreen()->size();
    if (desk.width() < 1280 || desk.height() < 800)
      GTEST_SKIP() << "runs on the desk sizes its configurations give (1280x800 and up)";
    QuillfenTest::SetUp();
  }
};

}  // namespace qftest
