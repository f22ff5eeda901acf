#include "ScopeSetup.h"

#include "CInterfaceModbusRtu.h"
#include "LanguageTexts.h"
#include "ScopeRegisters.h"

using namespace scopereg;

ScopeResult CollectSetup(const ScopeDrive& drive, const ScopeCardState& card, CollectedSetup& out, SetupRefusal* refusal) {
  auto refuse = [&](SetupRefusal why, ScopeResult r) {
    if (refusal) *refusal = why;
    out.refusal = why;
    return r;
  };
  if (refusal) *refusal = SetupRefusal::None;
  out.refusal = SetupRefusal::None;
  if (!drive.connected())
    return refuse(SetupRefusal::NotConnected,
                  ScopeResult::Fail(GetLangString("IDS_NewScopeView_46"), GetLangString("IDS_NewScopeView_47")));
  if (!IsScopeReady(drive))
    return refuse(SetupRefusal::NotReady,
                  ScopeResult::Fail(GetLangString("IDS_NewScopeView_118"), GetLangString("IDS_NewScopeView_47")));
  if (card.interval <= 0)
    return refuse(SetupRefusal::BadInterval,
                  ScopeResult::Fail(GetLangString("IDS_NewScopeView_48"), GetLangString("IDS_NewScopeView_49")));

  CollectedSetup c;
  c.setup.channels = card.channels;
  c.setup.mode = kCaptureMode;
  TriggerInputs in = card.trigger;
  for (size_t k = 0; k < 4; ++k) in.channels[k] = &c.setup.channels[k];
  CTriggerSetting t;
  if (!BuildTriggerSetting(in, t)) return refuse(SetupRefusal::BadPercent, ScopeResult::Fail({}));
  c.block[0] = kCaptureMode;
  c.block[1] = card.interval;
  c.block[2] = ChannelWord(card.channels[0].code, card.channels[1].code);
  c.block[3] = ChannelWord(card.channels[2].code, card.channels[3].code);
  c.block[4] = ((t.sourceA << 8) | t.conditionA) & 0xFFFF;
  c.block[5] = static_cast<int32_t>(static_cast<uint32_t>(t.levelA & 0xFFFFFFFF));
  c.block[6] = ((t.sourceB << 8) | t.conditionB) & 0xFFFF;
  c.block[7] = static_cast<int32_t>(static_cast<uint32_t>(t.levelB & 0xFFFFFFFF));
  c.block[8] = t.logic;
  c.block[9] = t.depth;
  c.block[10] = 1;
  c.samplePeriodMs = card.interval * card.basePeriodMs;
  out = c;
  return ScopeResult::Ok();
}

ScopeResult ReadBackDriveConfig(const ScopeDrive& drive, const std::vector<CChannelInfo>& catalogue,
                                const std::array<CChannelInfo, 4>& current, int points, DriveSetupReadBack& out) {
  if (!drive.connected())
    return ScopeResult::Fail(GetLangString("IDS_NewScopeView_46"), GetLangString("IDS_NewScopeView_47"));
  const ScopeResult failed = ScopeResult::Fail("读取触发条件失败，请检查通信是否异常");
  if (!drive.access) return failed;
  uint32_t v = 0;
  if (!drive.access->ReadRegister16(kMode, v, kTries)) return failed;
  out.mode = static_cast<int>(v);
  if (!drive.access->ReadRegister16(kInterval, v, kTries)) return failed;
  out.interval = static_cast<int>(v);
  if (!drive.access->ReadRegister16(kChannels12, v, kTries)) return failed;
  out.codes[0] = static_cast<int>(v >> 8), out.codes[1] = static_cast<int>(v & 0xFF);
  if (!drive.access->ReadRegister16(kChannels34, v, kTries)) return failed;
  out.codes[2] = static_cast<int>(v >> 8), out.codes[3] = static_cast<int>(v & 0xFF);
  out.channels = current;
  std::array<const CChannelInfo*, 4> channels{};
  for (size_t k = 0; k < 4; ++k) {
    for (const CChannelInfo& c : catalogue)
      if (c.code == out.codes[k]) {
        out.channels[k] = c;
        break;
      }
    channels[k] = &out.channels[k];
  }
  out.triggerResult = ReadTriggerSetting(drive, channels, points, out.trigger);
  out.triggerRead = out.triggerResult.ok;
  return ScopeResult::Ok();
}
