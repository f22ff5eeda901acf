#include "CParaDisplay.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "CInterfaceModbusRtu.h"
#include "CNumberText.h"
#include "CParamTarget.h"
#include "CThread.h"
#include "ParamLimits.h"
#include "ParamOperations.h"
#include "StoredNumberText.h"

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool InGroup(const std::string& groupNo, const std::string& group) {
  return groupNo == group || (groupNo.size() > group.size() && StartsWith(groupNo, group));
}

}  // namespace

CParaDisplay::CParaDisplay(CParamTarget& sys) : m_sys(sys) {}

CDBPARAMETER CParaDisplay::Record(const std::string& code) {
  CDBPARAMETER copy;
  m_sys.UpdateParameter(code, [&copy](CDBPARAMETER& p) { copy = p; });
  return copy;
}

bool CParaDisplay::PassesFilters(const CDBPARAMETER& p) const {
  if (p.ShowLevel > m_accessLevel) return false;
  auto differ = [](const std::string& a, const std::string& b) { return !textutil::EqualsNoCase(a, b); };
  switch (m_compareMode) {
    case kSetVsFactory:
      return p.ValueValid && differ(p.RawToDisplayText(p.CurValue), p.RawToDisplayText(p.DefaultValue));
    case kSetVsCurrent:
      if (!p.ValueValid || p.RW == 2) return false;
      return differ(p.ValueText, p.RawToDisplayText(p.CurValue));
    case kCurrentVsFactory:
      if (p.RW == 2) return false;
      return differ(p.ValueText, p.RawToDisplayText(p.DefaultValue));
    default:
      return true;
  }
}

bool CParaDisplay::AddToDisplayList(const std::string& code) {
  if (!PassesFilters(Record(code))) return false;
  std::lock_guard<std::mutex> lock(m_listLock);
  m_codes.push_back(code);
  return true;
}

void CParaDisplay::ShowAll() {
  {
    std::lock_guard<std::mutex> lock(m_listLock);
    m_codes.clear();
  }
  for (const CDBPARAMETER& p : m_sys.GetParameterList()) AddToDisplayList(p.NUM);
}

void CParaDisplay::ShowGroup(const std::string& group) {
  {
    std::lock_guard<std::mutex> lock(m_listLock);
    m_codes.clear();
  }
  for (const CDBPARAMETER& p : m_sys.GetParameterList())
    if (InGroup(p.GroupNO, group)) AddToDisplayList(p.NUM);
}

void CParaDisplay::ShowSelection(const std::string& group) {
  m_currentGroup = group;
  if (group.empty()) ShowAll();
  else ShowGroup(group);
}

void CParaDisplay::ShowCustom() {
  {
    std::lock_guard<std::mutex> lock(m_listLock);
    m_codes.clear();
  }
  for (const std::string& code : m_sys.GetCustoms()) AddToDisplayList(code);
}

void CParaDisplay::Search(const std::string& text) {
  ShowAll();
  const std::string t = textutil::ToLower(text);
  std::vector<std::string> found;
  for (const std::string& code : Codes()) {
    CDBPARAMETER p = Record(code);
    bool hit = textutil::ToLower(p.NUM).find(t) != std::string::npos ||
               textutil::ToLower(p.Name).find(t) != std::string::npos;
    if (!hit && p.Input == 1)
      for (const CSelectVal& o : p.Options)
        if (textutil::ToLower(o.text).find(t) != std::string::npos) {
          hit = true;
          break;
        }
    if (hit) found.push_back(code);
  }
  {
    std::lock_guard<std::mutex> lock(m_listLock);
    m_codes.clear();
  }
  for (const std::string& code : found) AddToDisplayList(code);
}

std::vector<std::string> CParaDisplay::Codes() const {
  std::lock_guard<std::mutex> lock(m_listLock);
  return m_codes;
}

int CParaDisplay::RowCount() const {
  std::lock_guard<std::mutex> lock(m_listLock);
  return static_cast<int>(m_codes.size());
}

std::string CParaDisplay::CodeAt(int row) const {
  std::lock_guard<std::mutex> lock(m_listLock);
  if (row < 0 || row >= static_cast<int>(m_codes.size())) return std::string();
  return m_codes[static_cast<size_t>(row)];
}

std::string CParaDisplay::UnitText(const CDBPARAMETER& record) {
  std::string unit = record.GetUnitName();
  CDBPARAMETER source;
  if (!record.Unit.empty() && m_sys.FindParameter(record.Unit, source)) {
    if (source.Input == 1) {
      const int value = storednum::Atoi(source.ValueText);
      for (const CSelectVal& o : source.Options)
        if (o.value == value) {
          size_t dash = o.text.find('-');
          unit = dash == std::string::npos ? o.text : o.text.substr(dash + 1);
          break;
        }
    }
    return unit;
  }
  return SpeedUnitForDrive(unit, m_sys.LinearDirectDrive() != 0);
}

std::string SpeedUnitForDrive(const std::string& unit, bool linearDirectDrive) {
  if (linearDirectDrive && textutil::EqualsNoCase(unit, "rpm")) return "mm/s";
  if (!linearDirectDrive && textutil::EqualsNoCase(unit, "mm/s")) return "rpm";
  return unit;
}

std::string CParaDisplay::CellText(int row, int column) {
  const std::string code = CodeAt(row);
  if (code.empty()) return std::string();
  CDBPARAMETER p = Record(code);
  switch (column) {
    case kCode:
      return p.NUM;
    case kName:
      return (p.ShowLevel == 1 ? "※" : p.ShowLevel == 2 ? "●" : "") + p.Name;
    case kSetValue:
      return p.ValueValid ? p.RawToDisplayText(p.CurValue) : "--";
    case kCurrentValue:
      return m_liveRefresh ? p.ValueText : "--";
    case kFactoryValue:
      return p.RawToDisplayText(p.DefaultValue);
    case kUnit:
      return UnitText(p);
    case kRange:
      return paramlimits::RangeText(m_sys, p);
    default:
      return std::string();
  }
}

bool CParaDisplay::IsTicked(int row) const {
  const std::string code = CodeAt(row);
  if (code.empty()) return false;
  CDBPARAMETER p;
  return m_sys.FindParameter(code, p) && p.Selected;
}

CParaDisplay::CellColors CParaDisplay::Colors(int row, int column) {
  CellColors c;
  c.background = row % 2 ? Rgb{224, 239, 239} : Rgb{182, 218, 218};
  c.text = Rgb{0, 0, 0};
  if (column == kTick || column == kCode) c.background = Rgb{255, 255, 255};
  const std::string code = CodeAt(row);
  if (code.empty()) return c;
  CDBPARAMETER p = Record(code);
  if (column == kCode) {
    if (p.RW == 1) c.background = Rgb{255, 255, 0};
    if (p.RW == 2) c.background = Rgb{223, 234, 250};
    if (p.Effect == 1) c.background = Rgb{255, 151, 128};
  } else if (column == kSetValue || column == kCurrentValue) {
    if (column == kSetValue && p.RW == 2) c.text = Rgb{128, 128, 128};
    if (column == kCurrentValue) c.text = Rgb{0, 0, 247};
    const std::string text = CellText(row, column);
    if (!textutil::EqualsNoCase(text, "--") && text != CellText(row, kFactoryValue)) c.background = Rgb{168, 168, 168};
  }
  return c;
}

void CParaDisplay::ToggleTick(int row) {
  const std::string code = CodeAt(row);
  if (code.empty()) return;
  m_sys.UpdateParameter(code, [](CDBPARAMETER& p) { p.Selected = p.Selected ? 0 : 1; });
}

void CParaDisplay::SetTickAll(bool ticked) {
  for (const std::string& code : Codes())
    m_sys.UpdateParameter(code, [ticked](CDBPARAMETER& p) { p.Selected = ticked ? 1 : 0; });
}

void CParaDisplay::ResetTickedToFactory() {
  for (const std::string& code : Codes())
    m_sys.UpdateParameter(code, [](CDBPARAMETER& p) {
      if (!p.Selected) return;
      p.CurValue = p.DefaultValue;
      p.ValueValid = 1;
    });
}

std::vector<CDBPARAMETER> CParaDisplay::TickedRecords() const {
  std::vector<CDBPARAMETER> out;
  for (const std::string& code : Codes()) {
    CDBPARAMETER p;
    if (m_sys.FindParameter(code, p) && p.Selected) out.push_back(p);
  }
  return out;
}

std::vector<CGroupsVal> CParaDisplay::TopGroups() const {
  std::vector<CGroupsVal> out;
  for (const CGroupsVal& g : m_sys.GetGroups())
    if (g.GroupNO.size() == 1 && g.ShowLevel <= m_accessLevel) out.push_back(g);
  return out;
}

std::vector<CGroupsVal> CParaDisplay::SubGroups(const std::string& group) const {
  std::vector<CGroupsVal> out;
  for (const CGroupsVal& g : m_sys.GetGroups())
    if (g.ShowLevel <= m_accessLevel && g.GroupNO.size() == group.size() + 1 && StartsWith(g.GroupNO, group))
      out.push_back(g);
  return out;
}

void CParaDisplay::PushHistory(const std::string& group) {
  if (!m_history.empty() && m_history.back() == group) {
    m_historyPos = static_cast<int>(m_history.size()) - 1;
    return;
  }
  if (m_history.size() > 10) m_history.erase(m_history.begin());
  m_history.push_back(group);
  m_historyPos = static_cast<int>(m_history.size()) - 1;
}

bool CParaDisplay::HistoryBack(std::string& group) {
  if (m_history.empty() || m_historyPos <= 0) return false;
  group = m_history[static_cast<size_t>(--m_historyPos)];
  return true;
}

bool CParaDisplay::HistoryForward(std::string& group) {
  if (m_history.empty() || m_historyPos >= static_cast<int>(m_history.size()) - 1) return false;
  group = m_history[static_cast<size_t>(++m_historyPos)];
  return true;
}

void CParaDisplay::ClearHistory() {
  m_history.clear();
  m_historyPos = -1;
}

void CParaDisplay::SetVisibleRows(int top, int rowsPerPage) {
  m_top = top;
  m_rowsPerPage = rowsPerPage;
}

std::vector<std::string> CParaDisplay::VisibleRefreshCodes() {
  const int first = std::max(0, m_top.load());
  std::vector<std::string> rows;
  {
    std::lock_guard<std::mutex> lock(m_listLock);
    const int count = static_cast<int>(m_codes.size());
    const int n = std::min(m_rowsPerPage.load() + 1, count);
    for (int i = first; i < first + n && i < count; ++i) rows.push_back(m_codes[static_cast<size_t>(i)]);
  }
  std::vector<std::string> codes;
  for (const std::string& code : rows) {
    codes.push_back(code);
    CDBPARAMETER p;
    if (!m_sys.FindParameter(code, p)) continue;
    if (p.LowerLmtFlag == 1) codes.push_back(paramlimits::LimitCode(p.LowerLmtParam));
    if (p.UpperLmtFlag == 1) codes.push_back(paramlimits::LimitCode(p.UpperLmtParam));
    CDBPARAMETER unitSource;
    if (!p.Unit.empty() && m_sys.FindParameter(p.Unit, unitSource)) codes.push_back(p.Unit);
  }
  return codes;
}

void CParaDisplay::CollectVisibleCodes() {
  std::vector<std::string> codes = VisibleRefreshCodes();
  std::lock_guard<std::mutex> lock(m_refreshLock);
  m_refreshCodes = std::move(codes);
}

bool CParaDisplay::ReadValueText(CParamTarget& sys, const std::string& code, std::string& text) {
  CDBPARAMETER p;
  if (!sys.FindParameter(code, p) || p.NUM.empty()) return false;
  RefreshParamText(p, sys.GetDriveAccess(), 1);
  text = p.ValueText;
  return true;
}

std::vector<std::string> CParaDisplay::RefreshCodes() const {
  std::lock_guard<std::mutex> lock(m_refreshLock);
  return m_refreshCodes;
}

int CParaDisplay::ReadPass(CParamTarget& sys, const std::vector<std::string>& codes, int pauseMs,
                           const std::function<bool()>& quit, const std::function<bool(int)>& pause,
                           const std::function<void(const std::string&, const std::string&)>& got) {
  if (!sys.IsConnected()) return 0;
  int reads = 0;
  for (const std::string& code : codes) {
    if (quit && quit()) break;
    std::string text;
    if (!ReadValueText(sys, code, text)) continue;
    if (got) got(code, text);
    ++reads;
    // Other requesters get the drive between two reads.
    if (pauseMs > 0) {
      if (pause && !pause(pauseMs)) break;
    } else {
      std::this_thread::yield();
    }
  }
  return reads;
}

int CParaDisplay::RefreshVisibleParameters(CThread* worker) {
  if (!m_sys.IsConnected()) return 0;
  CollectVisibleCodes();
  std::vector<std::string> codes;
  {
    std::lock_guard<std::mutex> lock(m_refreshLock);
    codes.swap(m_refreshCodes);
  }
  return ReadPass(
      m_sys, codes, m_readPauseMs.load(), [worker] { return worker != nullptr && worker->IsQuit(); },
      [](int ms) { return CThread::Pause(static_cast<uint32_t>(ms)); },
      [this](const std::string& code, const std::string& text) {
        m_sys.UpdateParameter(code, [&text](CDBPARAMETER& rec) { rec.ValueText = text; });
      });
}
