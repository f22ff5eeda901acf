// The motor sequences against the simulated drive on a pty, with the
// catalogue and register map of a shipped model database.
#include <gtest/gtest.h>

#include <algorithm>

#include "CSysParam.h"
#include "DriveServices.h"
#include "MotorLink.h"
#include "MotorParamList.h"
#include "MotorParamTransfer.h"
#include "MotorSequence.h"
#include "OverloadCurveTransfer.h"
#include "ParamsFixture.h"
#include "ProtectedAccess.h"
#include "ResistanceIdentify.h"

namespace {

class MotorSim : public ParamsDriveTest {
 protected:
  void SetUp() override {
    ParamsDriveTest::SetUp();
    if (HasFatalFailure()) return;
    motorSeq = sim::InstallMotorSequence(m_sim.Registers(), FastOptions());
    link.access = m_sys->GetDriveAccess();
    link.catalogue = m_sys.get();
    link.unlockValue = kProtectedAccessUnlockValue;
    link.readyLimitMs = 1500;
    m_sys->m_nConnected = 1;
  }
  static sim::MotorOptions FastOptions() {
    sim::MotorOptions o;
    o.storeMs = o.readyMs = o.curveMs = 150;
    o.identifyMs = 300;
    return o;
  }
  std::vector<uint32_t> Writes(uint16_t reg) { return requestlog::WritesTo(m_sim.RequestLog(), reg); }
  // The register wait the windows run on their queues, here on the test's
  // thread: 1 done, -1 the failed value, 0 a failed read or the time limit.
  int WaitRegister(uint16_t reg, int done, int failed, int limitMs) {
    int code = 0;
    PollRegisterRoutine(nullptr, link.access, reg, done, failed, limitMs, [&](int c, int) {
      if (c != 2) code = c;
    });
    return code;
  }
  std::shared_ptr<sim::MotorSequence> motorSeq;
  MotorLink link;
};

TEST_F(MotorSim, RotaryUploadPreparesThenReadsCheckedRows) {
  MotorParamRows rows = motor::BuildMotorRows(*m_sys, motor::TarnwickMotorForm(false, false));
  ASSERT_GT(rows.size(), 10u);
  auto row = [&](const std::string& code) -> MotorParamRow& {
    return *std::find_if(rows.begin(), rows.end(), [&](const MotorParamRow& r) { return r.code == code; });
  };
  m_sim.Registers().Set16(0x000B, 455);  // P0011 4.55 A
  m_sim.Registers().Set16(0x0016, 0xFFFF);
  row("P0011").checked = true;
  row("P0022").checked = true;
  m_sim.ClearRequestLog();
  const auto r = motor::UploadMotorRows(link, rows, true);
  EXPECT_EQ(r.code, motor::TransferCode::kDone);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(row("P0011").value, 455);
  EXPECT_EQ(row("P0022").value, 65535);  // unsigned 16-bit
  const std::vector<uint16_t> written = WrittenAddresses();
  EXPECT_EQ(written, (std::vector<uint16_t>{0x0500, 0x2006}));
  EXPECT_EQ(Writes(0x2006), std::vector<uint32_t>{2});

  // Nothing checked.
  for (auto& x : rows) x.checked = false;
  EXPECT_EQ(motor::UploadMotorRows(link, rows, false).code, motor::TransferCode::kNothing);
  // Link down.
  m_sys->m_nConnected = 0;
  EXPECT_EQ(motor::UploadMotorRows(link, rows, true).code, motor::TransferCode::kNotConnected);
}

TEST_F(MotorSim, DownloadWritesCheckedRowsAndStores) {
  MotorParamRows rows = {{"P0011", 350, true}, {"P0013", 2000, false}, {"P0105", 8388608, true},
                         {"P0001", 11, true}};  // P0001 is read-only
  m_sim.ClearRequestLog();
  const auto r = motor::DownloadMotorRows(link, rows);
  EXPECT_EQ(r.code, motor::TransferCode::kDone);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(WrittenAddresses(), (std::vector<uint16_t>{0x0500, 0x000B, 0x0105}));
  EXPECT_EQ(m_sim.Registers().Get16(0x000B), 350);
  EXPECT_EQ(m_sim.Registers().Get32(0x0105), 8388608u);

  // The store through 0x2006 and its progress wait (headless form).
  ASSERT_TRUE(link.Write16(0x2006, 1));
  EXPECT_EQ(WaitRegister(0x2006, 0, 3, 5000), 1);
  EXPECT_EQ(motorSeq->Stores(), 1);
  // After the store the ready flag drops and comes back.
  EXPECT_EQ(motor::WaitDriveReady(link), 1);

  // Only read-only rows: nothing written.
  EXPECT_EQ(motor::DownloadMotorRows(link, {{"P0001", 1, true}}).code, motor::TransferCode::kNothing);
}

TEST_F(MotorSim, DownloadRefusesValuesOutsideTheCatalogueBeforeAnyWrite) {
  // P0017 allows [0, 10000]; P0019 needs at least 1; 70000 does not fit 16 bits.
  MotorParamRows rows = {{"P0011", 100, true}, {"P0017", 20000, true}, {"P0019", 0, true}, {"P0022", 70000, true}};
  m_sim.ClearRequestLog();
  const auto r = motor::DownloadMotorRows(link, rows);
  EXPECT_EQ(r.code, motor::TransferCode::kRefused);
  EXPECT_EQ(r.refused.size(), 3u);
  EXPECT_TRUE(WrittenAddresses().empty());
}

TEST_F(MotorSim, StoreFailureAndBoundedReadyWait) {
  motorSeq->Options().storeResult = 3;
  ASSERT_TRUE(link.Write16(0x2006, 1));
  EXPECT_EQ(WaitRegister(0x2006, 0, 3, 5000), -1);
  // A drive whose ready flag stays down: the wait ends at its limit.
  motorSeq->Options().readyStuck = true;
  ASSERT_TRUE(link.Write16(0x2004, 1));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(motor::WaitDriveReady(link), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
}

TEST_F(MotorSim, WizardValuesWrittenInCodeOrderAndListed) {
  MotorParamRows rows = motor::BuildMotorRows(*m_sys, motor::TarnwickMotorForm(true, false));
  ASSERT_EQ(rows.size(), 19u);
  ParameterValueMap values = {{"P0011", 3.5}, {"P0022 ", 1.0}, {"P9999", 1}, {"", 2}, {"P0814", 90}};
  m_sim.ClearRequestLog();
  auto r = motor::ApplyWizardValues(link, values, true, rows);
  EXPECT_EQ(r.code, motor::TransferCode::kDone);
  EXPECT_EQ(WrittenAddresses(), (std::vector<uint16_t>{0x000B, 0x0016, 0x080E}));
  EXPECT_EQ(rows[0], (MotorParamRow{"P0011", 350, false}));
  // Out of range: refused, nothing written.
  m_sim.ClearRequestLog();
  r = motor::ApplyWizardValues(link, {{"P0814", 500}}, true, rows);
  EXPECT_EQ(r.code, motor::TransferCode::kRefused);
  ASSERT_EQ(r.refused.size(), 1u);
  EXPECT_EQ(r.refused[0], "过载保护增益超出设定范围[25, 400]");
  EXPECT_TRUE(WrittenAddresses().empty());
}

TEST_F(MotorSim, ResistanceAndInductanceIdentification) {
  std::string message;
  m_sim.ClearRequestLog();
  const rlident::Values checks = {{"P0011", 2.8}, {"P0015", 8.4}};
  link.sleep = [](int) {};  // the 3000 ms after the restart
  ASSERT_EQ(rlident::StartIdentification(link, checks, checks, message, nullptr), rlident::Start::kStarted);
  EXPECT_EQ(WrittenAddresses(), (std::vector<uint16_t>{0x0500, 0x000B, 0x000F, 0x2004, 0x2011}));
  int state = 0;
  for (int i = 0; i < 40 && (state = rlident::MonitorPass(link)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(state, 1);
  std::string r, l;
  rlident::ReadResult(link, r, l);
  EXPECT_EQ(r, "2.840");
  EXPECT_EQ(l, "12.30");

  // A range failure stops at once; a drive not ready refuses.
  m_sim.ClearRequestLog();
  EXPECT_EQ(rlident::StartIdentification(link, {{"P0011", 700}}, checks, message, nullptr),
            rlident::Start::kRangeRefused);
  EXPECT_NE(message.find("超出设定范围"), std::string::npos);
  EXPECT_EQ(WrittenAddresses(), std::vector<uint16_t>{0x0500});
  m_sim.Registers().Set16(0x2028, 0x2000);
  EXPECT_EQ(rlident::StartIdentification(link, checks, checks, message, nullptr), rlident::Start::kNotReady);
  // A fault during the run.
  m_sim.Registers().Set16(0x2028, 0x1000);
  motorSeq->Options().identifyFault = true;
  ASSERT_EQ(rlident::StartIdentification(link, checks, checks, message, nullptr), rlident::Start::kStarted);
  for (int i = 0; i < 40 && (state = rlident::MonitorPass(link)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(state, -1);
}

// The card's sequences, their steps in the card's order on the test's
// thread: the wait for 0x3003 between them, the restart question answered
// by `restart`; every text recorded in `shown`.
class CurveSim : public MotorSim {
 protected:
  bool Keep(const overload::Step& s) {
    shown.insert(shown.end(), s.messages.begin(), s.messages.end());
    return s.goOn;
  }
  bool CommandDone() {
    return WaitRegister(overload::kCommandRegister, overload::kCommandDone, overload::kCommandFailed,
                        overload::kCommandLimitMs) == 1;
  }
  bool Upload(overload::Store store, OverloadCurveData& curve, overload::Factors& f) {
    overload::Factors read = f;
    if (!Keep(overload::StartUpload(link, store, read)) || !CommandDone()) return false;
    if (!Keep(overload::FinishUpload(link, curve))) return false;
    f = read;
    return true;
  }
  bool Download(overload::Store store, bool directDrive, const OverloadCurveData& curve) {
    if (!Keep(overload::StartDownload(link, store, directDrive, curve))) return false;
    const bool stored = CommandDone();
    if (stored) {
      shown.push_back(overload::kRestartQuestion);
      if (restart) overload::Restart(link);
    }
    shown.push_back(overload::DownloadEnd(stored));
    return stored;
  }
  std::vector<std::string> shown;
  bool restart = true;
};

TEST_F(CurveSim, AFreshDriveUploadsItsFactoryCurve) {
  OverloadCurveData curve;
  overload::Factors f;
  ASSERT_TRUE(Upload(overload::Store::kDrive, curve, f));
  ASSERT_EQ(curve.points.size(), 55u);
  EXPECT_EQ(curve.motorId, 1);
  EXPECT_DOUBLE_EQ(curve.power, 0.40);
  // Times fall with the current, none of them 0: about 310 s at 115 %, 4.9 s at 460.6 %.
  EXPECT_DOUBLE_EQ(curve.points[0].time, 310.1);
  EXPECT_DOUBLE_EQ(curve.points[54].time, 4.9);
  for (size_t i = 1; i < curve.points.size(); ++i) EXPECT_LT(curve.points[i].time, curve.points[i - 1].time) << i;
}

TEST_F(CurveSim, UploadGives55PointsAndDownloadStoresTheBlock) {
  OverloadCurveData stored;
  stored.motorId = 7;
  stored.power = 0.75;
  for (int i = 0; i < 55; ++i) stored.points.push_back({i + 1, 0, 300.0 - i * 5});
  motorSeq->SetCurveStore(1, overload::EncodeBlock(stored));
  m_sim.Registers().Set16(0x0817, 90);
  OverloadCurveData curve;
  overload::Factors f;
  ASSERT_TRUE(Upload(overload::Store::kMotor, curve, f));
  EXPECT_EQ(f.compression, 90);
  ASSERT_EQ(curve.points.size(), 55u);
  EXPECT_EQ(curve.motorId, 7);
  EXPECT_DOUBLE_EQ(curve.power, 0.75);
  EXPECT_DOUBLE_EQ(curve.points[54].current, 460.6);
  EXPECT_DOUBLE_EQ(curve.points[54].time, 30.0);
  EXPECT_EQ(Writes(0x3003), std::vector<uint32_t>{4});
  EXPECT_EQ(shown.back(), "上传过载曲线成功！");

  // Download to the drive's store: block, command 1, the restart on Yes.
  curve.points.resize(3);
  m_sim.ClearRequestLog();
  shown.clear();
  ASSERT_TRUE(Download(overload::Store::kDrive, false, curve));
  EXPECT_EQ(Writes(0x3003), std::vector<uint32_t>{1});
  EXPECT_EQ(Writes(0x2004), std::vector<uint32_t>{1});
  const std::vector<uint8_t> block = motorSeq->CurveStore(0);
  EXPECT_EQ(block, overload::EncodeBlock(curve));
  EXPECT_EQ(shown.back(), "下载电机过载曲线参数成功！");
}

TEST_F(CurveSim, DownloadErrorPaths) {
  OverloadCurveData curve;
  curve.power = 0.75;
  curve.points = {{1, 115, 10}};
  // Servo on.
  m_sim.Registers().Set16(0x2028, 0x2000);
  EXPECT_FALSE(Download(overload::Store::kDrive, false, curve));
  EXPECT_EQ(shown.back(), "伺服使能状态下无法下载！");
  m_sim.Registers().Set16(0x2028, 0x1000);
  // Power does not match P0012 (0.75 kW in the catalogue).
  curve.power = 1.5;
  EXPECT_FALSE(Download(overload::Store::kDrive, false, curve));
  EXPECT_EQ(shown.back(), "设置的电机功率与当前连接的电机不匹配！");
  curve.power = 0.75;
  // No points, and a time out of range: nothing sent.
  m_sim.ClearRequestLog();
  OverloadCurveData empty = curve;
  empty.points.clear();
  EXPECT_FALSE(Download(overload::Store::kDrive, false, empty));
  OverloadCurveData big = curve;
  big.points[0].time = 7000;
  EXPECT_FALSE(Download(overload::Store::kDrive, false, big));
  EXPECT_TRUE(WrittenAddresses().empty());
  // The store fails: the failure text, never the success one.
  motorSeq->Options().curveResult = 5;
  shown.clear();
  EXPECT_FALSE(Download(overload::Store::kDrive, false, curve));
  EXPECT_EQ(shown, (std::vector<std::string>{"下载电机过载曲线参数失败！"}));
  // A failed upload leaves the curve as it was.
  OverloadCurveData kept = curve;
  overload::Factors f;
  EXPECT_FALSE(Upload(overload::Store::kDrive, kept, f));
  EXPECT_EQ(kept.points, curve.points);
}

// A sequence told to stop (its card closed) writes nothing more from there
// and leaves no text, success least of all. A download stopped after its
// block leaves both stores as they were: the block alone stores nothing.
TEST_F(CurveSim, AStoppedSequenceWritesNothingMore) {
  OverloadCurveData curve;
  curve.power = 0.75;
  curve.points = {{1, 115, 10}};
  const std::vector<uint8_t> stores[2] = {motorSeq->CurveStore(0), motorSeq->CurveStore(1)};
  struct Case {
    int stopAt;  // the stop flag is up from its stopAt-th look on
    std::vector<uint16_t> written;
  };
  for (const Case& c : {Case{1, {}}, Case{2, {overload::kBlockStart}}}) {
    SCOPED_TRACE(c.stopAt);
    m_sim.ClearRequestLog();
    int looks = 0;
    const overload::Step s = overload::StartDownload(link, overload::Store::kMotor, false, curve,
                                                     [&] { return ++looks >= c.stopAt; });
    EXPECT_FALSE(s.goOn);
    EXPECT_TRUE(s.messages.empty());
    EXPECT_EQ(WrittenAddresses(), c.written);
  }
  EXPECT_EQ(motorSeq->CurveStore(0), stores[0]);
  EXPECT_EQ(motorSeq->CurveStore(1), stores[1]);
  // The upload reads, then stops before its command; the factors stay.
  m_sim.ClearRequestLog();
  overload::Factors f{30, 40};
  const overload::Step s = overload::StartUpload(link, overload::Store::kDrive, f, [] { return true; });
  EXPECT_FALSE(s.goOn);
  EXPECT_TRUE(s.messages.empty());
  EXPECT_TRUE(WrittenAddresses().empty());
  EXPECT_EQ(f.compression, 30);
  EXPECT_EQ(f.gain, 40);
}

TEST_F(CurveSim, FactorsAndSelection) {
  m_sim.ClearRequestLog();
  EXPECT_FALSE(Keep(overload::WriteFactors(link, {20, 100})));
  EXPECT_EQ(shown.back(), "电流压缩倍数超出范围[25,400]。");
  EXPECT_FALSE(Keep(overload::WriteFactors(link, {100, 401})));
  EXPECT_EQ(shown.back(), "过载保护增益超出范围[25,400]。");
  EXPECT_TRUE(WrittenAddresses().empty());
  EXPECT_TRUE(Keep(overload::WriteFactors(link, {50, 200})));
  EXPECT_EQ(shown.back(), "更新成功");
  EXPECT_EQ(WrittenAddresses(), (std::vector<uint16_t>{0x0817, 0x080E}));
  EXPECT_TRUE(Keep(overload::WriteSelection(link, 2)));
  int sel = 0;
  EXPECT_TRUE(Keep(overload::ReadSelection(link, sel)));
  EXPECT_EQ(sel, 2);
}

}  // namespace
