// scope-tool: the oscilloscope engine from the command line, for tests and
// scripts. Captures, streams and reads wave files against a drive on a
// serial port (or the simulated drive's pty).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CModbusStreamPort.h"
#include "CNumberText.h"
#include "CPortTable.h"
#include "CScopeStream.h"
#include "CScopeUpload.h"
#include "GbkText.h"
#include "LanguageTexts.h"
#include "LinkOperations.h"
#include "ScopeCatalogueFile.h"
#include "CContinuousBuffer.h"
#include "ScopeLiveChannels.h"
#include "ScopeRegisters.h"
#include "ScopeSetup.h"
#include "ScopeWaveFile.h"

namespace {

const char kUsage[] =
    "Usage: scope-tool COMMAND [options]\n"
    "Commands:\n"
    "  capture   arm a triggered capture (or with --no-arm upload the one in the drive),\n"
    "            upload and decode it\n"
    "  stream    stream continuously for --frames frames, with autosave files\n"
    "  read      read a wave file and print what it holds\n"
    "  compare   load --with FILE as the compare waveform of the recording --csv FILE\n"
    "Link options (capture, stream):\n"
    "  --port PATH          serial device or pty of the drive (required)\n"
    "  --baud N             line rate (default 115200), 8 data bits, no parity, 2 stop bits\n"
    "  --station N          station address (default 1)\n"
    "  --word-order 0|1     word order of 32-bit values (default 0)\n"
    "Set-up options:\n"
    "  --catalogue FILE     scope channels, one a line: code,name,sign,precision,min,max\n"
    "  --channels A,B,C,D   channel codes 1-4 (default 130,131,133,186; 0 = off)\n"
    "  --interval N         sampling-interval multiplier (default 1; stream 60)\n"
    "  --mode N             sampling mode (capture default 10; stream 11)\n"
    "  --trigger-a S,C,L    trigger A source, condition, level in engineering units\n"
    "  --trigger-b S,C,L    trigger B likewise\n"
    "  --logic N            0 A, 1 A and B, 2 A or B (default 0)\n"
    "  --pre PERCENT        pre-trigger position 0-100 (default 30)\n"
    "  --points N           sample-memory words per page (default 4096)\n"
    "  --timeout MS         give up waiting for the capture (default 20000)\n"
    "Output options:\n"
    "  --raw FILE           the uploaded sample memory, as it came\n"
    "  --dump FILE          decoded samples, one row a sample: ch1..ch4 (%.17g), DI, DO\n"
    "  --csv FILE           a wave file of the capture; for read and compare: the file to read\n"
    "  --with FILE          compare: the compare waveform\n"
    "  --frames N           stream: frames to take (default 1000)\n"
    "  --folder DIR         stream: folder of the autosave and stop files (default .)\n"
    "  --language FILE      language file of the wave-file texts\n";

int Fail(const std::string& msg) {
  std::cerr << "scope-tool: " << msg << "\n";
  return 2;
}

// The numbers of a comma list that main has found to be one (NumberList).
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> v;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    double number = 0;
    numtext::ParseDecimal(item, &number);
    v.push_back(number);
  }
  return v;
}

// An integer option, or fallback when it is not given; main has refused any
// that is not a whole number before.
int IntegerOption(const std::map<std::string, std::string>& o, const char* name, int fallback) {
  const auto it = o.find(name);
  int64_t v = fallback;
  if (it != o.end()) numtext::ParseDecimalInteger(it->second, INT32_MIN, INT32_MAX, &v);
  return static_cast<int>(v);
}

// A comma list whose items are whole numbers, except that from index
// decimalFrom on (when given) they may be decimal numbers.
bool NumberList(const std::string& text, size_t decimalFrom) {
  std::stringstream ss(text);
  std::string item;
  for (size_t i = 0; std::getline(ss, item, ','); ++i) {
    const bool ok = decimalFrom && i >= decimalFrom ? numtext::ParseDecimal(item, nullptr)
                                                    : numtext::ParseDecimalInteger(item, INT32_MIN, INT32_MAX, nullptr);
    if (!ok) return false;
  }
  return true;
}

void Dump(const std::string& path, const SampleBuffers& s) {
  std::string out;
  size_t n = std::max(s.di.size(), s.dout.size());
  for (const auto& v : s.values) n = std::max(n, v.size());
  char buf[256];
  for (size_t i = 0; i < n; ++i) {
    double v[4];
    for (size_t c = 0; c < 4; ++c) v[c] = i < s.values[c].size() ? s.values[c][i] : 0.0;
    std::snprintf(buf, sizeof buf, "%.17g,%.17g,%.17g,%.17g,%d,%d\n", v[0], v[1], v[2], v[3],
                  i < s.di.size() ? s.di[i] : 0, i < s.dout.size() ? s.dout[i] : 0);
    out += buf;
  }
  if (!tw::WriteFileBytes(path, out)) std::cerr << "scope-tool: cannot write " << path << "\n";
}

struct Link {
  CModbusRTU2 master;
  CSimpleLinkContext context{&master};
  CModbusRTUOper oper{context};
  CModbusStreamPort port{oper};
  ScopeDrive drive;
  bool Open(std::map<std::string, std::string>& o, std::string& error) {
    if (o["--port"].empty()) return error = "--port is required", false;
    context.m_nModAddr = IntegerOption(o, "--station", 1);
    context.m_nWordOrder = IntegerOption(o, "--word-order", 0);
    CPortTable::SetAlias(250, o["--port"]);
    if (!OpenComPort(250, &master, IntegerOption(o, "--baud", 115200), 0, 2))
      return error = "cannot open " + o["--port"], false;
    drive = MakeSerialScopeDrive(oper, &port);
    // A drive still streaming from an earlier run is silenced first.
    port.StopScopeStream();
    return true;
  }
  ~Link() { ClosePort(&oper); }
};

ScopeCardState CardFromOptions(std::map<std::string, std::string>& o, const std::vector<CChannelInfo>& catalogue,
                               bool stream) {
  ScopeCardState card;
  const std::vector<double> codes = Numbers(o.count("--channels") ? o["--channels"] : "130,131,133,186");
  for (size_t c = 0; c < 4; ++c)
    card.channels[c] = CatalogueChannel(catalogue, c < codes.size() ? static_cast<int>(codes[c]) : 0);
  card.interval = IntegerOption(o, "--interval", stream ? 60 : 1);
  TriggerInputs& t = card.trigger;
  auto trigger = [&](const char* opt, int& source, int& condition, double& level) {
    if (!o.count(opt)) return;
    auto v = Numbers(o[opt]);
    v.resize(3, 0);
    source = static_cast<int>(v[0]), condition = static_cast<int>(v[1]), level = v[2];
  };
  trigger("--trigger-a", t.sourceA, t.conditionA, t.levelA);
  trigger("--trigger-b", t.sourceB, t.conditionB, t.levelB);
  t.logic = IntegerOption(o, "--logic", 0);
  t.prePercent = IntegerOption(o, "--pre", 30);
  t.points = IntegerOption(o, "--points", 4096);
  return card;
}

ScopeRecordingInfo InfoOf(const SetupBlock& block, int firstSample, double period, double base) {
  ScopeRecordingInfo info;
  for (size_t i = 0; i < 10; ++i) info.setup[i] = block[i];
  info.firstSample = firstSample;
  info.samplePeriodMs = period;
  info.basePeriodMs = base;
  info.startTime = static_cast<int64_t>(std::time(nullptr));
  return info;
}

std::array<std::string, 4> NamesOf(const CaptureSetup& setup) {
  return {setup.channels[0].name, setup.channels[1].name, setup.channels[2].name, setup.channels[3].name};
}

int Capture(std::map<std::string, std::string>& o, const std::vector<CChannelInfo>& catalogue) {
  Link link;
  std::string error;
  if (!link.Open(o, error)) return Fail(error);
  const BaseFrequency base = ReadBaseFrequency(link.drive);
  ScopeCardState card = CardFromOptions(o, catalogue, false);
  card.basePeriodMs = base.periodMs;
  CollectedSetup c;
  ScopeResult r = CollectSetup(link.drive, card, c);
  if (!r.ok) return Fail(r.message.empty() ? "the pre-trigger position must lie in [0, 100]" : r.message);
  if (o.count("--mode")) c.block[0] = c.setup.mode = IntegerOption(o, "--mode", 0);
  if (o.count("--no-arm")) {
    // The capture in the drive is decoded with the drive's own set-up, as
    // the window does: its channels, interval and (unless --mode says
    // otherwise) its sampling mode, whatever --channels and --interval say.
    DriveSetupReadBack back;
    r = ReadBackDriveConfig(link.drive, catalogue, c.setup.channels, card.trigger.points, back);
    if (!r.ok) return Fail(r.message);
    for (size_t k = 0; k < 4; ++k) c.setup.channels[k] = CatalogueChannel(catalogue, back.codes[k]);
    if (!o.count("--mode")) c.block[0] = c.setup.mode = back.mode;
    c.block[1] = back.interval;
    c.block[2] = ChannelWord(back.codes[0], back.codes[1]);
    c.block[3] = ChannelWord(back.codes[2], back.codes[3]);
    c.samplePeriodMs = back.interval * base.periodMs;
  } else {
    r = WriteTriggerConfig(link.drive, c.block);
    if (!r.ok) return Fail(r.message);
  }

  std::mutex lock;
  std::condition_variable cv;
  bool finished = false, lost = false;
  CaptureResult result;
  CScopeUpload upload(link.drive, {{}, [&](const CaptureResult& res) {
                                     std::lock_guard<std::mutex> g(lock);
                                     result = res;
                                     finished = true;
                                     cv.notify_all();
                                   },
                                   [&](uint64_t) {
                                     std::lock_guard<std::mutex> g(lock);
                                     lost = finished = true;
                                     cv.notify_all();
                                   }});
  const auto started = std::chrono::steady_clock::now();
  upload.Start(c.setup, card.trigger.points);
  const int timeout = IntegerOption(o, "--timeout", 20000);
  {
    std::unique_lock<std::mutex> g(lock);
    cv.wait_for(g, std::chrono::milliseconds(timeout), [&] { return finished; });
  }
  upload.Stop();
  if (!finished) {
    StopCapture(link.drive);
    return Fail("the drive did not complete the capture in time");
  }
  if (lost) return Fail("communication failed (last error " + std::to_string(link.drive.lastError()) + ")");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (o.count("--raw")) tw::WriteFileBytes(o["--raw"], std::string(result.image.begin(), result.image.end()));
  if (o.count("--dump")) Dump(o["--dump"], result.samples);
  std::printf("mode %d, %zu bytes, trigger position %d, depth %d, mark %d, first sample %d, %.3f s\n", c.setup.mode,
              result.image.size(), result.triggerPosition, result.depth, result.noDataMark, result.FirstSample(), seconds);
  if (result.badCapture) return Fail("bad capture: trigger position or depth outside the channel length");
  for (size_t ch = 0; ch < 4; ++ch) std::printf("channel %zu: %zu samples\n", ch + 1, result.samples.values[ch].size());
  std::printf("DI: %zu samples, DO: %zu samples\n", result.samples.di.size(), result.samples.dout.size());
  if (o.count("--csv")) {
    ScopeLiveChannels live;
    LoadCapture(c.setup, result.samples, live);
    const ScopeRecordingInfo info = InfoOf(c.block, result.FirstSample(), c.samplePeriodMs, base.periodMs);
    const int length = live.Length();
    r = WriteScopeCsv(o["--csv"], info, live, NamesOf(c.setup),
                      length == 1000 || length == 2000 || length == 4000 ? 1 : 0, ScopeFileTexts::FromLanguage());
    if (!r.ok) return Fail(r.message);
  }
  return 0;
}

int Stream(std::map<std::string, std::string>& o, const std::vector<CChannelInfo>& catalogue) {
  Link link;
  std::string error;
  if (!link.Open(o, error)) return Fail(error);
  const BaseFrequency base = ReadBaseFrequency(link.drive);
  ScopeCardState card = CardFromOptions(o, catalogue, true);
  CaptureSetup setup;
  setup.channels = card.channels;
  setup.mode = IntegerOption(o, "--mode", kStreamMode);
  const std::string folder = o.count("--folder") ? o["--folder"] : ".";
  const long want = IntegerOption(o, "--frames", 1000);
  const ScopeFileTexts texts = ScopeFileTexts::FromLanguage();
  SetupBlock block{};
  block[0] = setup.mode, block[1] = card.interval;
  block[2] = ChannelWord(setup.channels[0].code, setup.channels[1].code);
  block[3] = ChannelWord(setup.channels[2].code, setup.channels[3].code);
  const ScopeRecordingInfo info = InfoOf(block, 0, card.interval * base.periodMs, base.periodMs);
  int files = 0;
  CContinuousBuffer buffer([&](const ScopeLiveChannels& live) {
    const ScopeResult w = WriteScopeCsvNewFile(folder, std::time(nullptr), info, live, NamesOf(setup), texts);
    if (w.ok) ++files;
    else std::cerr << "scope-tool: autosave failed: " << w.message << "\n";
    return w.ok;
  });
  std::mutex lock;
  std::condition_variable cv;
  long frames = 0;
  bool done = false, lost = false, silent = false, saveFailed = false;
  CScopeStream stream(link.drive, {[&](StreamFrame&& f) {
                                     const auto r = buffer.Append(f, setup.channels, {}, {});
                                     std::lock_guard<std::mutex> g(lock);
                                     saveFailed = saveFailed || r.saveFailed;
                                     if (++frames >= want || r.saveFailed) done = true;
                                     cv.notify_all();
                                   },
                                   [&] {
                                     std::lock_guard<std::mutex> g(lock);
                                     lost = done = true;
                                     cv.notify_all();
                                   },
                                   [&] {
                                     std::lock_guard<std::mutex> g(lock);
                                     silent = done = true;
                                     cv.notify_all();
                                   }});
  ScopeResult r = stream.Start(setup, card.interval, base.periodMs);
  if (!r.ok) return Fail(r.message);
  {
    std::unique_lock<std::mutex> g(lock);
    cv.wait_for(g, std::chrono::seconds(600), [&] { return done; });
  }
  stream.Stop();
  if (saveFailed) return Fail("the stream was stopped: a full recording could not be saved in " + folder);
  if (buffer.Channels().Length() > 0) {
    const ScopeResult w = WriteScopeCsvNewFile(folder, std::time(nullptr), info, buffer.Channels(), NamesOf(setup), texts);
    if (w.ok) ++files;
  }
  const CScopeStream::Stats s = stream.GetStats();
  std::printf("frames %llu, good %llu, bad sum %llu, lost %llu, dropped %llu, max queue %zu, files %d\n",
              (unsigned long long)s.received, (unsigned long long)s.good, (unsigned long long)s.badSum,
              (unsigned long long)s.lost, (unsigned long long)s.droppedLength, s.maxQueueDepth, files);
  if (lost) return Fail("communication lost");
  if (silent)
    return Fail("no stream frames from the drive for " + std::to_string(stream.SilenceLimitMs()) + " ms: the stream has stopped");
  return 0;
}

int Read(std::map<std::string, std::string>& o) {
  if (o["--csv"].empty()) return Fail("--csv FILE is required");
  ScopeLoadedFile f;
  const ScopeResult r = ReadScopeCsv(o["--csv"], ScopeFileTexts::FromLanguage(), f);
  if (!r.ok) return Fail(r.message);
  const auto codes = f.info.Codes();
  std::printf("version %s, %d rows, mode %d, interval %d, codes %d,%d,%d,%d, period %.6f ms, base %.6f ms\n",
              f.version.c_str(), f.rows, f.info.setup[0], f.info.setup[1], codes[0], codes[1], codes[2], codes[3],
              f.info.samplePeriodMs, f.info.basePeriodMs);
  if (o.count("--dump")) {
    SampleBuffers s;
    for (size_t c = 0; c < 4; ++c)
      s.values[c].assign(f.live.ch[c].m_samples.begin(), f.live.ch[c].m_samples.begin() + f.live.ch[c].m_count);
    s.di.assign(f.live.di.m_samples.begin(), f.live.di.m_samples.begin() + f.live.di.m_count);
    s.dout.assign(f.live.dout.m_samples.begin(), f.live.dout.m_samples.begin() + f.live.dout.m_count);
    Dump(o["--dump"], s);
  }
  return 0;
}

int Compare(std::map<std::string, std::string>& o) {
  if (o["--csv"].empty() || o["--with"].empty()) return Fail("--csv FILE and --with FILE are required");
  const ScopeFileTexts texts = ScopeFileTexts::FromLanguage();
  ScopeLoadedFile f;
  ScopeResult r = ReadScopeCsv(o["--csv"], texts, f);
  if (!r.ok) return Fail(r.message);
  std::array<CChannel, 4> compare;
  r = ReadCompareCsv(o["--with"], texts, f.info, [](int code) { return "CH" + std::to_string(code); }, compare);
  if (!r.ok) return Fail(r.message);
  for (size_t c = 0; c < 4; ++c) {
    if (compare[c].m_count == 0) continue;
    double worst = 0;
    const int n = std::min(compare[c].m_count, f.live.ch[c].m_count);
    for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(compare[c].m_samples[i] - f.live.ch[c].m_samples[i]));
    std::printf("%s: %d samples, largest difference %.3f\n", compare[c].m_name.c_str(), compare[c].m_count, worst);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::cout << kUsage;
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  std::map<std::string, std::string> o;
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--no-arm") {
      o[opt] = "1";
      continue;
    }
    if (opt.rfind("--", 0) != 0 || i + 1 >= argc) return Fail("bad option " + opt + " (see scope-tool --help)");
    o[opt] = argv[++i];
  }
  // Every number an option gives is read whole: "12abc", "abc" or "nan" is a
  // usage error, never 0 or the number it starts with.
  static const char* const kIntegerOptions[] = {"--baud",  "--station", "--word-order", "--interval", "--mode",
                                                "--logic", "--pre",     "--points",     "--timeout",  "--frames"};
  for (const char* name : kIntegerOptions)
    if (o.count(name) && !numtext::ParseDecimalInteger(o[name], INT32_MIN, INT32_MAX, nullptr))
      return Fail(std::string(name) + " " + o[name] + ": not a whole number (see scope-tool --help)");
  if (o.count("--channels") && !NumberList(o["--channels"], 0))
    return Fail("--channels " + o["--channels"] + ": not a list of channel codes (see scope-tool --help)");
  for (const char* name : {"--trigger-a", "--trigger-b"})
    if (o.count(name) && !NumberList(o[name], 2))
      return Fail(std::string(name) + " " + o[name] + ": expected source,condition,level (see scope-tool --help)");
  if (o.count("--language")) SetLanguageFilePath(o["--language"]);
  else LoadLanguageSetting();
  std::vector<CChannelInfo> catalogue;
  if (o.count("--catalogue")) {
    std::string error;
    if (!LoadScopeCatalogueFile(o["--catalogue"], catalogue, error)) return Fail(error);
  }
  if (command == "capture") return Capture(o, catalogue);
  if (command == "stream") return Stream(o, catalogue);
  if (command == "read") return Read(o);
  if (command == "compare") return Compare(o);
  return Fail("unknown command " + command + " (see scope-tool --help)");
}
