// Parameters by code, the settings object's drive checks, the station
// adapter the shared windows use and the master replaced in service, over
// the veth segment with a dictionary selected as after a scan.

#include "EcatDriveAccessFixture.h"

using namespace std::chrono;
using namespace ecat;
using ectest::AddVar;
using ectest::DriveAccessTest;
using ectest::MsSince;
using ectest::WaitFor;

namespace {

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
