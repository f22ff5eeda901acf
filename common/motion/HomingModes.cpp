#include "HomingModes.h"

#include <QString>

namespace {

const char kTab[] = "\t";

struct Row {
  int method;
  const char* origin;
  const char* direction;
  const char* limit;
  const char* finish;
  bool tab;
  int picture;
};

// The main homing dialog's rows in their order; the EtherCAT dialog offers
// rows 0-32, the gantry dialog rows 34-37.
const Row kRows[] = {
    {35, "直接以当前位置为原点", "", "", "", false, 6838},
    {34, "直接以电机z信号为原点", "正方向", "不反转", "电机z信号", true, 6837},
    {33, "直接以电机z信号为原点", "负方向", "不反转", "电机z信号", true, 6836},
    {30, "以外部原点开关为原点", "负方向", "反转", "原点开关负方向侧下降沿", false, 6835},
    {29, "以外部原点开关为原点", "负方向", "反转", "原点开关负方向侧上升沿", false, 6834},
    {28, "以外部原点开关为原点", "负方向", "反转", "原点开关正方向侧上升沿", false, 6833},
    {27, "以外部原点开关为原点", "负方向", "反转", "原点开关正方向侧下降沿", false, 6832},
    {26, "以外部原点开关为原点", "正方向", "反转", "原点开关正方向侧下降沿", false, 6840},
    {25, "以外部原点开关为原点", "正方向", "反转", "原点开关正方向侧上升沿", false, 6839},
    {24, "以外部原点开关为原点", "正方向", "反转", "原点开关负方向侧上升沿", false, 6831},
    {23, "以外部原点开关为原点", "正方向", "反转", "原点开关负方向侧下降沿", false, 6830},
    {22, "以外部原点开关为原点", "负方向", "不反转", "原点开关正方向侧上升沿", false, 6829},
    {21, "以外部原点开关为原点", "负方向", "不反转", "原点开关正方向侧下降沿", false, 6828},
    {20, "以外部原点开关为原点", "正方向", "不反转", "原点开关负方向侧上升沿", false, 6827},
    {19, "以外部原点开关为原点", "正方向", "不反转", "原点开关负方向侧下降沿", false, 6826},
    {18, "以外部限位开关为原点", "正方向", "反转", "正向限位开关下降沿", false, 6825},
    {17, "以外部限位开关为原点", "负方向", "反转", "负向限位开关下降沿", false, 6824},
    {14, "以外部原点开关处的z信号为原点", "负方向", "反转", "原点开关负方向侧下降沿", false, 6823},
    {13, "以外部原点开关处的z信号为原点", "负方向", "反转", "原点开关负方向侧上升沿", false, 6822},
    {12, "以外部原点开关处的z信号为原点", "负方向", "反转", "原点开关正方向侧上升沿", false, 6821},
    {11, "以外部原点开关处的z信号为原点", "负方向", "反转", "原点开关正方向侧下降沿", false, 6820},
    {10, "以外部原点开关处的z信号为原点", "正方向", "反转", "原点开关正方向侧下降沿", false, 6819},
    {9, "以外部原点开关处的z信号为原点", "正方向", "反转", "原点开关正方向侧上升沿", false, 6818},
    {8, "以外部原点开关处的z信号为原点", "正方向", "反转", "原点开关负方向侧上升沿", false, 6817},
    {7, "以外部原点开关处的z信号为原点", "正方向", "反转", "原点开关负方向侧下降沿", false, 6816},
    {6, "以外部原点开关处的z信号为原点", "负方向", "不反转", "原点开关正方向侧上升沿", false, 6815},
    {5, "以外部原点开关处的z信号为原点", "负方向", "不反转", "原点开关正方向侧下降沿", false, 6814},
    {4, "以外部原点开关处的z信号为原点", "正方向", "不反转", "原点开关负方向侧上升沿", false, 6813},
    {3, "以外部原点开关处的z信号为原点", "正方向", "不反转", "原点开关负方向侧下降沿", false, 6812},
    {2, "以外部限位开关处的z信号为原点", "正方向", "反转", "遇正向限位开关反转后，碰到的第一个电机z信号", false, 6811},
    {1, "以外部限位开关处的z信号为原点", "负方向", "反转", "遇负向限位开关反转后，碰到的第一个电机z信号", false, 6810},
    {-1, "以机械硬限位处的z信号为原点", "负方向", "不反转", "遇机械极限后反转，碰到的第一个电机z信号", false, 6176},
    {-2, "以机械硬限位处的z信号为原点", "正方向", "不反转", "遇机械极限后反转，碰到的第一个电机z信号", false, 6177},
    {-5, "就近Z信号回原", "", "", "", false, 6206},
    {-51, "以外部原点开关为原点", "正方向", "反转", "原点开关正方向侧下降沿", false, 6840},
    {-52, "以外部原点开关为原点", "负方向", "反转", "原点开关负方向侧下降沿", false, 6835},
    {-53, "直接以电机z信号为原点", "正方向", "不反转", "电机z信号", true, 6837},
    {-54, "直接以电机z信号为原点", "负方向", "不反转", "电机z信号", true, 6836},
};

bool SameText(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::vector<HomingModeItem> BuildHomingModeTable(HomingTable table) {
  const size_t total = sizeof(kRows) / sizeof(kRows[0]);
  size_t first = 0, last = total;
  if (table == HomingTable::kEtherCAT) last = 33;
  if (table == HomingTable::kGantry) first = total - 4;
  std::vector<HomingModeItem> out;
  for (size_t i = first; i < last; ++i) {
    const Row& r = kRows[i];
    out.push_back({r.origin, r.direction, r.limit, std::string(r.finish) + (r.tab ? kTab : ""), r.method, r.picture});
  }
  return out;
}

HomingModeSelector::HomingModeSelector(HomingTable table) : m_rows(BuildHomingModeTable(table)) {
  for (const HomingModeItem& r : m_rows) {
    if (Find(m_items[kOrigin], r.origin) < 0) m_items[kOrigin].push_back(r.origin);
    m_items[kNumber].push_back(std::to_string(r.method));
  }
  if (!m_items[kOrigin].empty()) {
    m_sel[kOrigin] = 0;
    FillFrom(kDirection);
  }
}

int HomingModeSelector::Find(const std::vector<std::string>& list, const std::string& text) {
  for (size_t i = 0; i < list.size(); ++i)
    if (SameText(list[i], text)) return static_cast<int>(i);
  return -1;
}

const std::string& HomingModeSelector::Text(const HomingModeItem& row, int list) const {
  switch (list) {
    case kOrigin: return row.origin;
    case kDirection: return row.direction;
    case kLimit: return row.limit;
    default: return row.finish;
  }
}

// Fills `list` and the lists after it from the selections before it.
void HomingModeSelector::FillFrom(int list) {
  for (int l = list; l <= kFinish; ++l) {
    m_items[l].clear();
    m_sel[l] = -1;
    bool all = true;
    for (int k = 0; k < l; ++k) all = all && m_sel[k] >= 0;
    if (!all) continue;
    for (const HomingModeItem& r : m_rows) {
      bool match = true;
      for (int k = 0; k < l && match; ++k) match = SameText(Text(r, k), m_items[k][m_sel[k]]);
      if (match && Find(m_items[l], Text(r, l)) < 0) m_items[l].push_back(Text(r, l));
    }
    if (!m_items[l].empty()) m_sel[l] = 0;
  }
}

int HomingModeSelector::ResolveMode() {
  for (int k = 0; k <= kFinish; ++k)
    if (m_sel[k] < 0) return -1;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    bool match = true;
    for (int k = 0; k <= kFinish && match; ++k) match = SameText(Text(m_rows[i], k), m_items[k][m_sel[k]]);
    if (!match) continue;
    m_current = static_cast<int>(i);
    m_sel[kNumber] = Find(m_items[kNumber], std::to_string(m_rows[i].method));
    return m_rows[i].method;
  }
  return -1;
}

int HomingModeSelector::SelectProperty(int list, int index) {
  if (list < kOrigin || list > kFinish || index < 0 || index >= static_cast<int>(m_items[list].size())) return -1;
  m_sel[list] = index;
  if (list < kFinish) FillFrom(list + 1);
  return ResolveMode();
}

bool HomingModeSelector::SelectMethod(int method) {
  const int number = Find(m_items[kNumber], std::to_string(method));
  if (number < 0) return false;
  m_sel[kNumber] = number;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    if (m_rows[i].method != method) continue;
    for (int k = kOrigin; k <= kFinish; ++k) {
      const int at = Find(m_items[k], Text(m_rows[i], k));
      if (at >= 0) m_sel[k] = at;
      if (k < kFinish) FillFrom(k + 1);
    }
    m_current = static_cast<int>(i);
    return true;
  }
  return false;
}
