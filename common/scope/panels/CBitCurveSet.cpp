#include "CBitCurveSet.h"

#include <QString>
#include <algorithm>

#include "CFenwyTraceAPI.h"

void CBitCurveSet::BuildBands() {
  if (!m_bands.empty()) return;
  const int n = __builtin_popcount(static_cast<unsigned>(m_di.bitset & 0xFFFF)) +
                __builtin_popcount(static_cast<unsigned>(m_do.bitset & 0xFFFF));
  const int m = std::max(n, 10);
  for (int k = 0; k < n; ++k) {
    const float minimum = static_cast<float>(-1 - 2 * k);
    m_bands.emplace_back(minimum + static_cast<float>(2 * m + 1), minimum);
  }
}

void CBitCurveSet::BuildRunCurves(int runNumber, const std::vector<int32_t>& diWords,
                                  const std::vector<int32_t>& doWords) {
  std::vector<ICurveBase*> run;
  size_t band = 0;
  const auto part = [&](const CBitChannelSel& sel, const std::vector<int32_t>& words) {
    size_t k = 0;
    for (int bit = 0; bit < 16; ++bit) {
      if (!(sel.bitset & (1 << bit))) continue;
      const std::string name = k < sel.names.size() ? sel.names[k] : std::to_string(bit);
      QString text = QString("ID:%1-%2").arg(runNumber).arg(QString::fromStdString(name));
      ICurveBase* curve = m_trace ? m_trace->CreateNewCurve(text, 0) : nullptr;
      if (curve) {
        curve->SetLabel(text);
        curve->SetColor(k < sel.colours.size() ? sel.colours[k] : 0);
        curve->SetShow(1);
        curve->SetOwnAxis(0);
        for (int32_t w : words) curve->AddValue((w >> bit) & 1 ? 1.0f : 0.0f);
        if (band < m_bands.size()) {
          curve->SetYRange(m_bands[band].first, m_bands[band].second);
          curve->SetOrgYRange(m_bands[band].first, m_bands[band].second);
        }
        run.push_back(curve);
      }
      ++band;
      ++k;
    }
  };
  if (m_diInUse) part(m_di, diWords);
  if (m_doInUse) part(m_do, doWords);
  m_runs.push_back(std::move(run));
}

int CBitCurveSet::ShowRun(size_t i, int show) {
  if (!m_diInUse && !m_doInUse) return 1;
  if (i >= m_runs.size()) return 0;
  for (ICurveBase* c : m_runs[i]) c->SetShow(show);
  return 1;
}

void CBitCurveSet::HighlightRun(size_t i) {
  if (!m_diInUse && !m_doInUse) return;
  const size_t nDi = m_diInUse ? m_di.colours.size() : 0;
  for (size_t r = 0; r < m_runs.size(); ++r)
    for (size_t j = 0; j < m_runs[r].size(); ++j) {
      uint32_t colour = kOlderRunGrey;
      if (r == i) {
        if (j < nDi) colour = m_di.colours[j];
        else if (j - nDi < m_do.colours.size()) colour = m_do.colours[j - nDi];
      }
      m_runs[r][j]->SetColor(colour);
    }
}

void CBitCurveSet::ShowChannel(int channel, int show) {
  const size_t nDi = m_diInUse ? m_di.names.size() : 0;
  for (auto& run : m_runs) {
    if (channel == 2 && m_diInUse)
      for (size_t j = 0; j < std::min(nDi, run.size()); ++j) run[j]->SetShow(show);
    if (channel == 3 && m_doInUse)
      for (size_t j = nDi; j < run.size(); ++j) run[j]->SetShow(show);
  }
}
