// The tuning sequences against the simulated drive on a pty, through a real
// master and drive-access object.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "MotionSequence.h"
#include "RequestLogQuery.h"
#include "SessionPoller.h"
#include "SimDrivePort.h"
#include "TuneDrive.h"
#include "TuningSequence.h"

class TuningSim : public ::testing::Test {
 protected:
  virtual sim::TuningOptions Options() {
    sim::TuningOptions o;
    o.stageMs = 150;
    return o;
  }
  void SetUp() override {
    static std::atomic<int> next{500};
    port = next++;
    motion = sim::InstallMotionSequence(drive.Registers());
    sequence = sim::InstallTuningSequence(drive, Options());
    context.m_pMaster = &master;
    ASSERT_TRUE(simPort.Open(drive, &master, 115200, port));
    // The programs' link check on connecting: the drive has answered the
    // device query, so the link knows the port is no plain Modbus slave.
    int count = 0;
    uint8_t info[256];
    ASSERT_EQ(ReadDeviceBlock(count, &master, 1, info), 1);
    target = tuning::MakeSerialTuneDrive(&oper, nullptr);
    target.connected = [this] { return connected.load(); };
    target.polledState = [this] { return polledState.load(); };
    target.jogActive = [this] { return jogActive.load() != 0; };
    target.setJogActive = [this](bool on) { jogActive = on ? 1 : 0; };
    prompts.message = [this](const std::string& t) {
      std::lock_guard<std::mutex> g(lock);
      messages.push_back(t);
    };
    prompts.ask = [this](const std::string& t) {
      std::lock_guard<std::mutex> g(lock);
      messages.push_back(t);
      return answer;
    };
    post = [this](int msg, int64_t w, int64_t l) {
      std::lock_guard<std::mutex> g(lock);
      posts.emplace_back(msg, w, l);
    };
  }
  void TearDown() override {
    simPort.Close(&oper);
  }
  // The polls of a session run on the fixture's poller; the end of one
  // without an end function of its own is posted as (stoppedMsg, code).
  template <class S>
  S& Polled(S& session, int stoppedMsg = 0) {
    if (stoppedMsg) polls.onEnd = [this, stoppedMsg](int code) { post(stoppedMsg, code, 0); };
    session.UsePoller(polls.Poller());
    return session;
  }

  // Hands the posted reports to handle on this thread until done says so.
  template <class Handle, class Done>
  bool Pump(Handle handle, Done done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      std::deque<std::tuple<int, int64_t, int64_t>> batch;
      {
        std::lock_guard<std::mutex> g(lock);
        batch.swap(posts);
      }
      for (auto& [m, w, l] : batch) handle(m, w, l);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Values written to reg, in order, since the log was cleared.
  std::vector<uint32_t> Writes(uint16_t reg) const { return requestlog::WritesTo(drive.RequestLog(), reg); }
  // Written registers in order (one entry per write request).
  std::vector<uint16_t> WrittenRegisters() const { return requestlog::WrittenRegisters(drive.RequestLog()); }
  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> g(lock);
    return messages;
  }

  sim::DriveSim drive;
  SimDrivePort simPort;
  std::shared_ptr<sim::MotionSequence> motion;
  std::unique_ptr<sim::TuningSequence> sequence;
  int port = 0;
  CModbusRTU2 master;
  CSimpleLinkContext context;
  CModbusRTUOper oper{context};
  TuneDrive target;
  TunePrompts prompts;
  TunePost post;
  std::atomic<bool> connected{true};
  std::atomic<int> polledState{1};
  std::atomic<int> jogActive{0};
  bool answer = true;
  std::mutex lock;
  std::vector<std::string> messages;
  std::deque<std::tuple<int, int64_t, int64_t>> posts;
  // Declared last: gone first, with its polls, before what they use.
  SessionPoller polls;
};
