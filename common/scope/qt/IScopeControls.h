// What the oscilloscope view asks of its control panel: the main program's
// settings card along the bottom, or another program's column beside the
// plot. The panel holds the choices (channels, bits, interval, trigger) and
// turns them into a set-up; the view runs the sampling with it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ScopeRegisters.h"
#include "ScopeSetup.h"
#include "ScopeTypes.h"

class QWidget;
struct ScopeDrive;

class IScopeControls {
 public:
  virtual ~IScopeControls() = default;

  virtual QWidget* Widget() = 0;
  // Beside the plot (true) or under it (false).
  virtual bool AtRight() const { return false; }

  // Channel k (1 to 4): its name as recorded and its catalogue record, null
  // when the channel carries nothing.
  virtual std::string GetChannelName(int k) const = 0;
  virtual const CChannelInfo* GetChannelInfo(int k) const = 0;
  virtual const CChannelInfo* FindChannelByName(const std::string& name) const = 0;
  virtual std::vector<CChannelInfo> CatalogueCopy() const = 0;
  // The record a channel code stands for (a loaded file names its channels by
  // code): the catalogue's first record of the code; a code it lacks keeps
  // only the code.
  virtual CChannelInfo ChannelOfCode(int code) const {
    for (const CChannelInfo& c : CatalogueCopy())
      if (c.code == code) return c;
    CChannelInfo unknown;
    unknown.code = code;
    return unknown;
  }
  virtual void SelectChannelByCode(int k, int code) = 0;
  // The colour channel k (1 to 4) is drawn in: by default the main program's
  // fixed four.
  virtual uint32_t ChannelColour(int k) const { return kChannelColours[size_t(k - 1)]; }

  virtual void EnableSettings(bool on) = 0;
  virtual void EnableScaleLists(bool on) = 0;
  virtual CBitChannelSel CollectDIBits() = 0;
  virtual CBitChannelSel CollectDOBits() = 0;
  // The bits the DI (di) or DO bit channel of a loaded file shows when the
  // file holds no bit lines, given the channel's code; bits without names
  // are named by the view. By default none.
  virtual CBitChannelSel BitsForLoadedFile(bool di, int code) const {
    (void)di, (void)code;
    return {};
  }
  virtual void AutoScaleChannels() = 0;
  virtual void SyncScaleLists() = 0;

  // The drive's base frequency as the view read it before sampling, on its
  // queue; null when it was not read (no link).
  virtual void TakeBaseFrequency(const BaseFrequency* f) = 0;
  // The typed fields sampling reads (interval, levels, percentage), each
  // wholly one finite number of its kind: otherwise false after the field's
  // message, and nothing is sent.
  virtual bool CheckFields() { return true; }
  virtual bool IsContinuous() const = 0;
  virtual int Interval() const = 0;
  // The interval was refused: its field takes the focus, its text selected.
  virtual void FocusInterval() {}
  // The sampling template chosen is the positioning-time measurement: every
  // start also opens the positioning-time window.
  virtual bool PositioningTemplate() const { return false; }
  virtual void SetInterval(int interval) = 0;
  virtual double BasePeriodMs() const = 0;
  virtual void ApplyReadBack(const TriggerReadBack& trigger) = 0;
  // What the set-up collection reads of the panel (the channels of the
  // analysis windows come from it too).
  virtual ScopeCardState CardState() const = 0;

  // The set-up of a triggered capture, made on the window's thread; the
  // collector runs on the view's queue with the drive. By default the card's
  // collection.
  virtual std::function<ScopeResult(const ScopeDrive&, CollectedSetup&)> MakeCollector() const {
    const ScopeCardState card = CardState();
    return [card](const ScopeDrive& drive, CollectedSetup& out) { return CollectSetup(drive, card, out); };
  }
  // Interval and channels of a continuous run; false after the panel told
  // the user why not. By default the interval as it stands.
  virtual bool PrepareStream(CaptureSetup& setup, int& interval) {
    setup = CaptureSetup{};
    for (int k = 0; k < 4; ++k)
      if (const CChannelInfo* c = GetChannelInfo(k + 1)) setup.channels[size_t(k)] = *c;
    setup.mode = kStreamMode;
    interval = Interval();
    return true;
  }
};
