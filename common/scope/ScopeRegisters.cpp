#include "ScopeRegisters.h"

#include <cstdio>

#include "CInterfaceModbusRtu.h"
#include "LanguageTexts.h"
#include "ScopeTexts.h"

using namespace scopereg;

bool IsScopeReady(const ScopeDrive& drive) {
  uint32_t status = 1;
  if (!drive.access || !drive.access->ReadRegister16(kStatus, status, kTries)) return false;
  return (status & kStatusScopeReady) != 0;
}

ScopeResult WriteTriggerConfig(const ScopeDrive& drive, const SetupBlock& block, int* failedWord) {
  if (failedWord) *failedWord = -1;
  for (int i = 0; i < 11; ++i) {
    const uint32_t v = static_cast<uint32_t>(block[static_cast<size_t>(i)]);
    const int ok = !drive.access ? 0
                   : kBlockWide[i] ? drive.access->WriteRegister32(kBlockRegister[i], v, drive.wordOrder(), kTries)
                                   : drive.access->WriteRegister16(kBlockRegister[i], v & 0xFFFF, kTries);
    if (!ok) {
      if (failedWord) *failedWord = i;
      return ScopeResult::Fail("设置触发条件失败，请检查通信是否异常");
    }
  }
  return ScopeResult::Ok();
}

ScopeResult WriteStreamConfig(const ScopeDrive& drive, const CaptureSetup& setup, int interval) {
  const uint32_t words[4] = {static_cast<uint32_t>(setup.mode) & 0xFFFF, static_cast<uint32_t>(interval) & 0xFFFF,
                             static_cast<uint32_t>(ChannelWord(setup.channels[0].code, setup.channels[1].code)),
                             static_cast<uint32_t>(ChannelWord(setup.channels[2].code, setup.channels[3].code))};
  const uint16_t regs[4] = {kMode, kInterval, kChannels12, kChannels34};
  for (int i = 0; i < 4; ++i) {
    if (!drive.access || !drive.access->WriteRegister16(regs[i], words[i], kTries))
      return ScopeResult::Fail(FormatLangText(GetLangString("IDS_NewScopeView_112"), {drive.lastError()}),
                               GetLangString("IDS_NewScopeView_113"));
  }
  if (!drive.access->WriteRegister16(kRunControl, 1, kTries))
    return ScopeResult::Fail(FormatLangText(GetLangString("IDS_NewScopeView_114"), {drive.lastError()}),
                             GetLangString("IDS_NewScopeView_115"));
  return ScopeResult::Ok();
}

void StopCapture(const ScopeDrive& drive) {
  if (drive.access) drive.access->WriteRegister16(kRunControl, 2, kTries);
}

BaseFrequency BaseFrequencyFromHz(int hz) {
  BaseFrequency f;
  f.hz = hz;
  if (hz == 4000) f.label = "*250us";
  else if (hz == 8000) f.label = "*125us";
  else if (hz == 16000) f.label = "*62.5us";
  else if (hz == 0) f.label = "Unknow";
  else {
    char text[32];
    std::snprintf(text, sizeof text, "*%.1fus", 1000000.0 / hz);
    f.label = text;
  }
  // A drive that reports 0 Hz gives no period; the default one is kept so
  // that the time axis and the files stay finite.
  f.periodMs = hz > 0 ? 1000.0 / hz : 0.125;
  return f;
}

BaseFrequency ReadBaseFrequency(const ScopeDrive& drive) {
  if (!drive.connected() || !drive.access) return BaseFrequency{};
  uint32_t hz = 8000;
  const bool read = drive.access->ReadRegister16(kBaseFrequency, hz, kTries) != 0;
  BaseFrequency f = BaseFrequencyFromHz(static_cast<int>(hz));
  f.read = read;
  return f;
}
