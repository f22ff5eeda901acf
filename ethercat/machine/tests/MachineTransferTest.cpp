// The transfer engine and the whole-machine operations on three simulated
// slaves of two models over veth.
#include <gtest/gtest.h>

#include <cstdio>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>

#include "MachineCompare.h"
#include "MachineOperations.h"
#include "MachineSegmentFixture.h"
#include "SlaveParamCopy.h"
#include "TempDir.h"

using namespace ecat;

namespace {

using mtest::MachineSegmentTest;

std::vector<CProjectVariable*> Variables(CProjectModule& m, std::initializer_list<const char*> codes) {
  std::vector<CProjectVariable*> out;
  for (const char* c : codes) out.push_back(FindProjectVariable(c, &m));
  return out;
}

// What the worker reported, in order.
struct Recorder {
  std::mutex lock;
  std::vector<std::string> events;
  CParamTransferEngine::Observer Observer(std::function<void(int)> onProgress = {}) {
    return {[this](int station, int reading) {
              std::lock_guard<std::mutex> g(lock);
              events.push_back("slave " + std::to_string(station) + (reading ? " up" : " down"));
            },
            [this, onProgress](int percent) {
              {
                std::lock_guard<std::mutex> g(lock);
                events.push_back(std::to_string(percent));
              }
              if (onProgress) onProgress(percent);
            },
            [this] {
              std::lock_guard<std::mutex> g(lock);
              events.push_back("end");
            }};
  }
};

}  // namespace

// Each slave's values come through its own entry: slave 2 scales P0013 with
// two decimals, the selected slave 1 with one.
TEST_F(MachineSegmentTest, EngineReadsEachSlaveThroughItsOwnEntry) {
  SetRegister(1, "P0013", 1500);
  SetRegister(2, "P0013", 239);
  SetRegister(3, "P0105", 123456);
  CParamTransferEngine engine(sys);
  auto& m1 = *Module(1);
  auto& m3 = *Module(3);
  ASSERT_EQ(engine.AddSlaveJob(1, Variables(m1, {"P0013", "P0015", "P0013", "P0017", "P0018"})), 1);
  ASSERT_EQ(engine.AddSlaveJob(2, {}), 1);
  ASSERT_EQ(engine.AddSlaveJob(3, Variables(m3, {"P0105", "P0013"})), 1);
  EXPECT_EQ(engine.AddSlaveJob(-1, Variables(m1, {"P0013"})), 0);
  ASSERT_EQ(engine.AddSlaveJob(2, Variables(*Module(2), {"P0013"})), 1);
  CProjectVariable* v = Variable(1, "P0013");
  v->SetValueText("kept");
  v->m_nFirstMark = 1;
  Recorder rec;
  const int before = seg.Slave(1).sdoRequests;
  engine.Run(CParamTransferEngine::kRead, rec.Observer());
  EXPECT_TRUE(engine.IsComplete());
  EXPECT_EQ(rec.events, (std::vector<std::string>{"slave 1 up", "0", "25", "50", "75", "slave 2 up", "slave 3 up", "0",
                                                  "50", "slave 2 up", "0", "end"}));
  EXPECT_EQ(seg.Slave(1).sdoRequests - before, 4);  // P0013 once
  EXPECT_EQ(Variable(1, "P0013")->m_llValueToWrite, 1500);
  EXPECT_EQ(Variable(2, "P0013")->m_llValueToWrite, 239);
  EXPECT_EQ(Variable(3, "P0105")->m_llValueToWrite, 123456);
  // Reading touches the value to write only.
  EXPECT_EQ(v->GetValueText(), "kept");
  EXPECT_EQ(v->m_nFirstMark, 1);
  EXPECT_EQ(v->m_nCheckMark, 0);

  // Writing back: slave 2 gets its own scaling of 2.40 N·m.
  Variable(2, "P0013")->m_llValueToWrite = 240;
  engine.ClearJobs();
  engine.AddSlaveJob(2, Variables(*Module(2), {"P0013"}));
  engine.Run(CParamTransferEngine::kWrite);
  EXPECT_TRUE(engine.IsComplete());
  EXPECT_EQ(Register(2, "P0013"), 240);
}

// A slave that takes its requests and never answers gives a "Fail" row for
// each of its parameters; the others are transferred.
TEST_F(MachineSegmentTest, SilentSlaveGivesFailRows) {
  seg.Slave(2).silentMailbox = -1;
  SetRegister(3, "P0105", 99);
  CParamTransferEngine engine(sys);
  engine.AddSlaveJob(1, Variables(*Module(1), {"P0017"}));
  engine.AddSlaveJob(2, Variables(*Module(2), {"P0105", "P1303"}));
  engine.AddSlaveJob(3, Variables(*Module(3), {"P0105"}));
  engine.Run(CParamTransferEngine::kRead);
  ASSERT_EQ(engine.GetFailures().size(), 2u);
  for (const CRWDataItem* f : engine.GetFailures()) {
    EXPECT_EQ(f->m_nStation, 2);
    EXPECT_EQ(f->m_strResult, "Fail");
  }
  EXPECT_EQ(engine.GetFailures()[0]->m_strCode, "P0105");
  EXPECT_EQ(engine.GetFailures()[0]->m_nAddress, 0x0105);
  EXPECT_EQ(engine.GetFailures()[1]->m_strName, Variable(2, "P1303")->m_pGlobalVariable->GetName());
  EXPECT_FALSE(engine.WasNetworkLost());
  EXPECT_FALSE(engine.IsComplete());
  EXPECT_EQ(Variable(3, "P0105")->m_llValueToWrite, 99);
  // The next run starts with no records of the last one; the jobs stay.
  seg.Slave(2).silentMailbox = 0;
  engine.Run(CParamTransferEngine::kRead);
  EXPECT_TRUE(engine.GetFailures().empty());
  EXPECT_EQ(engine.GetJobs().size(), 3u);
}

// The unlock before a slave's list and the software resets after the run
// are the worker's: a slave unlocked first is unlocked before its first
// variable; the resets follow a complete run, follow an incomplete one only
// when asked to, and never a stopped one.
TEST_F(MachineSegmentTest, UnlockAndRestartsAreWrittenByTheRun) {
  struct Case {
    const char* what;
    bool onlyWhenComplete;
    bool failSlave2;  // a variable of slave 2 fails
    bool stop;        // the run is stopped before it starts its lists
    bool restarted;
    bool hang3 = false;  // slave 3's application hangs: its unlock times out
  };
  const Case cases[] = {
      {"complete", true, false, false, true},
      {"incomplete, only when complete", true, true, false, false},
      {"incomplete, always", false, true, false, true},
      {"stopped", false, false, true, false},
      {"slave 3 hung", true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> order;
    std::mutex orderLock;
    std::vector<int> hooks;
    for (int st = 1; st <= 3; ++st) {
      sim::RegisterMap& r = seg.Slave(st).Registers();
      r.Set16(0x0500, 0);
      r.Set16(0x2004, 0);
      for (uint16_t reg : {uint16_t{0x0500}, uint16_t{0x0105}})
        hooks.push_back(r.OnWrite(reg, [&, st, reg](sim::RegisterMap&, sim::RegisterAccess&) {
          std::lock_guard<std::mutex> g(orderLock);
          order.push_back(std::to_string(st) + (reg == 0x0500 ? " unlock" : " value"));
          return uint8_t{0};
        }));
    }
    if (c.failSlave2) seg.Slave(2).silentMailbox = -1;
    if (c.hang3) seg.Slave(3).hung = true;
    CParamTransferEngine engine(sys);
    engine.AddSlaveJob(1, Variables(*Module(1), {"P0105"}), true);
    engine.AddSlaveJob(2, Variables(*Module(2), {"P0105"}), false);
    engine.AddSlaveJob(3, Variables(*Module(3), {"P0105"}), true);
    engine.SetRestartAfter({1, 3}, c.onlyWhenComplete);
    CParamTransferEngine::Observer observer;
    if (c.stop) observer.slave = [&engine](int, int) { engine.Stop(); };
    const auto t0 = std::chrono::steady_clock::now();
    engine.Run(CParamTransferEngine::kWrite, observer);
    const auto took = std::chrono::steady_clock::now() - t0;
    seg.Slave(2).silentMailbox = 0;
    seg.Slave(3).hung = false;
    if (c.hang3) {
      // The unlock's time-out is the list's: its row is not sent, and the run
      // costs that one time-out, not a second for the row.
      EXPECT_LT(took, std::chrono::milliseconds(1300));
      ASSERT_EQ(engine.GetFailures().size(), 1u);
      EXPECT_EQ(engine.GetFailures()[0]->m_nStation, 3);
      EXPECT_EQ(engine.GetFailures()[0]->m_strReason.find("not sent: slave 3 has just let another transfer time out"),
                std::string("register 0x0105 of station 3: ").size())
          << engine.GetFailures()[0]->m_strReason;
      EXPECT_FALSE(engine.WasNetworkLost());
    }
    for (int st = 1; st <= 3; ++st)
      for (int id : hooks) seg.Slave(st).Registers().RemoveHook(id);
    if (!c.stop) {
      const std::vector<std::string> want =
          c.failSlave2 ? std::vector<std::string>{"1 unlock", "1 value", "3 unlock", "3 value"}
          : c.hang3    ? std::vector<std::string>{"1 unlock", "1 value", "2 value"}
                       : std::vector<std::string>{"1 unlock", "1 value", "2 value", "3 unlock", "3 value"};
      EXPECT_EQ(order, want);
    }
    EXPECT_EQ(seg.Slave(2).Registers().Get16(0x0500), 0) << "slave 2 was not to be unlocked";
    EXPECT_EQ(seg.Slave(1).Registers().Get16(0x2004), c.restarted ? 1 : 0);
    EXPECT_EQ(seg.Slave(3).Registers().Get16(0x2004), c.restarted ? 1 : 0);
    EXPECT_EQ(seg.Slave(2).Registers().Get16(0x2004), 0) << "slave 2 was not to be reset";
  }
}

// The cable pulled during slave 2's list: the failing parameter is
// recorded, nothing after it is tried.
TEST_F(MachineSegmentTest, PulledCableEndsTheRun) {
  CParamTransferEngine engine(sys);
  engine.AddSlaveJob(1, Variables(*Module(1), {"P0105"}));
  engine.AddSlaveJob(2, Variables(*Module(2), {"P0105", "P1303", "P1305"}));
  engine.AddSlaveJob(3, Variables(*Module(3), {"P0105"}));
  Recorder rec;
  std::atomic<int> calls{0};
  const int third = seg.Slave(3).sdoRequests;
  const auto t0 = std::chrono::steady_clock::now();
  engine.Run(CParamTransferEngine::kRead, rec.Observer([&](int) {
    if (++calls == 2) seg.unplugged = true;  // after slave 2's first parameter
  }));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_TRUE(engine.WasNetworkLost());
  ASSERT_EQ(engine.GetFailures().size(), 1u);
  EXPECT_EQ(engine.GetFailures()[0]->m_nStation, 2);
  EXPECT_EQ(engine.GetFailures()[0]->m_strCode, "P1303");
  EXPECT_EQ(rec.events, (std::vector<std::string>{"slave 1 up", "0", "slave 2 up", "0", "end"}));
  EXPECT_EQ(seg.Slave(3).sdoRequests, third);
  // A network closed before the first job: nothing is tried, nothing recorded.
  seg.unplugged = false;
  master->ClosePort();
  Recorder closed;
  engine.Run(CParamTransferEngine::kRead, closed.Observer());
  EXPECT_TRUE(engine.GetFailures().empty());
  EXPECT_TRUE(engine.WasNetworkLost());
  EXPECT_EQ(closed.events, std::vector<std::string>{"end"});
}

// Slave 3 gone from the segment, or its application hung (its controller
// counts the datagrams, its mailbox never answers), while 1 and 2 answer:
// its first variable fails with its reason, the rest of its list fails at
// once, each row naming its own register as not sent, and the run still reads the other slaves' whole lists, all
// within a few seconds.
TEST_F(MachineSegmentTest, FailedSlaveFailsItsRowsAtOnceWithItsReasonAndTheOthersAreRead) {
  struct Case {
    const char* what;
    std::function<void(ecsim::SimSlave&, bool)> set;
    const char* reason;  // of the first row
    const char* rest;    // of the rows after it, not sent
    long listMs;  // the time slave 3's list takes: found gone at once, or one reply time-out
  };
  const std::vector<Case> cases = {
      {"vanished", [](ecsim::SimSlave& s, bool on) { s.dropped = on; },
       "slave 3 is not present: the frame's working counter does not count it",
       "not sent: slave 3 is not present on the segment", 100},
      {"hung", [](ecsim::SimSlave& s, bool on) { s.hung = on; }, "slave 3 did not answer object ",
       "not sent: slave 3 has just let another transfer time out (700 ms without an answer)", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CParamTransferEngine engine(sys);
    size_t counts[4] = {0, 0, 0, 0};
    for (int station : {1, 3, 2}) {
      std::vector<CProjectVariable*> all = Module(station)->m_Variables.m_array;
      counts[station] = all.size();
      engine.AddSlaveJob(station, all);
    }
    ASSERT_GT(counts[3], 100u);
    for (int station : {1, 2}) SetRegister(station, "P0105", 40 + station);
    c.set(seg.Slave(3), true);
    const int before = seg.Slave(3).sdoRequests;
    // When each slave's list began: slave 3's takes no time once it is found gone.
    std::map<int, std::chrono::steady_clock::time_point> began;
    CParamTransferEngine::Observer observer;
    observer.slave = [&](int station, int) { began[station] = std::chrono::steady_clock::now(); };
    const auto t0 = std::chrono::steady_clock::now();
    engine.Run(CParamTransferEngine::kRead, observer);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    c.set(seg.Slave(3), false);
    ASSERT_EQ(began.size(), 3u);
    EXPECT_LT(began[2] - began[3], std::chrono::milliseconds(c.listMs));
    EXPECT_FALSE(engine.WasNetworkLost());
    ASSERT_EQ(engine.GetFailures().size(), counts[3]);
    // Each row names its own register; the first says why, the others
    // that they were not sent and why.
    for (const CRWDataItem* f : engine.GetFailures()) {
      EXPECT_EQ(f->m_nStation, 3);
      EXPECT_EQ(f->m_strResult, "Fail");
      char own[48];
      std::snprintf(own, sizeof own, "register 0x%04X of station 3: ", f->m_nAddress);
      EXPECT_EQ(f->m_strReason.rfind(own, 0), 0u) << f->m_strReason;
      if (f == engine.GetFailures().front())
        EXPECT_NE(f->m_strReason.find(c.reason), std::string::npos) << f->m_strReason;
      else
        EXPECT_EQ(f->m_strReason, own + std::string(c.rest));
    }
    EXPECT_EQ(engine.GetFailures().back()->m_strCode, Module(3)->m_Variables.m_array.back()->m_strCode);
    EXPECT_EQ(seg.Slave(3).sdoRequests, before);
    for (int station : {1, 2}) EXPECT_EQ(Variable(station, "P0105")->m_llValueToWrite, 40 + station);
  }
}

// Export, change the drives, import the file and write it: every slave's
// registers hold the file's values again.
TEST_F(MachineSegmentTest, ExportImportAndWriteRestoresTheMachine) {
  SetRegister(1, "P0600", 555);
  SetRegister(2, "P0013", 321);
  SetRegister(3, "P1351", static_cast<uint32_t>(-77));
  ModuleList modules = ProjectModules(sys);
  CParamTransferEngine engine(sys);
  AddMachineJobs(engine, modules);
  engine.Run(CParamTransferEngine::kRead);
  ASSERT_TRUE(engine.IsComplete());
  TempDir dir;
  const std::string path = dir.File("machine.ras");
  ASSERT_TRUE(WriteRecipeFile(path, BuildRecipeText(modules)));

  SetRegister(1, "P0600", 1000);
  SetRegister(2, "P0013", 1);
  SetRegister(3, "P1351", 5);
  for (const auto& m : modules)
    for (CProjectVariable* v : m->m_Variables.m_array) v->m_llValueToWrite = 0;

  CMachineRecipeFile file;
  ASSERT_TRUE(file.Load(path));
  RecipeImportPlan plan = PlanRecipeImport(file, modules);
  ASSERT_TRUE(plan.problems.empty()) << plan.problems[0].m_strCode << " " << plan.problems[0].m_strResult;
  ApplyRecipeImport(plan);
  WriteOutcome written = WriteSelectedToSlaves(sys, modules, HeadlessRunner());
  EXPECT_TRUE(written.complete) << written.failures;
  EXPECT_EQ(written.stations, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Register(1, "P0600"), 555);
  EXPECT_EQ(Register(2, "P0013"), 321);
  EXPECT_EQ(Register(3, "P1351"), -77);
  for (int st = 1; st <= 3; ++st) EXPECT_EQ(seg.Slave(st).Registers().Get16(0x0500), 0x6A3C) << st;
  int checked = 0;
  for (const std::string& section : file.ReadRecipeSectionNames()) {
    auto module = FindSectionSlave(modules, section);
    const int station = ModuleStation(*module);
    for (const auto& [code, text] : file.ReadRecipeSection(section)) {
      CProjectVariable* v = FindProjectVariable(code, module.get());
      if (v->m_pGlobalVariable->m_nRW == 2) continue;
      int64_t raw = 0;
      std::string why;
      ASSERT_TRUE(ParseRecipeValue(*v->m_pGlobalVariable, text, raw, why));
      EXPECT_EQ(Register(station, code.c_str()), raw) << station << " " << code;
      ++checked;
    }
  }
  EXPECT_GT(checked, 3 * 150);

  // Both comparisons now find nothing between slaves 1 and 3 and the file.
  CParamTransferEngine reader(sys);
  AddMachineJobs(reader, modules);
  reader.Run(CParamTransferEngine::kRead);
  EXPECT_TRUE(CompareRecipe(file, modules, FailedSet(reader)).empty());
  std::vector<std::string> differing;
  for (const CCompareItem& row : CompareSlaves(*Module(1), *Module(3), {})) differing.push_back(row.m_strCode);
  EXPECT_EQ(differing, (std::vector<std::string>{"P0600", "P1351"}));
  RestartAllSlaves(sys, modules, HeadlessRunner());
  for (int st = 1; st <= 3; ++st) EXPECT_EQ(seg.Slave(st).Registers().Get16(0x2004), 1) << st;
}

// Copy of the motor group from the linear slave 1 to the rotary slave 2
// and the linear slave 3: the engineering values arrive, codes the target
// lacks and values it cannot hold are refused, only the written slaves are
// reset.
TEST_F(MachineSegmentTest, CopyAcrossModels) {
  SetRegister(1, "P0013", 1500);  // 150.0 N
  SetRegister(1, "P0015", 840);   // 8.40 A
  SetRegister(1, "P0022", 1234);
  SlaveCopyRequest request;
  request.source = Module(1);
  request.targets = {Module(2), Module(3)};
  request.groupNumbers = {"11"};
  request.restartSlaves = true;
  SlaveCopyOutcome out = CopySlaveParameters(sys, request, HeadlessRunner());
  EXPECT_TRUE(out.readComplete);
  EXPECT_TRUE(out.writeComplete);
  EXPECT_EQ(Register(2, "P0013"), 15000);  // 150.00 with the rotary model's two decimals
  EXPECT_EQ(Register(3, "P0013"), 1500);
  EXPECT_EQ(Register(2, "P0015"), 840);
  EXPECT_EQ(Register(2, "P0022"), 1234);
  // The rotary model has no temperature sensor choice, no pole pitch and no
  // scale resolution: those codes are skipped, nothing is refused.
  EXPECT_TRUE(out.refused.empty()) << out.refused.front().m_strCode;
  EXPECT_TRUE(out.Complete());
  EXPECT_EQ(out.writtenStations, (std::vector<int>{2, 3}));
  // Every slave of the project restarts after the writes, the source too.
  for (int station : {1, 2, 3}) EXPECT_EQ(seg.Slave(station).Registers().Get16(0x2004), 1) << station;
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x0500), 0x6A3C);  // the source is unlocked too

  // Back from the rotary model: 2.39 N·m has no one-decimal value, so slave
  // 1 keeps its own.
  SetRegister(2, "P0013", 239);
  request.source = Module(2);
  request.targets = {Module(1)};
  request.restartSlaves = false;
  out = CopySlaveParameters(sys, request, HeadlessRunner());
  EXPECT_EQ(Register(1, "P0013"), 1500);
  bool found = false;
  for (const CRWDataItem& r : out.refused) found = found || (r.m_strCode == "P0013" && r.m_nStation == 1);
  EXPECT_TRUE(found);
  EXPECT_EQ(Register(1, "P0015"), 840);
}
