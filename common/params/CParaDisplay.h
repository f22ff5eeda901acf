#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"
#include "CGroupsVal.h"

class CParamTarget;
class CThread;

// A speed unit as the drive kind shows it: "rpm" reads "mm/s" on a linear
// direct drive and "mm/s" reads "rpm" on any other (any letter case).
std::string SpeedUnitForDrive(const std::string& unit, bool linearDirectDrive);

// What the parameter editor shows, without its windows: the display list of
// codes (row i shows code i), the access level and compare mode that filter
// it, the texts and colours of each cell, the group history, and the
// background refresh of the current values of the rows on screen.
//
// Every value shown lives in the catalogue record of the row's code
// (Selected, CurValue with ValueValid, ValueText, DefaultValue); the display
// keeps codes only. The display list is guarded by its own lock, since the
// refresh worker reads it while the window changes it.
class CParaDisplay {
 public:
  enum Column { kTick = 0, kCode, kName, kSetValue, kCurrentValue, kFactoryValue, kUnit, kRange, kColumnCount };
  enum CompareMode { kCompareNone = 1, kSetVsFactory = 2, kSetVsCurrent = 3, kCurrentVsFactory = 4 };

  struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
  };
  struct CellColors {
    Rgb background, text;
  };

  explicit CParaDisplay(CParamTarget& sys);

  CParamTarget& Sys() { return m_sys; }

  // Filters.
  int AccessLevel() const { return m_accessLevel; }
  void SetAccessLevel(int level) { m_accessLevel = level; }
  int GetCompareMode() const { return m_compareMode; }
  void SetCompareMode(int mode) { m_compareMode = mode; }
  bool LiveRefresh() const { return m_liveRefresh.load(); }
  void SetLiveRefresh(bool on) { m_liveRefresh = on; }

  // Display list.
  const std::string& CurrentGroup() const { return m_currentGroup; }
  void ShowAll();
  void ShowGroup(const std::string& group);
  // The group of a tree item (empty: all parameters) again, with the filters.
  void ShowSelection(const std::string& group);
  // The custom group: the codes of the catalogue's custom list.
  void ShowCustom();
  // Appends the code when it passes the access level and the compare mode.
  bool AddToDisplayList(const std::string& code);
  // Codes or names containing text (any case), and option parameters one of
  // whose option texts contains it, among all parameters that pass the filters.
  void Search(const std::string& text);
  std::vector<std::string> Codes() const;
  int RowCount() const;
  std::string CodeAt(int row) const;

  // Cells.
  std::string CellText(int row, int column);
  bool IsTicked(int row) const;
  CellColors Colors(int row, int column);
  std::string UnitText(const CDBPARAMETER& record);

  // Ticks and set values of the display rows.
  void ToggleTick(int row);
  void SetTickAll(bool ticked);
  void ResetTickedToFactory();
  // Copies of the catalogue records of the ticked display rows, in order.
  std::vector<CDBPARAMETER> TickedRecords() const;

  // Groups of the tree: the top-level groups (one-character numbers) and the
  // sub-groups of a group (numbers one character longer that begin with it),
  // each up to the access level, in list order.
  std::vector<CGroupsVal> TopGroups() const;
  std::vector<CGroupsVal> SubGroups(const std::string& group) const;

  // Group history (groups chosen with the mouse; "" is the root).
  void PushHistory(const std::string& group);
  bool HistoryBack(std::string& group);
  bool HistoryForward(std::string& group);
  void ClearHistory();
  const std::vector<std::string>& History() const { return m_history; }
  int HistoryPosition() const { return m_historyPos; }

  // Live refresh. The window reports the first row on screen and the rows a
  // page holds; the worker never asks the window.
  void SetVisibleRows(int top, int rowsPerPage);
  // The codes a pass reads for the rows on screen plus one: each row's code
  // followed by its limit and unit sources.
  std::vector<std::string> VisibleRefreshCodes();
  void CollectVisibleCodes();
  std::vector<std::string> RefreshCodes() const;
  // One pass: reads the rows on screen plus one, with their limit and unit
  // sources, one try each. Returns the number of reads made.
  int RefreshVisibleParameters(CThread* worker);
  // One refresh pass over codes, on the refresh's worker: each code's
  // current value text read with one try (ReadValueText) and handed to got,
  // then pause(pauseMs), which returns false to end the pass; quit() is
  // asked before each read. Nothing is read while the drive is not
  // connected. Returns the number of texts handed on.
  static int ReadPass(CParamTarget& sys, const std::vector<std::string>& codes, int pauseMs,
                      const std::function<bool()>& quit, const std::function<bool(int ms)>& pause,
                      const std::function<void(const std::string& code, const std::string& text)>& got);
  // One read of the current value text of code (one try), on any thread:
  // the value's text, or the failure text when the read failed. False, no
  // read made, when the catalogue lacks the code.
  static bool ReadValueText(CParamTarget& sys, const std::string& code, std::string& text);
  // Pause after each read of a pass, in milliseconds: the drive-access lock
  // is free then, so other requesters get their turn between two reads.
  std::atomic<int> m_readPauseMs{10};

 private:
  bool PassesFilters(const CDBPARAMETER& record) const;
  CDBPARAMETER Record(const std::string& code);

  CParamTarget& m_sys;
  int m_accessLevel = 0;
  int m_compareMode = kCompareNone;
  std::atomic<bool> m_liveRefresh{true};
  std::string m_currentGroup;

  mutable std::mutex m_listLock;
  std::vector<std::string> m_codes;

  mutable std::mutex m_refreshLock;
  std::vector<std::string> m_refreshCodes;
  std::atomic<int> m_top{0}, m_rowsPerPage{0};

  std::vector<std::string> m_history;
  int m_historyPos = -1;
};
