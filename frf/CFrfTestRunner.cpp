#include "CFrfTestRunner.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "CInterfaceModbusRtu.h"
#include "CThread.h"
#include "FrfAnalysis.h"
#include "IFrfTestSink.h"
#include "orvane.h"

using namespace frf;

namespace {

constexpr uint16_t kStatusWord = 0x2028, kStartCondition = 0x301C, kCapabilities = 0x303C, kPrepare = 0x3042,
                   kTestType = 0x3038, kSamplingMode = 0x310A, kPreTrigger = 0x3113, kTriggerPosition = 0x3116,
                   kSampleFrequency = 0x3033, kPattern = 0x3043, kAmplitude = 0x3039, kSpeed = 0x3035,
                   kSegmentStatus = 0x3037, kRunCommand = 0x3001, kRun = 0x3036, kMode = 0x3000, kServo = 0x3008,
                   kErrorWord = 0x303B, kPage = 0x3107, kUploaded = 0x303E, kNotch3 = 0x0710, kNotch4 = 0x0713;
constexpr uint32_t kModeTest = 50, kModeEnded = 40;
constexpr uint32_t kExitTimeoutMs = 2000;

}  // namespace

CFrfTestRunner::CFrfTestRunner(IFrfTestSink& sink) : m_sink(&sink) {}

void CFrfTestRunner::DetachSink() {
  std::lock_guard lock(m_sinkLock);
  m_sink = nullptr;
}

void CFrfTestRunner::ReportProgress(int block, int run) {
  std::lock_guard lock(m_sinkLock);
  if (m_sink) m_sink->ReportProgress(block, run);
}

void CFrfTestRunner::ReportTestEnded(int status) {
  std::lock_guard lock(m_sinkLock);
  if (m_sink) m_sink->ReportTestEnded(status);
}

void CFrfTestRunner::ReportMessage(const std::string& text) {
  std::lock_guard lock(m_sinkLock);
  if (m_sink) m_sink->ReportMessage(text);
}

CFrfTestRunner::~CFrfTestRunner() {
  WaitThreadsEnded();
  std::lock_guard lock(m_resultLock);
  m_results.DeleteAll();
}

std::vector<double>& CFrfTestRunner::AnalysisBuffer() {
  static std::vector<double> s_NewRetOPBuf(kRunSamples, 0.0);
  return s_NewRetOPBuf;
}

bool CFrfTestRunner::Write(uint16_t reg, uint32_t value, int tries) {
  return m_pDrive && m_pDrive->WriteRegister16(reg, value, tries) == 1;
}

bool CFrfTestRunner::Read(uint16_t reg, uint32_t& value, int tries) {
  return m_pDrive && m_pDrive->ReadRegister16(reg, value, tries) == 1;
}

bool CFrfTestRunner::CheckServoStatus(CInterfaceModbusRtu* drive, std::string& message) {
  uint32_t word = 0;
  if (!drive || drive->ReadRegister16(kStatusWord, word, kTries) != 1) {
    message = "设备通信已断开！";
    return false;
  }
  switch ((word >> 12) & 3) {
    case 1: return true;
    case 0: message = "设备未准备好！"; break;
    case 2: message = "设备使能冲突！"; break;
    default: message = "设备故障！"; break;
  }
  return false;
}

bool CFrfTestRunner::CheckH2F28(CInterfaceModbusRtu* drive) {
  uint32_t word = 0;
  if (!drive || drive->ReadRegister16(kStartCondition, word, kTries) != 1) return false;
  return (word & 0x8000) == 0 && (word & 0x4000) != 0;
}

bool CFrfTestRunner::CheckMechanismAnalysisVersion(CInterfaceModbusRtu* drive) {
  uint32_t word = 0;
  if (!drive) return false;
  if (drive->ReadRegister16(kCapabilities, word, kTries) != 1) return true;  // an older drive that cannot say
  return (word & 0x0008) != 0;
}

bool CFrfTestRunner::PrepareDrive(CInterfaceModbusRtu* drive, const FrfTestParams& params, std::string& message,
                                  const std::function<bool()>& stopped, bool* poleMissing) {
  message.clear();
  if (poleMissing) *poleMissing = false;
  const auto goOn = [&] { return !stopped || !stopped(); };
  if (!drive) return false;
  if (!CheckServoStatus(drive, message) || !goOn()) return false;
  if (drive->VerifyPoleIdentification()) {
    if (poleMissing) *poleMissing = true;
    return false;
  }
  if (!goOn()) return false;
  if (!CheckH2F28(drive) || !goOn()) return false;
  if (!CheckMechanismAnalysisVersion(drive) || !goOn()) return false;
  if (drive->WriteRegister16(kPrepare, 1, kTries) != 1 || !goOn()) return false;
  return drive->WriteRegister16(kTestType, static_cast<uint32_t>(params.testType + 1), kTries) == 1;
}

bool CFrfTestRunner::PrepareStart(const FrfTestParams& params, std::string& message) {
  message.clear();
  if (!m_pDrive) return false;
  StopThreads();
  if (!PrepareDrive(m_pDrive, params, message)) return false;
  m_params = params;
  return true;
}

void CFrfTestRunner::StartThreads(const FrfTestParams& params) {
  m_params = params;
  StartThreads();
}

void CFrfTestRunner::StartThreads() {
  ClearResults();
  m_pHeartBeat = std::make_shared<CThread>();
  m_pHeartBeat->m_dwExitTimeout = kExitTimeoutMs;
  m_pHeartBeat->m_pCustomData = this;
  m_pHeartBeat->Start([this](CThread* t) { Thread_HeartBeat(t); });
  m_pMotion = std::make_shared<CThread>();
  m_pMotion->m_dwExitTimeout = kExitTimeoutMs;
  m_pMotion->m_pCustomData = this;
  m_pMotion->Start([this](CThread* t) { Thread_Motion(t); });
}

void CFrfTestRunner::StopHeartBeat() {
  if (m_pHeartBeat) m_pHeartBeat->SetQuit();
  m_pHeartBeat.reset();
}

void CFrfTestRunner::StopMotion() {
  if (m_pMotion) m_pMotion->SetQuit();
  m_pMotion.reset();
}

void CFrfTestRunner::StopThreads() {
  StopHeartBeat();
  StopMotion();
}

bool CFrfTestRunner::IsMotionRunning() const { return m_pMotion && !m_pMotion->HasEnded(); }

namespace {
void WaitEnded(const std::shared_ptr<CThread>& worker) {
  while (worker && worker->HasThread() && !worker->HasEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

std::function<void()> CFrfTestRunner::QuitThreads() {
  std::erase_if(m_quitting, [](const std::shared_ptr<CThread>& t) { return t->HasEnded(); });
  std::vector<std::shared_ptr<CThread>> workers;
  for (std::shared_ptr<CThread>* t : {&m_pHeartBeat, &m_pMotion}) {
    if (!*t) continue;
    (*t)->SetQuit();
    workers.push_back(*t);
    m_quitting.push_back(std::move(*t));
    t->reset();
  }
  return [workers] {
    for (const std::shared_ptr<CThread>& t : workers) WaitEnded(t);
  };
}

void CFrfTestRunner::WaitThreadsEnded() {
  StopThreads();
  for (const std::shared_ptr<CThread>& t : m_quitting) {
    t->SetQuit();
    WaitEnded(t);
  }
  m_quitting.clear();
}

void CFrfTestRunner::Stop() { StopDrive(m_pDrive); }

bool CFrfTestRunner::StopDrive(CInterfaceModbusRtu* drive) {
  if (!drive) return false;
  bool ok = drive->WriteRegister16(kServo, 0, kTries) == 1;
  ok = drive->WriteRegister16(kRun, 0, kTries) == 1 && ok;
  return drive->WriteRegister16(kMode, kModeEnded, kTries) == 1 && ok;
}

bool CFrfTestRunner::WriteNotchFrequencies(int frequency3, int frequency4) {
  return WriteNotchFrequencies(m_pDrive, frequency3, frequency4);
}

bool CFrfTestRunner::WriteNotchFrequencies(CInterfaceModbusRtu* drive, int frequency3, int frequency4) {
  if (!drive || drive->WriteRegister16(kNotch3, static_cast<uint32_t>(frequency3), kTries) != 1) return false;
  return drive->WriteRegister16(kNotch4, static_cast<uint32_t>(frequency4), kTries) == 1;
}

void CFrfTestRunner::Thread_HeartBeat(CThread* thread) {
  while (!thread->IsQuit()) {
    Write(kMode, kModeTest);
    thread->WaitQuit(kHeartBeatMs);
  }
}

bool CFrfTestRunner::SingleSampleInitPara() {
  bool ok = Write(kSamplingMode, 3);
  ok = Write(kPreTrigger, 0) && ok;
  ok = Write(kTriggerPosition, 0) && ok;
  return ok;
}

bool CFrfTestRunner::DownTestPatternCondition() {
  if (Write(kPattern, 1)) m_bLimit4000 = true;
  return true;
}

bool CFrfTestRunner::DownJiLiCond() {
  if (m_params.amplitude < 0 || m_params.amplitude > 150) {
    ReportMessage("电流幅值参数超限[0, 150].");
    return false;
  }
  orvane::setSpeedAmplitude(static_cast<double>(m_params.amplitude));
  return Write(kAmplitude, static_cast<uint32_t>(m_params.amplitude));
}

bool CFrfTestRunner::DownSpeedCond() {
  if (m_params.speed < -100 || m_params.speed > 100) {
    ReportMessage("运动速度参数超限[-100, 100].");
    return false;
  }
  return Write(kSpeed, static_cast<uint32_t>(m_params.speed) & 0xFFFF);
}

bool CFrfTestRunner::BeginRigAnaly() {
  if (!SingleSampleInitPara()) return false;
  uint32_t fs = 0;
  if (!Read(kSampleFrequency, fs)) return false;
  m_nSampleFrequency = static_cast<int>(fs);
  DownTestPatternCondition();
  if (!DownJiLiCond() || !DownSpeedCond()) return false;
  if (!Write(kSegmentStatus, 0) || !Write(kRunCommand, 0) || !Write(kRun, 0)) return false;
  Write(kMode, kModeTest);
  return Write(kServo, 1) && Write(kRun, 1);
}

void CFrfTestRunner::NewCharToWord(const uint8_t* bytes, double* samples) {
  for (int i = 0; i < kRunSamples; ++i)
    samples[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
}

bool CFrfTestRunner::UploadRun(CThread* thread, int run) {
  for (int s = 0; s < 4; ++s) {
    for (;;) {
      if (thread->IsQuit()) return false;
      uint32_t status = 0;
      if (!Read(kSegmentStatus, status, 3)) {
        if (thread->IsQuit()) return false;  // the read was cut short by the stop
        ReportTestEnded(kStatusCommunication);
        return false;
      }
      if ((status & 3) == 3) break;
      uint32_t error = 0;
      if ((status & 4) || !Read(kErrorWord, error) || (error & 3)) {
        if (thread->IsQuit()) return false;  // the read was cut short by the stop
        ReportTestEnded(kStatusDriveError);
        return false;
      }
      if (!thread->WaitQuit(static_cast<uint32_t>(m_pauses.poll))) return false;
    }
    for (int p = 0; p < 2; ++p) {
      Write(kPage, static_cast<uint32_t>(p));
      for (int b = 0; b < kBlocksPerPage; ++b) {
        uint8_t block[128] = {};
        if (thread->IsQuit()) return false;
        const int index = b + (2 * s + p) * kBlocksPerPage;
        ReportProgress(index, run);
        if (m_pDrive->ReadBlock(static_cast<uint16_t>(b), block) != 1) {
          // A run with a block missing would be analysed from stale or zero
          // samples: the test ends as a communication failure instead.
          if (thread->IsQuit()) return false;
          ReportTestEnded(kStatusCommunication);
          return false;
        }
        std::memcpy(m_runBuffer.data() + index * 128, block, 128);
        if (!thread->WaitQuit(static_cast<uint32_t>(m_pauses.block))) return false;
      }
    }
    Write(kUploaded, 2);
    if (!thread->WaitQuit(static_cast<uint32_t>(m_pauses.segment))) return false;
  }
  return true;
}

void CFrfTestRunner::Thread_Motion(CThread* thread) {
  ReportProgress(0, 0);
  for (int k = 0; k < m_params.runs; ++k) {
    if (!Write(kPrepare, 1) || !BeginRigAnaly()) {
      if (!thread->IsQuit()) ReportTestEnded(kStatusCommunication);
      return;
    }
    if (!UploadRun(thread, k)) return;
    Write(kPage, 0);
    Write(kRun, 0);
    Write(kServo, 0);
    Write(kMode, kModeEnded);
    NewCharToWord(m_runBuffer.data(), AnalysisBuffer().data());
    const int status = DoParse();
    if (status != kStatusDone) {
      ReportTestEnded(status);
      return;
    }
    if (!thread->WaitQuit(static_cast<uint32_t>(m_pauses.run))) return;
  }
  ReportTestEnded(kStatusDone);
}

int CFrfTestRunner::DoParse() {
  FrfRunAnalysis run = AnalyseRun(AnalysisBuffer().data(), m_nSampleFrequency.load(), m_bLimit4000.load(),
                                  m_params.amplitude, [this](const std::string& text) { ReportMessage(text); });
  if (run.status != kStatusDone) return run.status;
  auto* item = new FltResultItem(std::move(run.item));
  std::lock_guard lock(m_resultLock);
  m_frequency = std::move(run.frequency);
  m_results.Add(item, item);
  return kStatusDone;
}

std::vector<FltResultItem> CFrfTestRunner::Results() const {
  std::lock_guard lock(m_resultLock);
  std::vector<FltResultItem> out;
  for (FltResultItem* item : m_results.m_array) out.push_back(*item);
  return out;
}

std::vector<double> CFrfTestRunner::FrequencyAxis() const {
  std::lock_guard lock(m_resultLock);
  return m_frequency;
}

void CFrfTestRunner::ClearResults() {
  std::lock_guard lock(m_resultLock);
  m_results.DeleteAll();
}
