// Hall-sensor identification: the three Hall signals of 0x2102 and the
// electrical angle P0917 shown live every 500 ms; a start arms the drive's
// run (P1E05 := 1) and sets the method (P1E00) before it checks the sensor
// support (P0121 bit 3) and the wiring, then starts it (0x200B := 1); after
// it the Hall method (0x1E00 := 2) and the drive's restart. Every close
// disarms the run (P1E05 := 0).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IdentifyCommon.h"


// The three Hall signals of one state word and the sector they form.
struct HallState {
  int u = 0, v = 0, w = 0;
  int angle = 0;         // degrees of the sector
  bool invalid = false;  // all three equal
};

struct HallVariant {
  // Sector angle by the code 4U + 2V + W (codes 0 and 7 are no sector).
  std::array<int, 8> sectorAngles{0, 320, 180, 240, 60, 0, 120, 0};
  // The method written before the start: the chosen item of the mode list
  // (its options of P1E00 without the excluded value) or a fixed value.
  bool modeFromList = false;
  int fixedMode = 1;
  int excludedMode = 6;
  identify::Watch watch{};
};

class HallSession {
 public:
  HallSession(TuneDrive drive, TunePrompts prompts, TunePost post, HallVariant variant = {});
  ~HallSession();

  // The watches run where the window says (before Start()).
  void UsePoller(TunePoller poller) { m_poller = std::move(poller); }
  // The mode list (modeFromList only), the first entry selected.
  void Open();
  // The display poll (the Hall word as kHallWord, the angle as kAngle)
  // when none runs; it runs until Close.
  void StartDisplay();
  bool Start();
  // End report (0x403): its message, then P1E05 := 0.
  void OnEnd(int outcome);
  // Stops both polls and writes P1E05 := 0 (on every close; the session's
  // end only stops the polls).
  void Close();
  void StopWorkers();
  // The close's write, on copies: it may go out after the window.
  std::function<void()> CloseWrites() const;
  bool Running() const { return m_running; }

  HallState Decode(uint32_t word) const { return Decode(word, reversed, m_variant); }
  static HallState Decode(uint32_t word, bool reversed, const HallVariant& variant);

  static constexpr int kHallWord = 0x401, kAngle = 0x402, kEnd = 0x403;
  bool reversed = false;  // "UVW反向": U and W swapped
  std::vector<std::pair<int, std::string>> modes;
  int selected = -1;
  const HallVariant& Variant() const { return m_variant; }

 private:
  TuneDrive m_drive;
  TunePrompts m_prompts;
  TunePost m_post;
  HallVariant m_variant;
  TunePoller m_poller;
  bool m_displaying = false;
  std::atomic<bool> m_running{false};
};
