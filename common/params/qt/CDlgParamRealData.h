#pragma once
#include <QDialog>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"
#include "CDriveWindow.h"
#include "RealTimeMonitor.h"

class CParamTarget;
class QComboBox;
class QGroupBox;
class QLabel;

// The real-time monitor: three monitoring parameters in large teal digits,
// each chosen from a drop-down list, read once a second while the window is
// shown, as the watch pass of the window's queue. The pass reads the
// records of a snapshot the window makes when a choice changes, and hands
// the texts back to the window, which shows them.
class CDlgParamRealData : public QDialog, public CDriveWindow {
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
  bool IsPolling() const { return m_polling; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Shown;  // the records the pass reads, shared with it

  void StartWatching();
  // The snapshot of the shown records, for the pass.
  void ShareShown();
  // Texts read for the codes given; a field whose choice changed since is
  // left for the next pass.
  void ShowTexts(const std::vector<std::string>& codes, const std::vector<std::string>& texts);

  CParamTarget& m_sys;
  realtimemonitor::MonitorSet m_set;
  std::array<QLabel*, 3> m_values{};
  std::array<QComboBox*, 3> m_lists{};
  std::array<QGroupBox*, 3> m_groups{};
  std::vector<CDBPARAMETER> m_monitorRecords;
  std::vector<CDBPARAMETER> m_shown;
  std::shared_ptr<Shown> m_shared;
  bool m_polling = false;
};
