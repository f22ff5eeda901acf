#pragma once
#include <QHash>
#include <QWidget>
#include <vector>

#include "PositionTask.h"
#include "TaskFiles.h"

class CSegmentListModel;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QTableView;

// The 16-segment position table with its segment editor, run settings and
// task files: the part the multi-segment position task dialog and the
// preset position card share. Its host adds what it has more (chart, run,
// download) and runs the drive work.
class CPositionTaskEditor : public QWidget {
  Q_OBJECT
 public:
  enum {
    IDC_LIST = 6702, IDC_SEGMENT = 6356, IDC_DISTANCE = 6710, IDC_SPEED = 6711, IDC_ACC = 6712, IDC_WAIT = 6713,
    IDC_SPEED_RANGE = 6755, IDC_ACC_RANGE = 6812, IDC_APPLY = 6705, IDC_RESTORE = 6706, IDC_LOAD = 6703,
    IDC_OPEN = 6715, IDC_SAVE = 6717, IDC_MODE = 6400, IDC_START = 6707, IDC_END = 6709, IDC_TYPE = 6402,
  };
  struct Options {
    bool linear = false;
    bool rotaryDirect = false;
    bool files = true;            // the file buttons
    bool speedFollowsRamp = true; // the acceleration limit follows the speed (else [0, 65535])
  };

  CPositionTaskEditor(const Options& options, QWidget* parent = nullptr);

  // Raw limits of the task registers' parameters in the program's catalogue.
  static positiontask::LimitLookup CatalogueLimits();

  QWidget* Control(int id) const { return m_controls.value(id); }
  QComboBox* Combo(int id) const;
  QLineEdit* Edit(int id) const;
  QGridLayout* EditorGrid() const { return m_editorGrid; }
  QTableView* List() const { return m_list; }
  CSegmentListModel* Model() const { return m_model; }

  std::vector<PositionSegment>& Segments() { return m_segments; }
  const PositionSegment& Editor() const { return m_editor; }
  int MaxSpeed() const { return m_maxSpeed; }
  int AccLimit() const { return m_accLimit; }
  void SetMaxSpeed(int maxSpeed);
  // The row whose number equals this shows the row icon.
  void SetCurrentSegment(int number);
  int CurrentSegment() const { return m_currentSegment; }

  // Edits into the editor's values; false after the message when a text is
  // not a whole number.
  bool TakeEditor();
  void ShowEditor();
  // The acceleration limit from the speed (6711 lost the focus).
  void UpdateAccLimit();
  // Apply: takes and checks the editor and stores it into the segment of
  // 6356; false when nothing was stored.
  bool Apply();
  void SelectSegment(int index);
  void HighlightRange();
  void RestoreDefaults();
  // Drop-list indices of the run settings (-1: no selection).
  positiontask::RunSettings Settings() const;
  void ShowLoad(const positiontask::LoadResult& r);
  // The table and the run settings as the host's drive work takes them.
  void SetRunControlsEnabled(bool on);

  // Task files through the program's file choosers.
  void OnOpenFile();
  void OnSaveFile();
  bool OpenFile(const QString& path);
  bool SaveFile(const QString& path);

 signals:
  // A segment was selected or stored: the host draws its profile.
  void segmentShown();
  void loadRequested();
  void distanceEdited();

 private:
  template <class T>
  T* Add(int id, T* w);
  void Tell(const QString& text);
  int64_t DefaultSpeed() const;

  Options m_options;
  QHash<int, QWidget*> m_controls;
  QGridLayout* m_editorGrid = nullptr;
  QTableView* m_list = nullptr;
  CSegmentListModel* m_model = nullptr;
  std::vector<PositionSegment> m_segments;
  PositionSegment m_editor;
  int m_maxSpeed = 1000;
  int m_accLimit = 1000;
  int m_currentSegment = -1;
};
