// Parameters by code, the settings object's drive checks, the station
// adapter the shared windows use and the emergency stop's turn at the
// master, over the veth segment with a dictionary selected as after a scan.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CDriveAccessLock.h"
#include "CEcatStationDrive.h"
#include "DataPrompts.h"
#include "EcatEmergencyStop.h"
#include "EcatWindowHooks.h"
#include "EcatSegmentFixture.h"
#include "EcatSysParam.h"

using namespace std::chrono;
using namespace ecat;

namespace {

CGlobalVariable* AddVar(CGlobalModule& m, const char* code, int addr, int width, int sign, int decimals) {
  auto* v = new CGlobalVariable();
  v->m_strCode = code;
  v->m_strName = code;
  v->m_nAddress = addr;
  v->m_nWidth = width;
  v->m_bSign = sign;
  v->m_nDecimalPlaces = decimals;
  m.m_Variables.Add(code, v, 1);
  return v;
}

class DriveAccessTest : public ectest::SegmentFixture {
 protected:
  void Build(int slaves) {
    StartSegment(slaves);
    if (IsSkipped() || HasFatalFailure()) return;
    auto dict = std::make_shared<CGlobalModule>();
    dict->m_strName = "T_210.1.mdb";
    AddVar(*dict, "P0312", 0x030C, 16, 1, 0);
    AddVar(*dict, "P0313", 0x030D, 16, 0, 0);
    AddVar(*dict, "P0105", 0x0105, 32, 1, 2);
    CGlobalVariable* mode = AddVar(*dict, "P0001", 0x0001, 16, 0, 0);
    mode->m_nInput = 1;
    for (auto [v, t] : {std::pair{0, "位置"}, {1, "速度"}, {2, "转矩"}}) {
      auto* item = new CVariableItem(v, t);
      mode->m_Options.Add(item, item);
    }
    for (int i = 1; i <= slaves; ++i) {
      seg.Slave(i).SetRegister(0x030C, 0);
      seg.Slave(i).SetRegister(0x030D, 0);
      seg.Slave(i).SetRegister(0x0001, 0);
    }
    RegisterGlobalModule(dict, sys.m_pGlobalModuleAgent.get());
    for (int i = 1; i <= slaves; ++i) sys.m_pProjectModuleAgent->Add(BuildProjectModule(dict, std::to_string(i)));
    sys.SetSelectedModule(sys.m_pProjectModuleAgent->GetAt(0));
    master = std::shared_ptr<CECATMaster>(OpenMaster(&sys).release());
    sys.SetMaster(master);
  }
  void TearDown() override {
    sys.SetMaster(nullptr);
    master.reset();
    dataprompt::SetHandler({});
    SetWindowHooks({});
    SegmentFixture::TearDown();
  }
  CSysParam sys;  // settings never loaded: nothing is written at exit
  std::shared_ptr<CECATMaster> master;
};

TEST_F(DriveAccessTest, ParametersReadWithSignAndScaling) {
  Build(2);
  seg.Slave(2).Registers().Set16(0x030C, 0xFFFE);
  seg.Slave(2).Registers().Set16(0x030D, 0xFFFE);
  seg.Slave(2).Registers().Set32(0x0105, static_cast<uint32_t>(-123456));
  double v = 0;
  ASSERT_TRUE(master->ReadParamValue(2, "P0312", v, 1));
  EXPECT_EQ(v, -2);
  ASSERT_TRUE(master->ReadParamValue(2, "P0313", v, 1));
  EXPECT_EQ(v, 65534);
  ASSERT_TRUE(master->ReadParamValue(2, "P0105", v, 1));
  EXPECT_DOUBLE_EQ(v, -1234.56);
  std::string text;
  ASSERT_TRUE(master->ReadParamText(2, "P0105", text, 1));
  EXPECT_EQ(text, "-1234.56");
  // Unknown code or no selected module: no transfer.
  int before = seg.Slave(2).sdoRequests;
  v = 7;
  EXPECT_FALSE(master->ReadParamValue(2, "P9999", v, 1));
  EXPECT_EQ(master->GetLastErrorText(), "parameter P9999 is not in the dictionary of the selected slave");
  sys.SetSelectedModule(nullptr);
  EXPECT_FALSE(master->ReadParamValue(2, "P0312", v, 1));
  EXPECT_EQ(master->GetLastErrorText(), "no slave with a parameter dictionary is selected");
  EXPECT_FALSE(master->WriteParamValue(2, "P0312", 1, 1));
  EXPECT_EQ(seg.Slave(2).sdoRequests, before);
  EXPECT_EQ(v, 7);
}

TEST_F(DriveAccessTest, ParametersWrittenAsRawOfTheirWidth) {
  Build(1);
  ASSERT_TRUE(master->WriteParamValue(1, "P0105", -12.345, 1));
  EXPECT_EQ(static_cast<int32_t>(seg.Slave(1).Registers().Get32(0x0105)), -1234);
  ASSERT_TRUE(master->WriteParamValue(1, "P0312", -3, 1));
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x030C), 0xFFFD);
}

TEST_F(DriveAccessTest, RefreshStoresOptionTextWhereReadTextGivesTheNumber) {
  Build(1);
  seg.Slave(1).Registers().Set16(0x0001, 2);
  std::string text;
  ASSERT_TRUE(master->ReadParamText(1, "P0001", text, 1));
  EXPECT_EQ(text, "2");
  ASSERT_TRUE(master->RefreshParamText(1, "P0001", 3));
  CProjectVariable* pv = FindProjectVariable("P0001", sys.GetSelectedModule().get());
  EXPECT_EQ(pv->GetValueText(), "转矩");
  // Every attempt failing leaves "--"; attempts are 10 ms apart.
  seg.Slave(1).SetAbort(0x2000, 2, 0x08000020);
  int before = seg.Slave(1).sdoRequests;
  auto t0 = steady_clock::now();
  EXPECT_FALSE(master->RefreshParamText(1, "P0001", 3));
  auto ms = duration_cast<milliseconds>(steady_clock::now() - t0).count();
  EXPECT_EQ(pv->GetValueText(), "--");
  EXPECT_EQ(seg.Slave(1).sdoRequests - before, 30);  // 3 attempts of 10 tries
  EXPECT_GE(ms, 30);
  EXPECT_FALSE(master->RefreshParamText(1, "P7777", 3));
}

TEST_F(DriveAccessTest, DriveChecksOnTheSelectedStation) {
  Build(2);
  sys.m_nStation = 2;
  struct Case { uint16_t word; int state; };
  for (Case c : {Case{0x1000, 1}, Case{0x2000, 2}, Case{0x3000, 3}, Case{0x0000, 4}, Case{0xC3FF, 4}}) {
    seg.Slave(2).Registers().Set16(0x2028, c.word);
    EXPECT_EQ(GetDriveState(sys, 1), c.state) << std::hex << c.word;
  }
  seg.Slave(2).Registers().Set16(0x2002, 1);
  EXPECT_EQ(IsEmergencyStop(sys, 1), 1);
  seg.Slave(2).Registers().Set16(0x2002, 0);
  EXPECT_EQ(IsEmergencyStop(sys, 1), 0);
  for (auto [type, family] : {std::pair{1100, 1}, {2150, 1}, {1300, 0}}) {
    seg.Slave(2).Registers().Set16(0x0100, static_cast<uint16_t>(type));
    EXPECT_EQ(IsPoleIdentifyFamily(sys), family) << type;
  }
  EXPECT_EQ(WriteUnlock(sys), 1);
  EXPECT_NE(seg.Slave(2).Registers().Get16(0x0500), 0);
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x0500), 0);
  seg.Slave(2).Registers().Set16(0x0A05, 1);
  EXPECT_EQ(sys.ReadDeviceType(), 1);
  EXPECT_EQ(sys.m_nWordOrder, 1);
  EXPECT_EQ(sys.m_nDeviceType, 1300);
  EXPECT_EQ(sys.m_bConnected, 1);
  // No slave answering: failures, whatever the preset values.
  seg.Slave(2).SetAbort(0x2020, 0x29, 0x08000020);
  seg.Slave(2).SetAbort(0x2020, 0x03, 0x08000020);
  seg.Slave(2).SetAbort(0x2001, 0x01, 0x08000020);
  EXPECT_EQ(GetDriveState(sys, 3), 0);
  EXPECT_EQ(IsEmergencyStop(sys, 3), 0);
  EXPECT_EQ(sys.ReadDeviceType(), 0);
  EXPECT_EQ(sys.m_bConnected, 0);
}

TEST_F(DriveAccessTest, PoleIdentificationCheckNeedsAFlagFirst) {
  Build(1);
  seg.Slave(1).SetRegister(0x3044, 0);
  int before = seg.Slave(1).sdoRequests;
  EXPECT_EQ(CheckPoleIdentification(sys), 0);
  EXPECT_EQ(master->VerifyPoleIdentification(), 0);
  EXPECT_EQ(seg.Slave(1).sdoRequests, before);  // neither flag set: no drive access
  // The check is the reads alone: the question is the window's.
  int opened = 0, asked = 0;
  dataprompt::SetHandler([&](void*, const std::string&, unsigned) {
    ++asked;
    return int(dataprompt::kIdYes);
  });
  WindowHooks().openPoleIdentification = [&] { ++opened; };
  sys.m_bDirectDriveLinear = 1;
  EXPECT_EQ(master->IsLinearDirectDrive(), 1);
  EXPECT_EQ(CheckPoleIdentification(sys), 1);
  EXPECT_EQ(master->VerifyPoleIdentification(), 1);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(opened, 0);
  WindowHooks().openPoleIdentification = nullptr;
  seg.Slave(1).Registers().Set16(0x3044, 1);
  EXPECT_EQ(CheckPoleIdentification(sys), 0);
}

TEST_F(DriveAccessTest, RangeTextAndCheckOfTheSelectedModule) {
  Build(1);
  CGlobalVariable* v = sys.GetSelectedModule()->GetDictionary()->m_Variables.Find("P0105");
  v->m_llMin = -1000;
  v->m_llMax = 5000;
  v->m_strUnit = "0.01mm";
  EXPECT_EQ(sys.GetParamRangeText("P0105"), "mm [-10.00, 50.00]");
  EXPECT_EQ(sys.GetParamRangeText("P9999"), "");
  std::string msg = "old";
  EXPECT_EQ(sys.CheckParamRange("P0105", -10.0, msg), 1);
  EXPECT_EQ(sys.CheckParamRange("P0105", 50.0, msg), 1);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(sys.CheckParamRange("P0105", 50.01, msg), 0);
  EXPECT_EQ(msg, "P0105超出设定范围[-10.00, 50.00]");
  EXPECT_EQ(sys.CheckParamRange("P9999", 1e9, msg), 1);
}

long MsSince(steady_clock::time_point t0) {
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now() - t0).count());
}

bool WaitFor(const std::function<bool()>& cond, int ms) {
  const auto until = steady_clock::now() + milliseconds(ms);
  while (!cond()) {
    if (steady_clock::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// The station adapter: the station fixed or the one selected at each call;
// a failure is reported with its reason and never changes the caller's
// value; a read's tries go on after a refusal but end with a time-out, and
// a slave that timed out is not read again for a while (the other slaves
// are), while writes to it are always sent.
TEST_F(DriveAccessTest, TheStationAdapterReportsEveryFailureAndNeverAWrongValue) {
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  seg.Slave(1).SetRegister(0x0924, 0x12345678, 32);
  seg.Slave(2).SetRegister(0x0924, 0x0BADBEEF, 32);
  CEcatStationDrive selected(sys);
  CEcatStationDrive second(sys, 2);
  CEcatStationDrive beyond(sys, 9);

  // Where each one goes.
  sys.m_nStation = 1;
  uint32_t v = 0;
  EXPECT_TRUE(selected.ReadRegister32(0x0924, v, 0, 1));
  EXPECT_EQ(v, 0x12345678u);
  EXPECT_TRUE(second.ReadRegister32(0x0924, v, 0, 1));
  EXPECT_EQ(v, 0x0BADBEEFu);
  EXPECT_EQ(selected.Station(), 1);
  sys.m_nStation = 2;
  EXPECT_EQ(selected.Station(), 2);
  EXPECT_TRUE(selected.WriteRegister16(0x030C, 7, 1));
  EXPECT_EQ(seg.Slave(2).Registers().Get16(0x030C), 7);
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x030C), 0);
  sys.m_nStation = 1;

  // Failures of every kind keep the caller's value and say why.
  struct Failure {
    const char* what;
    CEcatStationDrive& drive;
    std::function<int(CEcatStationDrive&, uint32_t&)> call;
  };
  const auto read16 = [](CEcatStationDrive& d, uint32_t& x) { return d.ReadRegister16(0x030C, x, 10); };
  const auto read32 = [](CEcatStationDrive& d, uint32_t& x) { return d.ReadRegister32(0x0924, x, 0, 10); };
  const auto refused16 = [](CEcatStationDrive& d, uint32_t& x) { return d.ReadRegister16(0x7F00, x, 3); };
  const auto refused32 = [](CEcatStationDrive& d, uint32_t& x) { return d.ReadRegister32(0x7F00, x, 0, 3); };
  const Failure failures[] = {
      {"16-bit read beyond the slaves found", beyond, read16},
      {"32-bit read beyond the slaves found", beyond, read32},
      {"16-bit read refused", second, refused16},
      {"32-bit read refused", second, refused32},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    uint32_t kept = 77;
    EXPECT_EQ(f.call(f.drive, kept), 0);
    EXPECT_EQ(kept, 77u);
    EXPECT_FALSE(f.drive.GetLastErrorText().empty());
  }
  {
    // No master in service: nothing is asked, nothing is changed.
    sys.SetMaster(nullptr);
    uint32_t kept = 77;
    EXPECT_EQ(selected.ReadRegister16(0x030C, kept, 10), 0);
    EXPECT_EQ(selected.WriteRegister16(0x030C, 1, 10), 0);
    EXPECT_EQ(kept, 77u);
    sys.SetMaster(master);
  }

  // Tries go on after a refusal: the third one is answered.
  int refusals = 2;
  const int hook = seg.Slave(2).Registers().OnRead(0x030D, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    return refusals-- > 0 ? sim::kExDeviceFailure : 0;
  });
  seg.Slave(2).Registers().Set16(0x030D, 4321);
  v = 0;
  EXPECT_TRUE(second.ReadRegister16(0x030D, v, 3)) << second.GetLastErrorText();
  EXPECT_EQ(v, 4321u);
  seg.Slave(2).Registers().RemoveHook(hook);

  // A silent slave: ten tries end with the first time-out, its next reads
  // fail at once with that reason for a while, and the other slave is
  // asked meanwhile.
  ecsim::SimSlave& silent = seg.Slave(1);
  silent.silentMailbox = -1;
  v = 77;
  auto t0 = steady_clock::now();
  EXPECT_EQ(selected.ReadRegister16(0x030C, v, 10), 0);
  EXPECT_LE(MsSince(t0), 900) << "the tries went on after the time-out";
  EXPECT_EQ(v, 77u);
  const std::string why = selected.GetLastErrorText();
  EXPECT_FALSE(why.empty());
  // Reads of it fail at once with the reason of its last time-out.
  const auto heldOff = [&](const char* what, const std::string& reason) {
    SCOPED_TRACE(what);
    const std::function<int(CEcatStationDrive&, uint32_t&)> reads[] = {read16, read32};
    for (const auto& read : reads) {
      uint32_t kept = 77;
      const int requests = silent.sdoRequests;
      const auto t = steady_clock::now();
      EXPECT_EQ(read(selected, kept), 0);
      EXPECT_LT(MsSince(t), 100) << "a silent slave was read again at once";
      EXPECT_EQ(silent.sdoRequests, requests) << "a silent slave was read again at once";
      EXPECT_EQ(kept, 77u);
      EXPECT_EQ(selected.GetLastErrorText(), reason);
    }
  };
  heldOff("silent", why);
  sys.m_nStation = 2;
  EXPECT_TRUE(selected.ReadRegister16(0x030C, v, 1)) << "another slave counts as silent: " << selected.GetLastErrorText();
  EXPECT_EQ(v, 7u);
  sys.m_nStation = 1;

  // A write within that while is sent all the same (it may be the stop of a
  // moving axis) and reported by its own outcome: here its own time-out.
  int requests = silent.sdoRequests;
  t0 = steady_clock::now();
  EXPECT_EQ(selected.WriteRegister32(0x0924, 0x0C0FFEE, 0, 1), 0);
  EXPECT_GE(MsSince(t0), 600) << "the write was not waited for";
  EXPECT_EQ(silent.sdoRequests, requests + 1) << "the write was not sent";
  const std::string writeWhy = selected.GetLastErrorText();
  EXPECT_NE(writeWhy.find("0x0924"), std::string::npos) << writeWhy;
  EXPECT_NE(writeWhy, why);
  // The slave answers again: reads are still held off; a write gets
  // through, and with it the reads at once.
  silent.silentMailbox = 0;
  const auto writeEnded = steady_clock::now();
  heldOff("answering again", writeWhy);
  EXPECT_TRUE(selected.WriteRegister16(0x030C, 9, 1)) << selected.GetLastErrorText();
  EXPECT_EQ(silent.Registers().Get16(0x030C), 9);
  EXPECT_TRUE(selected.ReadRegister16(0x030C, v, 1)) << selected.GetLastErrorText();
  EXPECT_EQ(v, 9u);
  EXPECT_LT(MsSince(writeEnded), CEcatStationDrive::kSilentMs) << "read after the hold-off, not within it";

  // Without a write the hold-off ends after its while.
  silent.silentMailbox = -1;
  EXPECT_EQ(selected.ReadRegister16(0x030C, v, 1), 0);
  silent.silentMailbox = 0;
  heldOff("silent again", why);
  std::this_thread::sleep_for(milliseconds(CEcatStationDrive::kSilentMs + 50));
  EXPECT_TRUE(WaitFor([&] { return selected.ReadRegister16(0x030C, v, 1) != 0; }, 3000)) << selected.GetLastErrorText();
  EXPECT_EQ(v, 9u);
}

// Parameters by code through the station adapter, as the motion, tuning and
// identification windows read and write them: the selected slave's
// dictionary gives address, width, sign and scale, and the adapter's policy
// holds as for its registers. A silent slave costs a read one time-out, not
// one per try, and its next reads fail at once; a write is sent all the
// same; an unknown code or a value that is no number sends nothing.
TEST_F(DriveAccessTest, ParametersByCodeThroughTheStationAdapterKeepItsFailurePolicy) {
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  CEcatStationDrive drive(sys, 2);
  seg.Slave(2).Registers().Set16(0x030C, 0xFFFE);
  seg.Slave(2).Registers().Set32(0x0105, static_cast<uint32_t>(-123456));
  double v = 0;
  ASSERT_TRUE(drive.ReadParamValue("P0312", v, 1)) << drive.GetLastErrorText();
  EXPECT_EQ(v, -2);
  ASSERT_TRUE(drive.ReadParamValue("P0105", v, 1)) << drive.GetLastErrorText();
  EXPECT_DOUBLE_EQ(v, -1234.56);
  std::string text;
  ASSERT_TRUE(drive.ReadParamText("P0105", text, 1));
  EXPECT_EQ(text, "-1234.56");
  ASSERT_TRUE(drive.WriteParamValue("P0105", -12.345));
  EXPECT_EQ(static_cast<int32_t>(seg.Slave(2).Registers().Get32(0x0105)), -1234);
  ASSERT_TRUE(drive.WriteParamValue("P0312", -3));
  EXPECT_EQ(seg.Slave(2).Registers().Get16(0x030C), 0xFFFD);

  // Nothing sent: an unknown code, no dictionary, a value that is no number.
  struct Refusal {
    const char* what;
    std::function<int()> call;
    const char* reason;
  };
  v = 7;
  text = "kept";
  const Refusal refusals[] = {
      {"unknown code", [&] { return drive.ReadParamValue("P9999", v, 10); },
       "parameter P9999 is not in the dictionary of the selected slave"},
      {"unknown code, text", [&] { return drive.ReadParamText("P9999", text, 10); },
       "parameter P9999 is not in the dictionary of the selected slave"},
      {"unknown code, write", [&] { return drive.WriteParamValue("P9999", 1); },
       "parameter P9999 is not in the dictionary of the selected slave"},
      {"no number", [&] { return drive.WriteParamValue("P0312", std::nan("")); }, ""},
      {"infinite", [&] { return drive.WriteParamValue("P0312", HUGE_VAL); }, ""},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    const int before = seg.Slave(2).sdoRequests;
    EXPECT_EQ(r.call(), 0);
    EXPECT_EQ(drive.GetLastErrorText(), r.reason);
    EXPECT_EQ(seg.Slave(2).sdoRequests, before);
  }
  {
    auto selected = sys.GetSelectedModule();
    sys.SetSelectedModule(nullptr);
    EXPECT_EQ(drive.ReadParamValue("P0312", v, 10), 0);
    EXPECT_EQ(drive.GetLastErrorText(), "no slave with a parameter dictionary is selected");
    sys.SetSelectedModule(selected);
  }
  EXPECT_EQ(v, 7);
  EXPECT_EQ(text, "kept");

  // A silent slave.
  ecsim::SimSlave& silent = seg.Slave(2);
  silent.silentMailbox = -1;
  int requests = silent.sdoRequests;
  auto t0 = steady_clock::now();
  EXPECT_EQ(drive.ReadParamValue("P0312", v, 10), 0);
  EXPECT_LE(MsSince(t0), 900) << "the tries went on after the time-out";
  EXPECT_EQ(silent.sdoRequests, requests + 1);
  const std::string why = drive.GetLastErrorText();
  EXPECT_NE(why.find("0x030C"), std::string::npos) << why;
  requests = silent.sdoRequests;
  t0 = steady_clock::now();
  EXPECT_EQ(drive.ReadParamValue("P0105", v, 10), 0);
  EXPECT_EQ(drive.ReadParamText("P0312", text, 10), 0);
  EXPECT_LT(MsSince(t0), 100) << "a silent slave was read again at once";
  EXPECT_EQ(silent.sdoRequests, requests);
  EXPECT_EQ(drive.GetLastErrorText(), why);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(text, "kept");
  // The write goes out meanwhile, one transfer.
  t0 = steady_clock::now();
  EXPECT_EQ(drive.WriteParamValue("P0312", 5), 0);
  EXPECT_LT(MsSince(t0), 1200);
  EXPECT_EQ(silent.sdoRequests, requests + 1) << "the write was not sent, or sent more than once";
  silent.silentMailbox = 0;
  EXPECT_TRUE(drive.WriteParamValue("P0312", 6)) << drive.GetLastErrorText();
  ASSERT_TRUE(drive.ReadParamValue("P0312", v, 1)) << drive.GetLastErrorText();
  EXPECT_EQ(v, 6);
}

// At the master: callers in line while a read of a slave times out. The
// read behind it fails at once with that time-out; the write behind it is
// sent, and gets through once the slave answers again.
TEST_F(DriveAccessTest, AWriteInLineBehindATimedOutReadIsSentAndAReadIsNot) {
  Build(1);
  if (IsSkipped() || HasFatalFailure()) return;
  ecsim::SimSlave& s = seg.Slave(1);
  s.silentMailbox = 1;  // only the first request goes unanswered
  std::thread first([&] {
    int x = 0;
    master->ReadRegister16(1, 0x030C, x, 1);
  });
  ASSERT_TRUE(WaitFor([&] { return s.sdoRequests.load() >= 1; }, 2000));
  int readOk = -1, readTimedOut = -1, writeOk = -1;
  int readValue = 77;
  std::string readWhy;
  std::thread reader([&] {
    readOk = master->ReadRegister16(1, 0x030D, readValue, 1);
    readTimedOut = master->LastFailureTimedOut();
    readWhy = master->GetLastErrorText();
  });
  ASSERT_TRUE(WaitFor([&] { return master->Lock().Waiting() >= 1; }, 2000));
  std::thread writer([&] { writeOk = master->WriteRegister16(1, 0x030D, 5, 1); });
  ASSERT_TRUE(WaitFor([&] { return master->Lock().Waiting() >= 2; }, 2000));
  first.join();
  reader.join();
  writer.join();
  EXPECT_EQ(readOk, 0) << "the read in line asked the silent slave again";
  EXPECT_EQ(readTimedOut, 1);
  // Its own register, and why it was not sent, never the other read's.
  EXPECT_EQ(readWhy, "register 0x030D of station 1: not sent: slave 1 has just let another transfer time out (700 ms "
                     "without an answer)");
  EXPECT_EQ(readValue, 77);
  EXPECT_EQ(writeOk, 1) << "the write in line was not sent";
  EXPECT_EQ(s.Registers().Get16(0x030D), 5);
  EXPECT_EQ(s.sdoRequests.load(), 2) << "one read, one write on the wire";
  int v = 0;
  EXPECT_TRUE(master->ReadRegister16(1, 0x030D, v, 1)) << master->GetLastErrorText();
  EXPECT_EQ(v, 5);
}

// Another slave's read loop takes the master back to back, each read with
// ten tries the slave refuses, and an ordinary caller waits its turn: the
// emergency stop's transfer goes out between two tries of the read under
// way, not after its ten, behind at most the caller already in line.
TEST_F(DriveAccessTest, TheEmergencyStopGoesBeforeWaitingCallersAndBetweenAnotherReadsTries) {
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  seg.Slave(1).SetRegister(0x2002, 0);
  seg.Slave(2).mailboxDelayFrames = 8;  // each try a few frames long
  std::atomic<int> seq{0}, tries{0}, stopAt{0}, waiterAt{0}, triesAtStop{0};
  seg.Slave(2).Registers().OnRead(0x030D, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    ++tries;
    ++seq;
    return sim::kExDeviceFailure;
  });
  seg.Slave(1).Registers().OnWrite(0x2002, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    stopAt = ++seq;
    triesAtStop = tries.load();
    return 0;
  });
  seg.Slave(2).Registers().OnWrite(0x030C, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    waiterAt = ++seq;
    return 0;
  });
  std::atomic<bool> reading{true};
  std::thread loop([&] {
    while (reading) {
      int x = 0;
      master->ReadRegister16(2, 0x030D, x, 10);
    }
  });
  // The reading thread ends however the test ends.
  const std::shared_ptr<void> endLoop(nullptr, [&](void*) {
    reading = false;
    loop.join();
  });
  int shown = 0;
  for (int attempt = 0; attempt < 40 && shown < 5; ++attempt) {
    stopAt = 0;
    waiterAt = 0;
    // The read under way at its first tries, so that eight or more follow.
    ASSERT_TRUE(WaitFor([&] { return tries.load() % 10 == 1; }, 5000));
    std::thread waiter([&] { master->WriteRegister16(2, 0x030C, static_cast<uint16_t>(attempt), 1); });
    const bool inLine = WaitFor([&] { return master->Lock().Waiting() >= 1; }, 2000);
    const int triesAtCall = tries.load();
    if (!inLine || triesAtCall % 10 > 7) {
      // A loaded machine let the read under way get nearly through before
      // the caller was in line: no place to show the turn this time.
      waiter.join();
      continue;
    }
    ++shown;
    SCOPED_TRACE("round " + std::to_string(shown));
    std::string why;
    const auto t0 = steady_clock::now();
    EXPECT_EQ(ecat::WriteEmergencyStop(master.get(), 1, 1, why), estop::Failure::kNone) << why;
    std::cout << "[ figure ] emergency stop at the slave after " << MsSince(t0) << " ms, "
              << triesAtStop.load() - triesAtCall << " tries of the other read meanwhile\n";
    waiter.join();
    EXPECT_GT(stopAt.load(), 0);
    // The master is held per try: the caller already in line may go first,
    // one transfer, never more than that and the try under way.
    EXPECT_LE(stopAt.load(), waiterAt.load() + 2) << "the emergency stop waited behind more than one transfer";
    EXPECT_LE(triesAtStop.load() - triesAtCall, 2) << "the read under way did not step aside between its tries";
    seg.Slave(1).Registers().Set16(0x2002, 0);
  }
  EXPECT_EQ(shown, 5) << "too few rounds found the other read early enough to show the turn";
}

// A click on the emergency stop to a slave (1 unless named) as the toolbar makes it: its
// turn at the master taken now and its first try handed to the holder (then
// at the click, seen is called). Its worker comes lateMs late, so that a stop
// at the slave before then was made by another thread at the lock; told is
// called on the worker as soon as it knows the outcome.
class LateClick {
 public:
  LateClick(CECATMaster& master, int lateMs, const std::function<void()>& seen = {},
            const std::function<void()>& told = {}, uint8_t station = 1)
      : m_turn(master.Lock()) {
    if (seen) seen();
    ecat::HandFirstTry(m_turn, &master, station, 1);
    clicked = steady_clock::now();
    m_worker = std::thread([this, &master, lateMs, told, station] {
      std::this_thread::sleep_for(milliseconds(lateMs));
      workerAt = steady_clock::now();
      const CDriveAccessLock::First first(&m_turn);
      result = ecat::WriteEmergencyStop(&master, station, 1, why);
      if (told) told();
    });
  }
  ~LateClick() { Join(); }
  LateClick(const LateClick&) = delete;
  LateClick& operator=(const LateClick&) = delete;
  void Join() {
    if (m_worker.joinable()) m_worker.join();
  }

  steady_clock::time_point clicked, workerAt;  // workerAt once joined
  estop::Failure result = estop::Failure::kNotTaken;
  std::string why;

 private:
  CDriveAccessLock::Turn m_turn;
  std::thread m_worker;
};

// A click as the toolbar makes it: the stop's turn taken at once with its
// first try handed over; here the stop's worker comes only lateMs later, so
// a stop at the slave before then was made by another thread at the lock.
// Slave 1 is stopped while another thread reads, an ordinary and an urgent
// caller of slave 1 waiting: the stop is the next request on the wire after
// the other read's transfer under way (a slave that refuses each try), or
// goes out while that transfer waits for a hung slave 2; the callers in line
// come after it. Its outcome is told, a refusal included, and the reader's
// own failures keep their own reason; beside the hung slave, as soon as the
// worker comes.
TEST_F(DriveAccessTest, AStopClickedDuringAnotherReadIsTheNextRequestOnTheWire) {
  struct Case {
    const char* name;
    bool hung;          // slave 2 takes no request: the read waits out its time-out
    bool stopRefused;   // slave 1 refuses the 0x2002 write
    int readTries;      // the other read's: with one, the stop's try follows its failure
    bool callers;       // an ordinary and an urgent caller in line at the click
    uint8_t readOf;     // the slave the other read asks
  };
  const Case cases[] = {
      {"another slave's read in its tries", false, false, 10, true, 2},
      // The reader alone on the line, reading the slave to be stopped: the
      // stop's try is made on its thread right after its own read failed.
      {"the stop refused after a refused read of that slave", false, true, 1, false, 1},
      // Last: the request a hung slave was left with would be taken late.
      {"another slave hung in the middle of a read", true, false, 1, true, 2},
  };
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr int kWorkerLateMs = 300;
  seg.Slave(2).mailboxDelayFrames = 8;  // each try a few frames long
  std::atomic<int> seq{0}, tries{0}, stopAt{0}, waiterAt{0}, urgentAt{0};
  std::atomic<int64_t> reachedNs{0};
  std::atomic<bool> refuse{false};
  for (int i : {1, 2})
    seg.Slave(i).Registers().OnRead(0x030D, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
      ++tries;
      ++seq;
      return sim::kExDeviceFailure;
    });
  seg.Slave(1).Registers().OnWrite(0x2002, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    if (stopAt == 0) {
      stopAt = ++seq;
      reachedNs = steady_clock::now().time_since_epoch() / nanoseconds(1);
    }
    return refuse ? sim::kExDeviceFailure : 0;
  });
  seg.Slave(1).Registers().OnWrite(0x030C, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    waiterAt = ++seq;
    return 0;
  });
  seg.Slave(1).Registers().OnRead(0x030C, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    urgentAt = ++seq;
    return 0;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seg.Slave(1).Registers().Set16(0x2002, 0);
    seg.Slave(2).hung = c.hung;
    refuse = c.stopRefused;
    stopAt = waiterAt = urgentAt = 0;
    reachedNs = 0;
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0};
    std::mutex textsLock;
    std::vector<std::string> readerTexts;
    std::thread reader([&] {
      while (reading) {
        int x = 0;
        ++reads;
        if (!master->ReadRegister16(c.readOf, 0x030D, x, c.readTries)) {
          std::lock_guard<std::mutex> g(textsLock);
          readerTexts.push_back(master->GetLastErrorText());
        }
      }
    });
    // The reading thread ends however the row ends.
    const std::shared_ptr<void> endReader(nullptr, [&](void*) {
      reading = false;
      if (reader.joinable()) reader.join();
    });
    // The read under way (at its first tries, or some way into its wait)
    // and the callers in line. The read lets the line go between its tries,
    // so the callers may get through before the click: then again.
    std::vector<std::thread> callers;
    const auto joinCallers = [&] {
      for (std::thread& t : callers) t.join();
      callers.clear();
    };
    const std::shared_ptr<void> endCallers(nullptr, [&](void*) { joinCallers(); });
    bool inLine = false;
    for (int attempt = 0; attempt < 20 && !inLine; ++attempt) {
      joinCallers();
      waiterAt = urgentAt = 0;
      if (c.hung) {
        const int before = reads.load();
        ASSERT_TRUE(WaitFor([&] { return reads.load() > before; }, 5000));
        std::this_thread::sleep_for(milliseconds(50));
      } else {
        const int before = tries.load();
        const auto firstTries = [&] { return tries.load() > before && tries.load() % c.readTries == 1 % c.readTries; };
        ASSERT_TRUE(WaitFor(firstTries, 5000));
      }
      if (!c.callers) break;
      callers.emplace_back([&] { master->WriteRegister16(1, 0x030C, 1, 1); });
      callers.emplace_back([&] {
        const CDriveAccessLock::Urgent watch;
        int v = 0;
        master->ReadRegister16(1, 0x030C, v, 1);
      });
      const auto until = steady_clock::now() + milliseconds(500);
      while (master->Lock().Waiting() < 2 && waiterAt == 0 && urgentAt == 0 && steady_clock::now() < until)
        std::this_thread::yield();
      inLine = master->Lock().Waiting() >= 2 && waiterAt == 0 && urgentAt == 0;
    }
    ASSERT_TRUE(inLine || !c.callers) << "the callers never found the other read under way";
    int seqAtClick = 0;
    steady_clock::time_point toldAt;
    LateClick click(*master, kWorkerLateMs, [&] { seqAtClick = seq.load(); }, [&] { toldAt = steady_clock::now(); });
    click.Join();
    const steady_clock::time_point clicked = click.clicked, workerAt = click.workerAt;
    const estop::Failure result = click.result;
    const std::string& why = click.why;
    joinCallers();
    ASSERT_GT(stopAt.load(), 0) << "the stop never reached slave 1";
    const steady_clock::time_point reached{nanoseconds(reachedNs.load())};
    std::cout << "[ figure ] " << c.name << ": the stop at the slave after "
              << duration_cast<microseconds>(reached - clicked).count() << " us\n";
    EXPECT_LT(reached, workerAt) << "the stop waited for its worker";
    // Nor does the worker wait for the hung slave's read to let the master
    // go (its reply time-out, most of it still to come when the worker
    // runs): the outcome of the try made meanwhile is the stop's.
    if (c.hung) EXPECT_LT(toldAt - workerAt, milliseconds(150)) << "the stop's worker waited for the hung read";
    // The transfer on the line at the click (the other read's try, or a
    // caller's that took the line between two of them) may reach its slave
    // just after it; nothing else goes before the stop.
    EXPECT_LE(stopAt.load(), seqAtClick + 2) << "a request went before the stop";
    for (const int at : {waiterAt.load(), urgentAt.load()})
      EXPECT_TRUE(at > stopAt.load() || at <= seqAtClick + 1) << "a caller in line went before the stop";
    if (c.stopRefused) {
      EXPECT_EQ(result, estop::Failure::kNotTaken) << "a refused stop was told as sent";
      EXPECT_NE(why.find("0x2002"), std::string::npos) << why;
    } else {
      EXPECT_EQ(result, estop::Failure::kNone) << why;
      EXPECT_EQ(seg.Slave(1).Registers().Get16(0x2002), 1);
    }
    reading = false;
    reader.join();
    std::lock_guard<std::mutex> g(textsLock);
    EXPECT_FALSE(readerTexts.empty());
    for (const std::string& text : readerTexts)
      EXPECT_NE(text.find("0x030D"), std::string::npos) << "the reader was told another's failure: " << text;
  }
}

// The status poll's slave check brings back a slave that fell back to INIT
// or was power-cycled, and holds the master meanwhile; a slave whose
// application is slow to come up keeps it there until the slave's deadline.
// An emergency stop to another slave clicked meanwhile is made between two
// of the check's steps, while the check is still at that slave, not after
// it. The check's outcome is its own, and the stop's time is not taken from
// the slave's deadline: a stop left unanswered for its reply time-out gives
// the slave that much longer to come up.
TEST_F(DriveAccessTest, AStopClickedDuringTheSlaveCheckGoesBetweenItsSteps) {
  enum Still { kRecovering, kInInit, kWaitingForIt };  // how the check is seen to be at the slave
  struct Case {
    const char* name;
    bool powerCycled;     // else fallen back to INIT, its station address kept
    bool hung;            // its application takes no state request
    int eepromBusyReads;  // its information area read slowly
    bool stopUnanswered;  // slave 1 leaves the stop's first try unanswered
    int broughtBack;      // the check's result
    Still still;
    int givenAtLeastMs;   // how long a power-cycled slave is given before the check lets it go
  };
  // The last row leaves the slave out of the checks for a while (its
  // restart failed).
  const Case cases[] = {
      {"a power-cycled slave whose application is not up yet", true, true, 1, false, 0, kRecovering, 1000},
      // The stop's try waits out most of its 700 ms reply time-out.
      {"the same, the stop's first try unanswered", true, true, 1, true, 0, kRecovering, 1000 + 600},
      {"a slave fallen back to INIT, its information area slow", false, false, 100, false, 1, kInInit, 0},
      // Its restart waits 500 ms for the state request; the click comes 20 ms in.
      {"a slave fallen back to INIT whose application hangs", false, true, 1, false, 0, kWaitingForIt, 0},
  };
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr int kWorkerLateMs = 300;
  ecsim::SimSlave& one = seg.Slave(1);
  ecsim::SimSlave& other = seg.Slave(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    one.Registers().Set16(0x2002, 0);
    other.eepromBusyReads = c.eepromBusyReads;
    if (c.powerCycled) other.PowerCycle();
    else other.FallToInit();
    other.hung = c.hung;
    // Under way once a power-cycled slave has its station address again;
    // a slave that fell back is taken up at once.
    std::atomic<bool> started{false}, checked{false};
    std::atomic<int> broughtBack{-1};
    steady_clock::time_point checkBegan;
    std::thread checker([&] {
      checkBegan = steady_clock::now();
      started = true;
      broughtBack = master->CheckSlaves();
      checked = true;
    });
    const std::shared_ptr<void> endChecker(nullptr, [&](void*) {
      if (checker.joinable()) checker.join();
    });
    const auto begun = [&] { return c.powerCycled ? other.StationAddress() == 0x1002 : started.load(); };
    ASSERT_TRUE(WaitFor(begun, 2000)) << "the check never took up the slave";
    std::this_thread::sleep_for(milliseconds(20));
    ASSERT_FALSE(checked.load()) << "the check was over before the click";
    one.silentMailbox = c.stopUnanswered ? 1 : 0;
    const long takenAtClick = one.sdoRequests.load();
    LateClick click(*master, kWorkerLateMs);
    const steady_clock::time_point clicked = click.clicked;
    // Slave 1 taking the stop's first request, and what the check is at
    // then; when the check lets a power-cycled slave go (its address taken
    // back, so that it is found again by its place).
    steady_clock::time_point takenAt{}, letGoAt{};
    bool stillAtIt = false;
    for (bool done = false; !done || takenAt == steady_clock::time_point{};) {
      done = checked;  // one more look after the check is over
      const auto now = steady_clock::now();
      if (takenAt == steady_clock::time_point{} && one.sdoRequests.load() > takenAtClick) {
        takenAt = now;
        stillAtIt = c.still == kRecovering ? other.StationAddress() == 0x1002
                    : c.still == kInInit   ? (other.AlStatus() & 0x0F) == ecat::EC_STATE_INIT
                                           : now - clicked < milliseconds(200);
      }
      if (c.powerCycled && letGoAt == steady_clock::time_point{} && other.StationAddress() == 0) letGoAt = now;
      if (now - clicked > seconds(5)) break;
      std::this_thread::sleep_for(microseconds(100));
    }
    click.Join();
    checker.join();
    ASSERT_NE(takenAt, steady_clock::time_point{}) << "the stop never reached slave 1";
    std::cout << "[ figure ] " << c.name << ": the stop taken by the slave after "
              << duration_cast<microseconds>(takenAt - clicked).count() << " us\n";
    EXPECT_TRUE(stillAtIt) << "the stop waited for the check to be done with the other slave";
    if (!c.stopUnanswered) EXPECT_LT(takenAt, click.workerAt) << "the stop waited for its worker";
    EXPECT_EQ(click.result, estop::Failure::kNone) << click.why;
    EXPECT_EQ(one.Registers().Get16(0x2002), 1);
    // The check's own outcome, its slave given the whole of its deadline.
    EXPECT_EQ(broughtBack.load(), c.broughtBack);
    EXPECT_EQ(other.AlStatus() & 0x0F, c.broughtBack ? ecat::EC_STATE_PRE_OP : ecat::EC_STATE_INIT);
    if (c.powerCycled) {
      ASSERT_NE(letGoAt, steady_clock::time_point{});
      EXPECT_GE(duration_cast<milliseconds>(letGoAt - checkBegan).count(), c.givenAtLeastMs);
    }
    // Well again for the next row.
    other.hung = false;
    other.eepromBusyReads = 1;
    if (&c == &cases[std::size(cases) - 1]) break;
    if (other.AlStatus() != ecat::EC_STATE_PRE_OP) EXPECT_EQ(master->CheckSlaves(), 1);
    int v = 0;
    EXPECT_TRUE(master->ReadRegister16(2, 0x0200, v, 1)) << master->GetLastErrorText();
  }
}

// While the slave check waits for a power-cycled slave (or one fallen back
// to INIT) whose application is slow to come up, it lets the others use
// the master between its steps, with the slave's whole deadline kept: the
// emergency stop's worker knows its outcome (its retries and failure
// included) while the check is still at the other slave, and so does an
// urgent caller (a watch of a moving axis). An ordinary caller still waits
// for the check, and a request to the slave being set up is not sent.
TEST_F(DriveAccessTest, TheSlaveCheckLetsTheStopAndUrgentCallersHaveTheLineBetweenItsSteps) {
  enum Caller { kStop, kUrgentRead, kUrgentReadOfItsSlave, kOrdinaryRead };
  struct Case {
    const char* name;
    bool powerCycled;  // else fallen back to INIT, its application hung
    Caller caller;
    int stopUnanswered;  // requests slave 1 takes without answering (-1 all)
  };
  const Case cases[] = {
      {"the stop's worker", true, kStop, 0},
      {"the stop's worker, its first try unanswered", true, kStop, 1},
      {"the stop's worker, every try unanswered", true, kStop, -1},
      {"a watch of another slave", true, kUrgentRead, 0},
      {"a watch of the slave being set up", true, kUrgentReadOfItsSlave, 0},
      {"an ordinary read of another slave", true, kOrdinaryRead, 0},
      // Last: a restart that failed is tried again only after a pause.
      {"a watch of another slave, beside a slave fallen back to INIT", false, kUrgentRead, 0},
  };
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  ecsim::SimSlave& one = seg.Slave(1);
  ecsim::SimSlave& other = seg.Slave(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    one.Registers().Set16(0x2002, 0);
    one.silentMailbox = 0;
    if (c.powerCycled) other.PowerCycle();
    else other.FallToInit();
    other.hung = true;
    std::atomic<bool> checked{false};
    std::atomic<int> broughtBack{-1};
    steady_clock::time_point checkBegan = steady_clock::now(), checkEnded;
    std::thread checker([&] {
      broughtBack = master->CheckSlaves();
      checkEnded = steady_clock::now();
      checked = true;
    });
    const std::shared_ptr<void> endChecker(nullptr, [&](void*) {
      if (checker.joinable()) checker.join();
    });
    // A power-cycled slave is under way once it has its station address
    // again; a slave that fell back is taken up at once.
    const auto begun = [&] { return !c.powerCycled || other.StationAddress() == 0x1002; };
    ASSERT_TRUE(WaitFor(begun, 2000)) << "the check never took up the slave";
    std::this_thread::sleep_for(milliseconds(20));
    ASSERT_FALSE(checked.load()) << "the check was over before the call";
    one.silentMailbox = c.stopUnanswered;
    const long otherTaken = other.sdoRequests.load();
    steady_clock::time_point calledAt, doneAt;
    // Whether the check was still at the other slave when the caller was
    // done: a power-cycled slave's address not yet taken back (so that it
    // is found again by its place); a restart waiting out its state
    // request's 500 ms.
    bool stillAtIt = false;
    const auto done = [&] {
      doneAt = steady_clock::now();
      stillAtIt = c.powerCycled ? other.StationAddress() == 0x1002 : doneAt - calledAt < milliseconds(250);
    };
    bool ok = false;
    int value = 0;
    std::string why;
    if (c.caller == kStop) {
      LateClick click(*master, 0, {}, done);
      click.Join();
      calledAt = click.clicked;
      ok = click.result == estop::Failure::kNone;
      why = click.why;
    } else {
      const uint8_t station = c.caller == kUrgentReadOfItsSlave ? 2 : 1;
      calledAt = steady_clock::now();
      std::thread call([&] {
        std::optional<CDriveAccessLock::Urgent> watch;
        if (c.caller != kOrdinaryRead) watch.emplace();
        ok = master->ReadRegister16(station, 0x0200, value, 1) != 0;
        why = master->GetLastErrorText();
        done();
        if (!ok && !master->LastFailureSteppedAside()) why += " (not told as stepped aside)";
      });
      call.join();
    }
    checker.join();
    one.silentMailbox = 0;
    std::cout << "[ figure ] " << c.name << ": done after " << duration_cast<milliseconds>(doneAt - calledAt).count()
              << " ms, the check over after " << duration_cast<milliseconds>(checkEnded - calledAt).count() << " ms\n";
    if (c.caller == kOrdinaryRead) {
      EXPECT_FALSE(stillAtIt) << "an ordinary caller went between the check's steps";
    } else {
      EXPECT_TRUE(stillAtIt) << "the caller waited for the check to be done with the other slave";
    }
    switch (c.caller) {
      case kStop:
        if (c.stopUnanswered < 0) {
          EXPECT_FALSE(ok) << "a stop never answered was told as sent";
          EXPECT_NE(why.find("0x2002"), std::string::npos) << why;
        } else {
          EXPECT_TRUE(ok) << why;
          EXPECT_EQ(one.Registers().Get16(0x2002), 1);
        }
        break;
      case kUrgentRead:
      case kOrdinaryRead:
        EXPECT_TRUE(ok) << why;
        EXPECT_EQ(value, 2101);
        break;
      case kUrgentReadOfItsSlave:
        // Its mailboxes half set up: nothing asked of it, the reason told.
        EXPECT_FALSE(ok);
        EXPECT_NE(why.find("being set up again by the slave check"), std::string::npos) << why;
        EXPECT_EQ(other.sdoRequests.load(), otherTaken) << "a request went to the slave being set up";
        break;
    }
    // The check's own outcome, the slave given the whole of its deadline
    // (a second for a power-cycled slave, half of it for a restart).
    EXPECT_EQ(broughtBack.load(), 0);
    EXPECT_EQ(other.AlStatus() & 0x0F, ecat::EC_STATE_INIT);
    EXPECT_GE(duration_cast<milliseconds>(checkEnded - checkBegan).count(), c.powerCycled ? 1000 : 500);
    // Well again for the next row.
    other.hung = false;
    if (&c == &cases[std::size(cases) - 1]) break;
    EXPECT_EQ(master->CheckSlaves(), 1);
    int v = 0;
    EXPECT_TRUE(master->ReadRegister16(2, 0x0200, v, 1)) << master->GetLastErrorText();
  }
}

// A stop to the very slave the check is bringing back goes once the check
// is done with it, also while an urgent caller of another slave (a watch
// looking every 10 ms) takes the line between the check's steps: it is not tried into the
// slave's half set-up mailboxes, nor told as not sent because of them.
TEST_F(DriveAccessTest, AStopToTheSlaveTheCheckBringsBackGoesOnceItIsBack) {
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  ecsim::SimSlave& other = seg.Slave(2);
  other.Registers().Set16(0x2002, 0);
  other.eepromBusyReads = 100;  // its information area read slowly: many steps
  other.FallToInit();
  std::atomic<bool> checked{false};
  std::atomic<int> broughtBack{-1};
  std::thread checker([&] {
    broughtBack = master->CheckSlaves();
    checked = true;
  });
  std::atomic<int> watchReads{0};
  std::thread watch([&] {
    const CDriveAccessLock::Urgent urgent;
    while (!checked) {
      int v = 0;
      if (master->ReadRegister16(1, 0x0200, v, 1)) ++watchReads;
      std::this_thread::sleep_for(milliseconds(10));
    }
  });
  const std::shared_ptr<void> end(nullptr, [&](void*) {
    if (checker.joinable()) checker.join();
    if (watch.joinable()) watch.join();
    other.eepromBusyReads = 1;
  });
  ASSERT_TRUE(WaitFor([&] { return master->Stack().SettingUp() == 2; }, 2000)) << "the check never took up the slave";
  LateClick click(*master, 0, {}, {}, 2);
  click.Join();
  checker.join();
  watch.join();
  EXPECT_EQ(broughtBack.load(), 1);
  EXPECT_GT(watchReads.load(), 0) << "the watch never had the line during the check";
  EXPECT_EQ(click.result, estop::Failure::kNone) << click.why;
  EXPECT_EQ(other.Registers().Get16(0x2002), 1);
  EXPECT_EQ(other.AlStatus() & 0x0F, ecat::EC_STATE_PRE_OP);
}

// The master in service may be replaced while another thread is in the
// middle of a request; the old one lives until that request is done. (A
// request may fail while the new master re-initialises the segment.)
TEST_F(DriveAccessTest, ReplacingTheMasterWhileInUse) {
  Build(1);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0}, calls{0};
  std::thread poller([&] {
    while (!stop) {
      auto m = sys.GetMaster();
      int v = 0;
      if (m && !m->ReadRegister16(1, 0x0200, v, 1)) ++failures;
      ++calls;
    }
  });
  for (int i = 0; i < 3; ++i) {
    auto fresh = std::make_shared<CECATMaster>(net.master, &sys);
    ASSERT_TRUE(fresh->OpenNetwork());
    sys.SetMaster(fresh);
  }
  master.reset();
  // A request caught by a re-initialisation ends by its 700 ms time-out.
  std::this_thread::sleep_for(milliseconds(800));
  int failuresBefore = failures;
  std::this_thread::sleep_for(milliseconds(100));
  stop = true;
  poller.join();
  EXPECT_GT(calls, 3);
  EXPECT_EQ(failures, failuresBefore) << "requests on the last master failed";
  int v = 0;
  EXPECT_TRUE(sys.GetMaster()->ReadRegister16(1, 0x0200, v, 1));
}

}  // namespace
