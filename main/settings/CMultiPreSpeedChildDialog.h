#pragma once
#include <memory>
#include <vector>

#include "FunctionLinks.h"
#include "SpeedTask.h"
#include "CTaskTableCard.h"

class CBaseVariableControl;
class CSegmentListModel;
class QComboBox;
class QLineEdit;
class QTableView;

// The preset speed table ("预设速度任务"): 16 segments of speed, run time and
// ramp choice, the run mode, end segment and time unit, and the four ramp
// pairs P1603 to P1610; loaded from the drive or a speed task file, saved
// and downloaded. It starts no run.
class CMultiPreSpeedChildDialog : public CTaskTableCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6882;
  enum {
    IDC_LIST = 6702, IDC_SEGMENT = 6356, IDC_SPEED = 6711, IDC_SPEED_RANGE = 6755, IDC_TIME = 6713, IDC_UNIT = 6891,
    IDC_RAMP = 6357, IDC_APPLY = 6705, IDC_RESTORE = 6706, IDC_LOAD = 6703, IDC_DOWNLOAD = 6623, IDC_OPEN = 6715,
    IDC_SAVE = 6717, IDC_MODE = 6400, IDC_END = 6709,
  };
  explicit CMultiPreSpeedChildDialog(const FunctionLinks& links, QWidget* parent = nullptr);

  QComboBox* Combo(int id) const;
  QLineEdit* Edit(int id) const;
  CSegmentListModel* Model() const { return m_model; }
  std::vector<SpeedSegment>& Segments() { return m_segments; }
  const std::vector<CBaseVariableControl*>& RampControls() const { return m_ramps; }

  bool Apply();
  void SelectSegment(int index);
  void HighlightRange();
  void RestoreDefaults();
  void OnLoad();
  void OnDownload();
  bool OpenFile(const QString& path);
  bool SaveFile(const QString& path);

 private:
  void UnitCaption();
  void ShowLoad(const std::vector<SpeedSegment>& rows, const speedtask::LoadResult& r);
  // The table's checks and download, after the ramp pairs were written.
  void DownloadTable();
  // "参数[…]上传失败。" / "…下载失败。" of a ramp control, by its name.
  QString RampFailedText(size_t ramp, bool read) const;

  CSegmentListModel* m_model = nullptr;
  std::vector<SpeedSegment> m_segments;
  std::vector<CBaseVariableControl*> m_ramps;
};
