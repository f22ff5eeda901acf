#pragma once
#include <QDialog>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"
#include "RealTimeMonitor.h"

class CParamTarget;
class CThread;
class QComboBox;
class QGroupBox;
class QLabel;

// The real-time monitor: three monitoring parameters in large teal digits,
// each chosen from a drop-down list, read once a second by a worker while
// the window is shown.
class CDlgParamRealData : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 175;
  static constexpr int kRefreshMs = 1000;
  static constexpr int kValueIds[3] = {1170, 1171, 1179};
  static constexpr int kListIds[3] = {1176, 1177, 1178};
  static constexpr int kGroupIds[3] = {1172, 1173, 1174};

  // target: the catalogue and drive the values come from; set: the
  // parameters offered and the tries of a read.
  CDlgParamRealData(CParamTarget& target, QWidget* parent,
                    const realtimemonitor::MonitorSet& set = realtimemonitor::SerialSet());
  ~CDlgParamRealData() override;

  void OnInitDialog();
  // Choice of list k (0-2): the monitor record at index.
  void OnSelChange(int k, int index);

  QLabel* ValueField(int k) const { return m_values[static_cast<size_t>(k)]; }
  QComboBox* List(int k) const { return m_lists[static_cast<size_t>(k)]; }
  std::vector<std::string> ShownCodes() const;
  std::vector<CDBPARAMETER> ShownRecords() const;
  const std::vector<CDBPARAMETER>& MonitorRecords() const { return m_monitorRecords; }
  bool IsPolling() const { return m_worker != nullptr; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void StartWorker();
  void StopWorker();
  void ShowTexts(const std::vector<std::string>& texts);

  CParamTarget& m_sys;
  realtimemonitor::MonitorSet m_set;
  std::array<QLabel*, 3> m_values{};
  std::array<QComboBox*, 3> m_lists{};
  std::array<QGroupBox*, 3> m_groups{};
  std::vector<CDBPARAMETER> m_monitorRecords;
  mutable std::mutex m_shownLock;
  std::vector<CDBPARAMETER> m_shown;  // guarded by m_shownLock
  std::unique_ptr<CThread> m_worker;
};
