// The DI and DO bits of the repeated sampling: one 0/1 curve per selected
// bit, each in a band of its own so that the bits lie one above the other,
// with their own list of runs beside the dialog's runs.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ScopeTypes.h"

class CFenwyTraceAPI;
class ICurveBase;

class CBitCurveSet {
 public:
  CFenwyTraceAPI* m_trace = nullptr;  // not owned
  std::vector<std::vector<ICurveBase*>> m_runs;  // DI curves first, then DO
  std::vector<std::pair<float, float>> m_bands;  // (maximum, minimum) per curve index
  CBitChannelSel m_di, m_do;
  int m_diInUse = 0, m_doInUse = 0;

  // The band table, built once: curve k of n spans -1-2k .. -1-2k+2m+1, m = max(n, 10).
  void BuildBands();
  void BuildRunCurves(int runNumber, const std::vector<int32_t>& diWords, const std::vector<int32_t>& doWords);
  int ShowRun(size_t i, int show);
  void HighlightRun(size_t i);
  // channel 2: the DI curves, channel 3: the DO curves.
  void ShowChannel(int channel, int show);
  void Clear() { m_runs.clear(); }
};

constexpr uint32_t kOlderRunGrey = Rgb(160, 160, 160);
