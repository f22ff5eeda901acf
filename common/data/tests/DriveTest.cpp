// End to end against the simulated drive on a pseudo-terminal whose
// register map comes from the same parameter database the program loads:
// connecting through the configured port (and the fallback over the other
// ports), loading the catalogue, and reading and writing by code.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "CSysParam.h"
#include "DataPrompts.h"
#include "DriveServices.h"
#include "DriveSim.h"
#include "EmergencyStopWrite.h"
#include "LinkOperations.h"
#include "ParamOperations.h"
#include "ProtectedAccess.h"
#include "RiriDataFixture.h"
#include "SimRegisterLoader.h"
#include "common/ini/GbkText.h"

namespace {

// A serial device that never answers; records what was sent to it.
class SilentDevice {
 public:
  SilentDevice() {
    char name[128];
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) std::abort();
    m_path = name;
    fcntl(m_master, F_SETFL, O_NONBLOCK);
  }
  ~SilentDevice() {
    close(m_slave);
    close(m_master);
  }
  std::vector<uint8_t> Received() {
    std::vector<uint8_t> out;
    uint8_t buf[256];
    long n;
    while ((n = read(m_master, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    return out;
  }
  const std::string& Path() const { return m_path; }

 private:
  int m_master = -1, m_slave = -1;
  std::string m_path;
};

class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_GT(LoadSimRegistersFromDatabase(m_data.data + "Devices/ECAT_210.5.mdb", m_sim.Registers(), &error), 80)
        << error;
    m_path = m_sim.Start();
    dataprompt::SetHandler([this](void*, const std::string& text, unsigned buttons) {
      m_prompts.push_back(text);
      return buttons == dataprompt::kYesNo ? m_answer : static_cast<int>(dataprompt::kIdOk);
    });
  }
  void TearDown() override {
    dataprompt::SetHandler(nullptr);
    m_sim.Stop();
  }
  void WriteConfig(const std::string& serial, const std::string& setting = "") {
    std::string text = "[SerialPort]\r\n" + serial +
                       "ComBaud=57600\r\nModAddr=1\r\nProtocol=8-N-2\r\n[Database]\r\nDSN=ECAT_210.5.mdb\r\n"
                       "[Setting]\r\nEnableReconnect=1\r\n" + setting;
    ASSERT_TRUE(tw::WriteGbkTextFile(m_data.data + "config.ini", text));
  }
  std::vector<sim::RequestRecord> Requests(uint8_t function) {
    std::vector<sim::RequestRecord> out;
    for (auto& r : m_sim.RequestLog())
      if (r.function == function) out.push_back(r);
    return out;
  }

  TempRiriData m_data;
  sim::DriveSim m_sim;
  std::string m_path;
  std::vector<std::string> m_prompts;
  int m_answer = dataprompt::kIdNo;
};

TEST_F(DriveTest, ConnectsLoadsAndReadsAndWritesByCode) {
  WriteConfig("ComNum=5\r\nDevice5=" + m_path + "\r\n");
  CSysParam sys;
  sys.m_nModelCode = 2;
  ASSERT_TRUE(sys.LoadAll());
  CInterfaceModbusRtu* drive = sys.GetDriveAccess();
  ASSERT_TRUE(IsPortOpen(drive));
  EXPECT_EQ(sys.ComNum, 5);
  EXPECT_EQ(Requests(0x45).size(), 1u) << "one link check";
  EXPECT_TRUE(Requests(0x06).size() >= 1u) << "the scope stream is stopped on the configured port";
  EXPECT_EQ(sys.Connect(), 0) << "a second connect while the port is open does nothing";

  sim::RegisterMap& regs = m_sim.Registers();
  ASSERT_TRUE(sys.ReadDeviceType());
  EXPECT_EQ(sys.m_nConnected.load(), 1);
  EXPECT_EQ(sys.m_nDeviceType.load(), 31305) << "the device type comes from the same database";

  // Reads: sign, width, decimals and both word orders.
  struct ReadCase {
    const char* code;
    uint16_t reg;
    int width;
    uint32_t raw;
    double value;
    const char* text;
  } reads[] = {
      {"P0805", 0x0805, 16, 0xFFFB, -0.5, "-0.5"},       {"P0600", 0x0600, 16, 0xFFFF, 6553.5, "6553.5"},
      {"P1410", 0x140A, 16, 0xFFFF, -1, "-1"},           {"P1420", 0x1414, 16, 12345, 12.345, "12.345"},
      {"P0942", 0x092A, 16, 7, 70, "70"},                {"P0121", 0x0115, 16, 0x0018, 24, "0x18"},
      {"P1351", 0x1333, 32, 0xFFFE1DC0, -123456, "-123456"}, {"P0105", 0x0105, 32, 0x80000000u, 2147483648.0, "2147483648"},
  };
  for (int order : {0, 1}) {
    regs.Set16(0x0A05, static_cast<uint16_t>(order));
    ASSERT_TRUE(sys.ReadDeviceType());
    ASSERT_EQ(sys.GetWordOrder(), order);
    for (const auto& c : reads) {
      SCOPED_TRACE(std::string(c.code) + " word order " + std::to_string(order));
      if (c.width == 16) regs.Set16(c.reg, static_cast<uint16_t>(c.raw));
      else regs.Set32(c.reg, c.raw);
      double value = 0;
      ASSERT_TRUE(ReadParamValue(c.code, drive, value, 3));
      EXPECT_DOUBLE_EQ(value, c.value);
      std::string text;
      ASSERT_TRUE(ReadParamText(c.code, drive, text, 3));
      EXPECT_EQ(text, c.text);
    }
  }

  // Writes land in the registers the database names, in the word order.
  regs.Set16(0x0A05, 1);
  ASSERT_TRUE(sys.ReadDeviceType());
  ASSERT_TRUE(WriteParamValue("P1351", drive, -70000));
  EXPECT_EQ(regs.Get32(0x1333), static_cast<uint32_t>(-70000));
  EXPECT_EQ(regs.Get16(0x1333), static_cast<uint16_t>(static_cast<uint32_t>(-70000) & 0xFFFF)) << "low word first";
  ASSERT_TRUE(WriteParamValue("P0602", drive, 31.84));
  EXPECT_EQ(regs.Get16(0x0602), 3184);
  ASSERT_TRUE(WriteParamValue("P0805", drive, -12.3));
  EXPECT_EQ(regs.Get16(0x0805), static_cast<uint16_t>(-123));

  // Codes outside the catalogue and default records cost no drive traffic.
  m_sim.ClearRequestLog();
  double value = 42;
  EXPECT_FALSE(ReadParamValue("P7777", drive, value, 3));
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(WriteParamValue("P0500", drive, 1)) << "unlisted registers are not in the catalogue";
  sys.UpdateParameter("P7777", [](CDBPARAMETER&) {});
  EXPECT_FALSE(WriteParamValue("P7777", drive, 1)) << "a record of width 0 is never written";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(m_sim.RequestLog().empty());

  // Shown texts of the refresh path.
  CDBPARAMETER p;
  ASSERT_TRUE(sys.FindParameter("P0300", p));
  regs.Set16(0x0300, 2);
  ASSERT_TRUE(RefreshParamText(p, drive, 1));
  EXPECT_EQ(p.ValueText, "报警复位");
  regs.Set16(0x0300, 33);
  ASSERT_TRUE(RefreshParamText(p, drive, 1));
  EXPECT_EQ(p.ValueText, "") << "a value that is no option";
  ASSERT_TRUE(sys.FindParameter("P0936", p));
  regs.Set32(0x0924, static_cast<uint32_t>(-5));
  ASSERT_TRUE(RefreshParamText(p, drive, 1));
  EXPECT_EQ(p.ValueText, "-5");
  m_sim.GetFaults().DropReplies();
  EXPECT_FALSE(RefreshParamText(p, drive, 2));
  EXPECT_EQ(p.ValueText, "--");
}

TEST_F(DriveTest, DriveStateAndServoChecks) {
  WriteConfig("ComNum=5\r\nDevice5=" + m_path + "\r\n");
  CSysParam sys;
  ASSERT_TRUE(sys.LoadAll());
  CInterfaceModbusRtu* drive = sys.GetDriveAccess();
  sim::RegisterMap& regs = m_sim.Registers();
  struct { uint16_t status; int state; const char* message; } cases[] = {
      {0x1000, kDriveReady, nullptr},
      {0x2000, kDriveEnabled, "设备使能冲突！"},
      {0x3FFF, kDriveFault, "设备故障！"},
      {0x0000, kDriveNotReady, "设备未准备好！"},
  };
  for (const auto& c : cases) {
    regs.Set16(0x2028, c.status);
    EXPECT_EQ(GetDriveState(drive, 1), c.state) << c.status;
    m_prompts.clear();
    EXPECT_EQ(CheckServoReady(nullptr, drive), c.message ? 0 : 1);
    EXPECT_EQ(m_prompts, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }

  // The pole rule: the drive access's check (the tuning and FRF starts) and
  // the settings' reads (the motion and precision windows) agree, and
  // neither asks anything (the windows ask, on their own thread). Missing
  // only for the families 1 and 3 while 0x3044 reads 0; a failed read lets
  // the action go on.
  int opened = 0;
  sys.m_onPoleIdentify = [&] { ++opened; };
  const uint16_t type = regs.Get16(0x0100);
  const struct {
    uint16_t deviceType;
    int poleState;  // -1: the read refused
    bool missing;
  } poles[] = {{1105, 0, true},  {1305, 0, true},  {31305, 0, true}, {1105, 1, false}, {1305, 2, false},
               {1205, 0, false}, {1005, 0, false}, {21405, 0, false}, {1105, -1, false}};
  for (const auto& c : poles) {
    SCOPED_TRACE(std::to_string(c.deviceType) + " / " + std::to_string(c.poleState));
    regs.Set16(0x0100, c.deviceType);
    m_sim.GetFaults().Clear();
    if (c.poleState < 0) m_sim.GetFaults().SetException(0x3044, 4, sim::Faults::kAlways, 0x03);
    else regs.Set16(0x3044, static_cast<uint16_t>(c.poleState));
    m_answer = dataprompt::kIdYes;
    m_prompts.clear();
    EXPECT_EQ(sys.PoleIdentificationMissing(drive), c.missing);
    EXPECT_EQ(drive->VerifyPoleIdentification(), c.missing ? 1 : 0);
    EXPECT_EQ(sys.CheckPoleIdentification(drive), c.missing ? 1 : 0);
    EXPECT_TRUE(m_prompts.empty());
    EXPECT_EQ(opened, 0);
  }
  m_sim.GetFaults().Clear();
  regs.Set16(0x0100, type);
  regs.Set16(0x3044, 1);

  // A lost drive reads as no answer after the tries.
  m_sim.GetFaults().DropReplies();
  EXPECT_EQ(GetDriveState(drive, 2), kDriveNoAnswer);
  EXPECT_FALSE(sys.ReadDeviceType());
  EXPECT_EQ(sys.m_nConnected.load(), 0);
  m_prompts.clear();
  EXPECT_EQ(CheckServoReady(nullptr, drive), 0);
  EXPECT_EQ(m_prompts, std::vector<std::string>{"设备通信已断开！"});
}

TEST_F(DriveTest, FactoryPermissionOnlyForADriveThatAnswers) {
  WriteConfig("ComNum=5\r\nDevice5=" + m_path + "\r\n", "StartFactoryPermissions=1\r\n");
  {
    CSysParam sys;
    sys.LoadSettings();
    ASSERT_TRUE(sys.Connect());
    auto writes = Requests(0x06);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().address, kProtectedAccessRegister);
    EXPECT_EQ(writes.back().values, std::vector<uint16_t>{kProtectedAccessUnlockValue});
  }
  m_sim.ClearRequestLog();
  m_sim.GetFaults().DropReplies();
  CSysParam sys;
  sys.LoadSettings();
  EXPECT_FALSE(sys.Connect());
  for (const auto& r : Requests(0x06)) EXPECT_NE(r.address, kProtectedAccessRegister);
}

TEST_F(DriveTest, FallbackFindsTheDriveOnAnotherPortAndWritesNothingElsewhere) {
  SilentDevice silent;
  // COM3 is configured but has no device; COM4 is a device that never
  // answers; the drive is on COM5.
  WriteConfig("ComNum=3\r\nDevice4=" + silent.Path() + "\r\nDevice5=" + m_path + "\r\n",
              "StartFactoryPermissions=1\r\n");
  {
    CSysParam sys;
    sys.LoadSettings();
    ASSERT_TRUE(sys.Connect());
    EXPECT_EQ(sys.ComNum, 5);
    std::vector<uint8_t> atSilent = silent.Received();
    // Only the read-only device query reached the silent device.
    ASSERT_EQ(atSilent.size(), 8u);
    EXPECT_EQ(atSilent[1], 0x45);
    EXPECT_EQ(Requests(0x45).size(), 1u);
    auto writes = Requests(0x06);
    ASSERT_EQ(writes.size(), 1u) << "only the unlock, after the drive answered";
    EXPECT_EQ(writes[0].address, kProtectedAccessRegister);
  }
  std::string text;
  tw::ReadGbkTextFile(m_data.data + "config.ini", text);
  EXPECT_NE(text.find("ComNum=5\r\n"), std::string::npos) << "the found port is saved";

  // No drive anywhere: nothing opens for good, the number stays. (The
  // drive's pty number is freed and soon another program's: COM5 goes too.)
  m_sim.Stop();
  CPortTable::RemoveAlias(5);
  WriteConfig("ComNum=3\r\nDevice4=" + silent.Path() + "\r\n");
  CSysParam sys;
  sys.LoadSettings();
  EXPECT_FALSE(sys.Connect());
  EXPECT_EQ(sys.ComNum, 3);
  EXPECT_FALSE(IsPortOpen(sys.GetDriveAccess()));
}

// An emergency stop clicked while the connect asks a device on another port
// whether it is a drive: nothing but that read-only query reaches the
// device, and the stop, held until the port is closed again, is told it did
// not reach a drive; the connect then finds the drive on the next port.
TEST_F(DriveTest, AStopClickedWhileAnotherPortIsAskedIsNotWrittenToADeviceThatIsNoDrive) {
  SilentDevice silent;
  WriteConfig("ComNum=3\r\nDevice4=" + silent.Path() + "\r\nDevice5=" + m_path + "\r\n");
  CSysParam sys;
  sys.LoadSettings();
  CModbusRTUOper& oper = sys.GetOper();
  std::unique_ptr<CDriveAccessLock::Turn> turn;
  std::atomic<bool> asking{false}, clicked{false};
  estop::Failure outcome = estop::Failure::kNone;
  std::thread clicker([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!asking && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
    turn = std::make_unique<CDriveAccessLock::Turn>(oper.Lock());  // the click
    estop::HandFirstTry(*turn, &oper, 1);
    clicked = true;
    const CDriveAccessLock::First mine(turn.get());
    outcome = estop::WriteSerial(&oper, 1);
  });
  {
    // The click comes as the first device's query goes out.
    const CModbusRTU2::BeforeWrite hold([&](const std::vector<uint8_t>& request) {
      if (request[1] != 0x45 || asking) return;
      asking = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!clicked && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    EXPECT_TRUE(sys.Connect());
  }
  clicker.join();
  turn.reset();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(sys.ComNum, 5);
  const std::vector<uint8_t> atSilent = silent.Received();
  ASSERT_EQ(atSilent.size(), 8u) << "the stop was written to a device that never answered as a drive";
  EXPECT_EQ(atSilent[1], 0x45);
  EXPECT_EQ(outcome, estop::Failure::kPortClosed) << "the stop is told it did not reach a drive";
}

// A connect whose link check the drive left unanswered (it came up after
// the check, or the reply was lost): the drive found by the device-type
// read is asked the link check once more, right behind that read, so the
// link knows the port's peer answers it. Once per opening: a peer that
// never answers it (a plain Modbus slave) is not asked again and again.
TEST_F(DriveTest, ADriveFoundAfterItsConnectLostTheLinkCheckIsAskedItOnceMore) {
  WriteConfig("ComNum=5\r\nDevice5=" + m_path + "\r\n");
  CSysParam sys;
  sys.LoadSettings();
  const auto checkFollowsTheTypeRead = [&] {
    const auto log = m_sim.RequestLog();
    for (size_t i = 0; i + 1 < log.size(); ++i)
      if (log[i].function == 0x03 && log[i].address == 0x0100) return log[i + 1].function == 0x45;
    return false;
  };
  struct Case {
    const char* name;
    int checkRepliesLost;  // of the drive's replies to the link check
    size_t checksAfterConnect;
  } cases[] = {
      {"check answered at the connect", 0, 1},
      {"check lost at the connect", 1, 2},
      {"check never answered", sim::Faults::kAlways, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClosePort(sys.GetDriveAccess());
    m_sim.ClearRequestLog();
    m_sim.GetFaults().Clear();
    if (c.checkRepliesLost) {
      m_sim.GetFaults().ApplyTo(0x45);
      m_sim.GetFaults().DropReplies(c.checkRepliesLost);
    }
    EXPECT_EQ(sys.Connect(), c.checkRepliesLost ? 0 : 1);
    ASSERT_TRUE(IsPortOpen(sys.GetDriveAccess()));
    ASSERT_EQ(Requests(0x45).size(), 1u);
    for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(sys.ReadDeviceType());
    EXPECT_EQ(Requests(0x45).size(), c.checksAfterConnect);
    if (c.checksAfterConnect > 1) EXPECT_TRUE(checkFollowsTheTypeRead());
  }
  m_sim.GetFaults().Clear();
}

}  // namespace
