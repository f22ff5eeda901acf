#pragma once
// The gantry wizard against the simulated master with its slave: the
// program's windows on the offscreen platform, message boxes answered by a
// script, pictures saved to the build's artifacts.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <memory>

#include "CModbusRTU2.h"
#include "CScriptedPrompt.h"
#include "CGantryPage.h"
#include "CGantrySettingWizardChildDlg.h"
#include "GantryContext.h"
#include "GantryLink.h"
#include "GantryDriveFixture.h"
#include "IdentifySequence.h"
#include "LinkOperations.h"
#include "MotionTestSupport.h"
#include "ParamOperations.h"
#include "TapTable.h"

class GantryWizardFixture : public GantryDriveFixture {
 protected:
  static QApplication* App() {
    static int argc = 1;
    static char name[] = "gantry_wizard_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
  }
  void SetUp() override {
    App();
    m_database = "PULSE_710.5.mdb";
    m_modelCode = 7;
    m_options.slaveIdentify.runMs = 300;
    GantryDriveFixture::SetUp();
    m_masterIdentify = std::make_unique<sim::IdentifySequence>(Master(), sim::IdentifyOptions{}, nullptr);
    m_context.master = m_sys->GetDriveAccess();
    m_context.catalogue = m_sys.get();
    m_context.connected = [this] { return m_connected; };
    m_context.wordOrder = [this] { return m_sys->GetWordOrder(); };
    m_context.unlockValue = kProtectedAccessUnlockValue;
    m_context.masterMotion.drive = m_sys->GetDriveAccess();
    m_context.masterMotion.connected = [this] { return m_connected; };
    m_context.masterMotion.wordOrder = [this] { return m_sys->GetWordOrder(); };
    CInterfaceModbusRtu* drive = m_sys->GetDriveAccess();
    m_context.masterMotion.readParam = [drive](const std::string& code, double& v) {
      return ReadParamValue(code, drive, v, 10) != 0;
    };
    m_context.masterMotion.writeParam = [drive](const std::string& code, double v) {
      return WriteParamValue(code, drive, v) != 0;
    };
    m_context.masterMotion.paramOptions = [this](const std::string& code) {
      std::vector<std::pair<int, std::string>> out;
      CDBPARAMETER p;
      if (m_sys->FindParameter(code, p))
        for (const CSelectVal& o : p.Options) out.push_back({o.value, o.text});
      return out;
    };
    m_context.gantryIniPath = m_data.data + "Gantry.ini";
    m_sim.ClearRequestLog();
  }
  void TearDown() override {
    CDriveCommands::DrainReleased(5000);  // close writes of windows gone
    m_masterIdentify.reset();
    GantryDriveFixture::TearDown();
  }

  // The program's port reopened at the line's baud rate, the drive pacing
  // its replies.
  void UseLine(const taptable::Line& line) {
    {
      std::lock_guard<CDriveAccessLock> lock(m_sys->GetOper().Lock());
      ClosePort(&m_sys->GetOper());
      ASSERT_EQ(1, OpenComPort(m_sys->ComNum, m_sys->GetMaster(), line.baud, 0, 2));
    }
    taptable::PaceLike(m_sim, line);
  }

  // The wizard shown with its step `step` clicked.
  std::unique_ptr<CGantrySettingWizardChildDlg> OpenWizard(int step) {
    auto w = std::make_unique<CGantrySettingWizardChildDlg>(m_context);
    w->resize(1240, 820);
    w->show();
    QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(step).center());
    return w;
  }
  // A link of the program's drive access, as the windows outside the wizard get it.
  std::shared_ptr<GantryLink> SharedLink() {
    return std::make_shared<GantryLink>(m_sys->GetDriveAccess(), m_sys.get(), [this] { return m_connected; },
                                        [this] { return m_sys->GetWordOrder(); });
  }

  static bool WaitFor(const std::function<bool()>& cond, int ms = 5000) { return motiontest::WaitFor(cond, ms); }
  // A user's click on a button, check box or radio button (wherever on it
  // the label ends).
  static void Click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->click();
    else QTest::mouseClick(w, Qt::LeftButton);
    Settle(w);
  }
  // The drive commands of the window or wizard page of w done, their
  // completions in.
  static void Settle(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
      if (auto* page = qobject_cast<CGantryPage*>(p)) {
        WaitFor([page] { return page->DriveIdle(); });
        break;
      }
    motiontest::Settle(w);
  }
  static void SavePicture(QWidget* w, const char* name) {
    QDir().mkpath(TW_ARTIFACT_DIR);
    EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
  }
  QString LastText() const { return m_prompt.shown.empty() ? QString() : m_prompt.shown.back().text; }
  bool WasShown(const char* text) const {
    for (const auto& s : m_prompt.shown)
      if (s.text == QString::fromUtf8(text)) return true;
    return false;
  }
  int CountSlaveWrites(uint16_t reg, uint32_t value) const {
    int n = 0;
    for (const auto& w : SlaveWrites()) n += w.first == reg && w.second == value;
    return n;
  }
  int CountMasterWrites(uint16_t reg, uint32_t value) const {
    int n = 0;
    for (const auto& w : MasterWrites()) n += w.first == reg && w.second == value;
    return n;
  }

  GantryContext m_context;
  CScriptedPrompt m_prompt;
  std::unique_ptr<sim::IdentifySequence> m_masterIdentify;
};
