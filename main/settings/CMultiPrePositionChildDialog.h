#pragma once
#include <memory>

#include "FunctionLinks.h"
#include "CTaskTableCard.h"

class CPositionTaskEditor;
class QPushButton;

// The preset position table ("预设位置任务"): the same 16 segments and run
// settings as the position task dialog, loaded from the drive or a task
// file, saved and downloaded; it starts no run and its speed limit is 1000.
class CMultiPrePositionChildDialog : public CTaskTableCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6881;
  enum { IDC_DOWNLOAD = 6623 };
  explicit CMultiPrePositionChildDialog(const FunctionLinks& links, QWidget* parent = nullptr);

  CPositionTaskEditor* Editor() const { return m_editor; }
  void OnLoad();
  void OnDownload();

 private:
  CPositionTaskEditor* m_editor = nullptr;
  QPushButton* m_download = nullptr;
  bool m_loading = false;  // the table being read from the drive
};
