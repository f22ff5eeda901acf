#pragma once
// What the FRF window tests share (the program's QApplication is made by
// FrfWindowTest.cpp): a bounded wait, the scripted message boxes and file
// choosers, the simulated drive of a window and the window opened on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "CDriveCommands.h"
#include "CMechanicalBodeChart.h"
#include "CScriptedFileChooser.h"
#include "CScriptedPrompt.h"
#include "DriveWindowWaits.h"
#include "FrfSimDrive.h"

// The shared bounded wait, with this file's default bound.
inline bool WaitFor(const std::function<bool()>& pred, int ms = 10000) { return windowwaits::Until(pred, ms); }

// The window's message boxes and file choosers, scripted while they live:
// the texts and captions shown, every open request answered with openPath
// and every save request with savePath.
class ScriptedServices : public CScriptedPrompt, public CScriptedFileChooser {
 public:
  int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override {
    threads.push_back(QThread::currentThread());
    texts.push_back(text);
    captions.push_back(caption);
    return CScriptedPrompt::Show(owner, text, caption, buttons, icon);
  }
  QString Open(QWidget*, const QString&, const QString&, const QString&) override { return openPath; }
  QString Save(QWidget*, const QString&, const QString&, const QString&, const QString& suffix,
               const QString&) override {
    suffixes.push_back(suffix);
    return savePath;
  }
  std::vector<QString> texts, captions, suffixes;
  std::vector<QThread*> threads;  // where each box was shown
  QString openPath, savePath;
};

// The simulated drive of a window: a closed window's stop and close writes
// still run on its queue; they end before the port and the drive access
// they use go.
class WindowSimDrive : public FrfSimDrive {
 public:
  using FrfSimDrive::FrfSimDrive;
  ~WindowSimDrive() override { CDriveCommands::DrainReleased(5000); }
};

class FrfWindowTest : public ::testing::Test {
 protected:

  // A window on the simulated drive, opened as the wrapper opens it.
  std::unique_ptr<CMechanicalBodeChart> Open(CInterfaceModbusRtu* drive) {
    auto dlg = std::make_unique<CMechanicalBodeChart>();
    dlg->SetModbusRtu(drive);
    dlg->OnInitDialog();
    EXPECT_TRUE(WaitFor([&] { return !dlg->IsDriveTaskRunning(); }));
    QApplication::processEvents();
    return dlg;
  }
  // Runs a test from its button and waits for its start checks, its end and
  // its stop writes; -2 when a start check refused it.
  int RunTest(CMechanicalBodeChart& dlg, int button) {
    QSignalSpy ended(&dlg, &CMechanicalBodeChart::testEnded);
    dlg.Button(button)->click();
    if (!WaitFor([&] { return !dlg.IsStarting(); })) return -1;
    if (!dlg.IsRunning()) return -2;
    if (!WaitFor([&] { return ended.count() > 0 && !dlg.IsDriveTaskRunning(); }, 60000)) return -1;
    return ended[0][0].toInt();
  }
  // A mechanical curve with a peak at `resonance` Hz (none when 0).
  static frf::FrfCurve Curve(double resonance, int count = 2048) {
    frf::FrfCurve c;
    for (int i = 0; i < count; ++i) {
      const double f = (i + 1) * 8000.0 / 4096;
      c.frequency[static_cast<size_t>(i)] = f;
      c.gain[static_cast<size_t>(i)] =
          -20 * std::log10(f) + (resonance > 0 ? 20 * std::exp(-std::pow((f - resonance) / 30, 2)) : 0);
      c.phase[static_cast<size_t>(i)] = -90 - f / 40;
    }
    c.count = count;
    return c;
  }
  // Shows a curve as the end of a test does: it becomes the displayed curve.
  void Show(CMechanicalBodeChart& dlg, const frf::FrfCurve& c) {
    auto& shown = const_cast<frf::FrfCurve&>(dlg.Displayed());
    shown = c;
    dlg.ShowAnalyseWave(shown.gain.data(), shown.phase.data(), shown.frequency.data(), shown.count);
  }

  ScriptedServices services;
  std::vector<QString>& shown = services.texts;
  std::vector<QString>& captions = services.captions;
  std::deque<int>& answers = services.CScriptedPrompt::answers;
  QString& openPath = services.openPath;
  QString& savePath = services.savePath;
};

