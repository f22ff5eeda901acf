#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <functional>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CScriptedPrompt.h"
#include "FaultSequence.h"
#include "MotionSequence.h"
#include "MotionTarget.h"
#include "MotionTestSupport.h"
#include "RequestLogQuery.h"
#include "SimDrivePort.h"

// The motion dialogs against the simulated drive on a pty, as the main
// program drives them: the request log shows what reached the drive.
class MotionDialogFixture : public ::testing::Test {
 protected:
  static QApplication* App() {
    static int argc = 1;
    static char name[] = "motion_dialogs_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
  }

  void SetUp() override {
    App();
    sim::InstallFaultSequence(m_sim.Registers());
    m_motion = sim::InstallMotionSequence(m_sim.Registers(), m_options);
    m_sim.Registers().Set16(0x0100, 200);  // a family without pole identification
    ASSERT_TRUE(m_port.Open(m_sim, &m_master, 57600, kPort));
    m_target.drive = &m_oper;
    m_target.connected = [this] { return m_connected; };
    m_target.wordOrder = [] { return 0; };
    m_sim.ClearRequestLog();
  }
  void TearDown() override {
    CDriveCommands::DrainReleased(5000);
    m_port.Close(&m_oper);
  }

  // (register, value) of every single-register write, in order; 32-bit
  // writes appear with their register and the combined value.
  std::vector<std::pair<uint16_t, uint32_t>> Writes() const { return requestlog::Writes(m_sim.RequestLog()); }
  motiontest::Writes WritesTo(std::initializer_list<uint16_t> regs) const { return motiontest::Only(Writes(), regs); }
  motiontest::Writes WritesAfterKeepAlives(std::pair<uint16_t, uint32_t> keepAlive) const {
    return motiontest::AfterKeepAlives(Writes(), keepAlive);
  }
  int CountWrites(uint16_t reg, uint32_t value) const { return motiontest::Count(Writes(), reg, value); }
  static bool WaitFor(const std::function<bool()>& cond, int ms = 4000) { return motiontest::WaitFor(cond, ms); }
  // The three ways a worker must stop the motion, each with its message.
  struct StopCase {
    const char* text;
    std::function<void()> inject;
  };
  std::vector<StopCase> StopCases() {
    return {{"设备故障", [this] { sim::RaiseFault(m_sim.Registers(), 0x00000E10); }},
            {"设备急停", [this] { sim::SetEmergencyStop(m_sim.Registers(), true); }},
            {"通信已断开", [this] { m_connected = false; }}};
  }
  // A ready drive, no emergency stop, the link up.
  void ClearStops() {
    m_sim.Registers().Set16(0x2028, 0x1000);
    m_sim.Registers().Set16(0x2002, 0);
    m_connected = true;
    m_prompt.shown.clear();
  }
  // The homing dialog's offset type, P1353, as the drive's register 0x1335
  // (value 1), with its two options.
  void UseOffsetTypeParameter() {
    m_sim.Registers().Set16(0x1335, 1);
    m_target.paramOptions = [](const std::string&) {
      return std::vector<std::pair<int, std::string>>{{0, "相对偏置"}, {1, "绝对偏置"}};
    };
    m_target.readParam = [this](const std::string& code, double& v) {
      uint32_t raw = 0;
      if (code != "P1353" || !m_oper.ReadRegister16(0x1335, raw, 10)) return false;
      v = raw;
      return true;
    };
    m_target.writeParam = [this](const std::string& code, double v) {
      return code == "P1353" && m_oper.WriteRegister16(0x1335, static_cast<uint32_t>(v), 10) != 0;
    };
  }
  bool WasShown(const char* text) const {
    for (const auto& s : m_prompt.shown)
      if (s.text == QString::fromUtf8(text)) return true;
    return false;
  }
  QString LastText() const { return m_prompt.shown.empty() ? QString() : m_prompt.shown.back().text; }
  static void Click(QWidget* w) { motiontest::Click(w); }
  static void Settle(QWidget* w) { motiontest::Settle(w); }
  static void Close(QWidget* w) { motiontest::Close(w); }
  static void SetEdit(QWidget* w, const QString& text) { static_cast<QLineEdit*>(w)->setText(text); }
  static void SavePicture(QWidget* w, const char* name) {
    QDir().mkpath(TW_ARTIFACT_DIR);
    EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
  }

  static constexpr int kPort = 393;
  sim::MotionOptions m_options = LoadTolerant();
  // A watchdog that a busy test machine does not trip (its own test sets it short).
  static sim::MotionOptions LoadTolerant() {
    sim::MotionOptions o;
    o.watchdogMs = 3000;
    return o;
  }
  sim::DriveSim m_sim;
  SimDrivePort m_port;
  std::shared_ptr<sim::MotionSequence> m_motion;
  CModbusRTU2 m_master;
  CSimpleLinkContext m_link{&m_master};
  CModbusRTUOper m_oper{m_link};
  MotionTarget m_target;
  bool m_connected = true;
  CScriptedPrompt m_prompt;
};
