#include "CRepeatSampler.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>

#include "CInterfaceModbusRtu.h"
#include "CThread.h"
#include "LanguageTexts.h"
#include "ScopeRegisters.h"
#include "ScopeTexts.h"

using namespace scopereg;

int SeriesRun::Length() const {
  size_t n = std::max(samples.di.size(), samples.dout.size());
  for (const auto& v : samples.values) n = std::max(n, v.size());
  return static_cast<int>(n);
}

std::string RunFilePath(const std::string& folder, int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&t, &local);
  char name[64];
  std::strftime(name, sizeof name, "%Y_%m%d_%H-%M-%S", &local);
  return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name + ".csv";
}

bool ResetRunFolder(const std::string& folder, const std::function<void(const std::string&)>& discard) {
  std::error_code ec;
  if (discard && std::filesystem::exists(folder, ec)) discard(folder);
  std::filesystem::remove_all(folder, ec);
  // The program's wave-file folder may not be there yet: it is made too.
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

CRepeatSampler::CRepeatSampler(ScopeDrive drive, Callbacks callbacks)
    : m_drive(std::move(drive)), m_callbacks(std::move(callbacks)) {}

CRepeatSampler::~CRepeatSampler() { Stop(); }

void CRepeatSampler::Start(const SeriesSettings& settings) {
  Stop();
  m_paused = false;
  m_worker = std::make_unique<CThread>();
  m_worker->m_dwExitTimeout = 2000;
  m_worker->Start([this, settings](CThread*) {
    const int runs = Run(settings);
    if (!CThread::CurrentQuitRequested() && m_callbacks.ended) m_callbacks.ended(runs);
  });
}

void CRepeatSampler::Stop() { m_worker.reset(); }

bool CRepeatSampler::IsRunning() const { return m_worker && !m_worker->HasEnded(); }

void CRepeatSampler::Message(const std::string& text) {
  if (!CThread::CurrentQuitRequested() && m_callbacks.message) m_callbacks.message(text);
}

int CRepeatSampler::Run(const SeriesSettings& s) {
  CInterfaceModbusRtu* drive = m_drive.access;
  if (!drive) return 0;
  const auto quit = [] { return CThread::CurrentQuitRequested(); };
  const auto commError = [&] {
    Message(FormatLangText(GetLangString("IDS_NewScopeView_56"), {m_drive.lastError()}));
  };

  // The set-up goes to the registers of the scope protocol, 32-bit levels
  // included; the start word follows with each run.
  for (int i = 0; i < 10; ++i) {
    const int ok = kBlockWide[i]
                       ? drive->WriteRegister32(kBlockRegister[i], static_cast<uint32_t>(s.block[static_cast<size_t>(i)]),
                                                m_drive.wordOrder(), kTries)
                       : drive->WriteRegister16(kBlockRegister[i], static_cast<uint32_t>(s.block[static_cast<size_t>(i)]) & 0xFFFF,
                                                kTries);
    if (quit()) return 0;
    if (!ok) return commError(), 0;
  }
  ResetRunFolder(s.folder, s.discardRuns);

  const ScopeFileTexts texts = ScopeFileTexts::FromLanguage();
  ScopeRecordingInfo info;
  std::copy(s.block.begin(), s.block.begin() + 10, info.setup.begin());
  info.samplePeriodMs = s.samplePeriodMs;
  info.basePeriodMs = s.basePeriodMs;
  info.params = s.params;
  std::array<std::string, 4> names;
  for (size_t k = 0; k < 4; ++k) names[k] = s.setup.channels[k].name;

  const int count = std::clamp(s.count, 1, 100);
  const int blocks = CScopeUpload::BlocksPerPage(s.scopePoints);
  int taken = 0;
  for (int number = 1; number <= count; ++number) {
    while (m_paused.load())
      if (!CThread::Pause(100)) return taken;
    if (quit()) return taken;
    if (m_callbacks.progress)
      m_callbacks.progress(0, CScopeUpload::PagesOfMode(s.setup.mode, s.pagesByMode) * blocks);
    if (!drive->WriteRegister16(kRunControl, 1, kTries)) return quit() ? taken : (commError(), taken);
    if (!CThread::Pause(5)) return taken;

    std::optional<CaptureResult> capture;
    CScopeUpload upload(m_drive, {[this](uint64_t, int running, int total) {
                                    if (m_callbacks.progress) m_callbacks.progress(running, total);
                                  },
                                  [&capture](const CaptureResult& r) { capture = r; },
                                  {}});
    upload.SetPagesByMode(s.pagesByMode);
    upload.SetFailureReport([this](uint64_t, const std::string& text) { Message(text); });
    upload.SetSeriesTexts(true);
    const int uploaded = upload.Run(s.setup, s.scopePoints, static_cast<uint64_t>(number));
    if (quit()) return taken;
    if (!uploaded || !capture) return Message("Sample out!"), taken;

    SeriesRun run;
    run.number = number;
    run.time = static_cast<int64_t>(std::time(nullptr));
    run.setup = s.setup;
    run.samples = std::move(capture->samples);
    run.path = RunFilePath(s.folder, run.time);
    // Two runs within one second keep both files.
    for (int k = 2; std::filesystem::exists(run.path) && k < 1000; ++k)
      run.path = RunFilePath(s.folder, run.time).insert(RunFilePath(s.folder, run.time).size() - 4, "_" + std::to_string(k));
    info.startTime = run.time;
    const ScopeResult saved = WriteScopeCsvTab(run.path, info, names, run.samples.values, run.samples.di,
                                               run.samples.dout, texts);
    if (m_callbacks.run) m_callbacks.run(run);
    ++taken;
    if (!saved.ok) {
      Message(saved.message);
      Message("Save sample data failed!");
      return taken;
    }
    if (number == count) break;
    if (!CThread::Pause(static_cast<uint32_t>(std::max(s.pauseMs, 0)))) return taken;
  }
  return taken;
}

bool LoadRunFiles(const std::vector<std::string>& paths, const std::array<CChannelInfo, 4>& channels,
                  std::vector<SeriesRun>& runs, double* samplePeriodMs, std::string* failedPath) {
  return LoadRunFiles(
      paths, [&channels](const std::array<int, 4>&) { return channels; }, runs, samplePeriodMs, failedPath);
}

bool LoadRunFiles(const std::vector<std::string>& paths, const ChannelsForCodes& channelsForCodes,
                  std::vector<SeriesRun>& runs, double* samplePeriodMs, std::string* failedPath) {
  const ScopeFileTexts texts = ScopeFileTexts::FromLanguage();
  int number = 0;
  std::array<CChannelInfo, 4> channelsByFile;
  for (const auto& path : paths) {
    ScopeLoadedFile file;
    const ScopeResult r = ReadScopeCsv(path, texts, file);
    if (!r.ok || file.rows <= 0) {
      if (failedPath) *failedPath = path;
      return false;
    }
    const auto codes = file.info.Codes();
    if (number == 0) {
      if (samplePeriodMs) *samplePeriodMs = file.info.samplePeriodMs;
      if (channelsForCodes) channelsByFile = channelsForCodes(codes);
    }
    SeriesRun run;
    run.number = ++number;
    run.time = file.info.startTime;
    run.path = path;
    for (size_t k = 0; k < 4; ++k) {
      run.setup.channels[k] = channelsByFile[k];
      run.setup.channels[k].code = codes[k];
      const CChannel& ch = file.live.ch[k];
      if (codes[k] > 0x7F || (codes[k] > 0 && k < 2))
        run.samples.values[k].assign(ch.m_samples.begin(), ch.m_samples.begin() + std::min<size_t>(ch.m_count, ch.m_samples.size()));
    }
    const auto words = [](const CDIDOChannel& c) {
      return std::vector<int32_t>(c.m_samples.begin(), c.m_samples.begin() + std::min<size_t>(c.m_count, c.m_samples.size()));
    };
    if (IsStateChannel(2, codes[2])) run.samples.di = words(file.live.di);
    if (IsStateChannel(3, codes[3])) run.samples.dout = words(file.live.dout);
    runs.push_back(std::move(run));
  }
  return true;
}
