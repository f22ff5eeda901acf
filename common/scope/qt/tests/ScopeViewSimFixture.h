// The oscilloscope view's fixture against the simulated drive on a pty: a
// catalogue of known signals, DI/DO rows with function texts, a program
// folder with its scope settings, and a triggered capture.
#pragma once

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/ScopeSimFixture.h"
#include "CNewScopeView.h"
#include "COSCSettingChildDialog.h"
#include "ScopeQtTestSupport.h"
#include "ScopeTestPrompt.h"
#include "TempDir.h"

inline QApplication& App() { return ScopeTestApp(); }
inline std::string Artifacts() { return ScopeArtifacts(); }

inline COscChanel Row(int code, const std::string& name, int precision = 0) {
  COscChanel r;
  r.ChanelAddress = code;
  r.ChanelName = name;
  r.Sign = 1;
  r.Precision = precision;
  r.Min = -1000000;
  r.Max = 1000000;
  return r;
}

inline IOConfigParam Def(const std::string& pin, const std::string& func, int force) {
  IOConfigParam d;
  d.Pin = pin;
  d.FuncName = func;
  d.ForceIndex = force;
  return d;
}

template <typename F>
bool WaitUntil(F done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(5);
  }
  return true;
}

inline std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

class ViewSimTest : public ScopeSimFixture {
 protected:
  void SetUp() override {
    App();
    ScopeSimFixture::SetUp();
    QDir().mkpath(QString::fromStdString(folder.Path() + "/config"));
    context.drive = scope;
    context.catalogue = {Row(1, "DI"), Row(2, "DO"), Row(130, "Step 130"), Row(131, "Move 131"),
                         Row(133, "Ramp 133"), Row(186, "Step 186"), Row(132, "Sine 132"), Row(130, "Duplicate")};
    context.diDefs = {Def("DI1", "P03-02", 0), Def("DI2", "P03-04", 1), Def("DI3", "P03-06", 2)};
    context.doDefs = {Def("DO1", "P04-00", 0), Def("DO2", "P04-02", 1)};
    context.diFunctionText = [](const IOConfigParam& d) { return "F" + d.Pin; };
    context.doFunction = [](const IOConfigParam& d, int& value, std::string& text) {
      value = d.Pin == "DO2" ? 11 : 5;
      text = "F" + d.Pin;
      return true;
    };
    context.programFolder = folder.Path() + "/";
    std::ofstream(folder.Path() + "/config/scope.ini")
        << "[NewScopeFilePath]\npath=" << folder.Path() << "/waves\n[NewScopePoints]\ncount=4096\n";
    QDir().mkpath(QString::fromStdString(folder.Path() + "/waves"));
  }
  void TearDown() override {
    view.reset();
    prompt.reset();
    ScopeSimFixture::TearDown();
  }
  sim::ScopeSimOptions simOptions() override {
    sim::ScopeSimOptions o;
    o.speed = 0;  // a capture completes at once
    return o;
  }
  void MakeView() {
    if (!prompt) prompt = std::make_unique<ScopeTestPrompt>(messages);
    view = std::make_unique<CNewScopeView>(context);
    view->resize(1230, 950);
    view->show();
    QTest::qWait(20);
  }
  // A triggered capture on channel 1 (step at sample 300) rising through 2500.
  void Capture() {
    COSCSettingChildDialog* card = view->Card();
    card->SetContinuous(false);
    card->SetInterval(1);
    card->SelectChannelByCode(4, 132);  // a sine; the template's step would cover channel 1
    card->SourceList(0)->setCurrentIndex(card->SourceList(0)->findData(1));
    card->LevelEdit(0)->setText("2500");
    card->PercentEdit()->setText("30");
    ASSERT_TRUE(StartSampling(1)) << messages.join("|").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return view->m_state == 0; }, 10000));
  }
  // Starts sampling and waits until the start's reads and writes are done:
  // true when the view went into the state asked for (a capture may be over
  // by then).
  bool StartSampling(int state) {
    std::vector<int> states;  // the view's state at each change
    const auto seen = QObject::connect(view.get(), &CNewScopeView::StateChanged, [&] { states.push_back(view->m_state); });
    view->OnStartSampling();
    WaitUntil([&] { return !view->IsStarting(); }, 10000);
    QObject::disconnect(seen);
    return view->m_state == state || std::find(states.begin(), states.end(), state) != states.end();
  }
  // Stops and waits for the stop's completion.
  bool StopSampling() {
    view->OnStopSampling();
    return WaitUntil([&] { return !view->IsStopping() && view->m_state == 0; }, 10000);
  }

  TempDir folder;
  ScopeWindowContext context;
  QStringList messages;
  std::unique_ptr<ScopeTestPrompt> prompt;
  std::unique_ptr<CNewScopeView> view;
};
