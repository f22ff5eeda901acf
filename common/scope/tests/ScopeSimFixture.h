// The engine against the simulated drive on a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CModbusStreamPort.h"
#include "CPortTable.h"
#include "CScopeUpload.h"
#include "DriveSim.h"
#include "LinkOperations.h"
#include "ScopeRegisters.h"
#include "ScopeSequence.h"
#include "ScopeSetup.h"
#include "ScopeTestSupport.h"
#include "SimDrivePort.h"

class ScopeSimFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UseBuildLanguage();
    static std::atomic<int> next{400};
    portNumber = next++;
    sequence = sim::InstallScopeSequence(drive, simOptions());
    context.m_pMaster = &master;
    ASSERT_TRUE(simPort.Open(drive, &master, 115200, portNumber));
    scope = MakeSerialScopeDrive(oper, &port);
    scope.connected = [this] { return connected.load(); };
  }
  void TearDown() override {
    simPort.Close(&oper);
  }
  virtual sim::ScopeSimOptions simOptions() {
    sim::ScopeSimOptions o;
    o.speed = 20;
    return o;
  }

  // Uploads what the drive holds (after an arm, or the capture already there).
  struct Upload {
    std::optional<CaptureResult> result;
    bool lost = false;
    int progressCalls = 0;
    int lastProgress = 0;
  };
  Upload RunUpload(const CaptureSetup& setup, int points = 4096, int timeoutMs = 60000) {
    Upload u;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    CScopeUpload up(scope, {[&](uint64_t, int running, int) {
                              std::lock_guard<std::mutex> g(m);
                              ++u.progressCalls;
                              u.lastProgress = running;
                            },
                            [&](const CaptureResult& r) {
                              std::lock_guard<std::mutex> g(m);
                              u.result = r;
                              done = true;
                              cv.notify_all();
                            },
                            [&](uint64_t) {
                              std::lock_guard<std::mutex> g(m);
                              u.lost = done = true;
                              cv.notify_all();
                            }});
    up.Start(setup, points);
    std::unique_lock<std::mutex> g(m);
    cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return done; });
    g.unlock();
    up.Stop();
    return u;
  }

  sim::DriveSim drive;
  SimDrivePort simPort;
  std::unique_ptr<sim::ScopeSequence> sequence;
  int portNumber = 0;
  CModbusRTU2 master;
  CSimpleLinkContext context;
  CModbusRTUOper oper{context};
  CModbusStreamPort port{oper};
  ScopeDrive scope;
  std::atomic<bool> connected{true};
};
