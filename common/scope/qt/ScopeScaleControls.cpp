#include "ScopeScaleControls.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <cmath>
#include <cstdio>

#include "CNumberText.h"
#include "CVScope.h"

namespace scopescale {

void ApplyDivision(CVScope* plot, int k, double v) {
  CChannel& ch = plot->m_ch[size_t(k)];
  const double c = (ch.m_range[0] + ch.m_range[1]) / 2;
  ch.m_range[0] = c - 5 * v;
  ch.m_range[1] = c + 5 * v;
  if (ch.m_range[1] >= 0) AlignRangeToZero(ch.m_range);
  plot->update();
}

void ShiftRange(CVScope* plot, int k, int direction) {
  auto shift = [&](CChannel& ch, bool zoomed) {
    double* r = zoomed ? ch.m_zoomRange : ch.m_range;
    const double d = direction * (r[1] - r[0]) / 10;
    r[0] += d;
    r[1] += d;
    if (r[1] >= 0) AlignRangeToZero(r);
  };
  shift(plot->m_ch[size_t(k)], plot->m_zoomView != 0);
  if (plot->m_showCompare) shift(plot->m_cmp[size_t(k)], plot->m_zoomView != 0);
  plot->update();
}

void FillList(CVScope* plot, int k, QComboBox* list, bool plainLarge) {
  const CChannel& ch = plot->m_ch[size_t(k)];
  const QSignalBlocker block(list);
  list->clear();
  const double tenth = (ch.m_range[1] - ch.m_range[0]) / 10;
  for (const std::string& s : ch.GetScaleList(plainLarge)) {
    list->addItem(QString::fromStdString(s));
    double division = 0;
    if (numtext::ParseDecimal(s, &division) && std::fabs(division - tenth) < 0.000001)
      list->setCurrentIndex(list->count() - 1);
  }
}

void AutoScaleOne(CVScope* plot, int k, QComboBox* list) {
  CChannel& ch = plot->m_ch[size_t(k)];
  if (ch.m_count <= 0) return;
  ch.AutoRange();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", (ch.m_range[1] - ch.m_range[0]) / 10);
  const QSignalBlocker block(list);
  for (int i = 0; i < list->count(); ++i)
    if (list->itemText(i).startsWith(QString::fromLatin1(buf))) {
      list->setCurrentIndex(i);
      break;
    }
  plot->update();
}

void AutoScale(CVScope* plot, const std::array<QComboBox*, 4>& lists) {
  for (int k = 0; k < 4; ++k) AutoScaleOne(plot, k, lists[size_t(k)]);
  plot->update();
}

}  // namespace scopescale
