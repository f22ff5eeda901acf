#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "CPrecisionPage.h"
#include "CompensationTable.h"

class CCompensationChart;
class QTableWidget;

// The compensation page of the precision window, for the axis kind of its
// target: the table as a list and a chart, loaded from a laser export or a
// .cps file, saved as .cps, sent to the drive and read back, the drive's
// compensation switched on and off, and its live status.
class CPrecisionCompensateDialog : public CPrecisionPage {
  Q_OBJECT
 public:
  CPrecisionCompensateDialog(const PrecisionTarget& target, QWidget* parent = nullptr);
  ~CPrecisionCompensateDialog() override;

  // The file dialogs; tests replace them. An empty text is a cancel.
  std::function<QString()> chooseOpenFile, chooseSaveFile;

  void LoadFile(const QString& path);
  void SaveFile(const QString& path);
  void Download();
  void Upload();
  const precision::CompensationTable& Table() const { return m_table; }
  bool CompensationLampOn() const { return m_lampOn; }
  QTableWidget* List() const { return m_list; }
  CCompensationChart* Chart() const { return m_chart; }

 private:
  void Build();
  void RefreshList();
  void RefreshChart();
  void ShowMembers();
  bool TakeMembers();
  void ConfirmGeometry();
  void OnEnableToggled(bool checked);
  void OnOptionToggled(int id, uint16_t reg, bool checked);
  void OnStatus(bool on, const QString& position, const QString& error);
  void SetLamp(bool on);

  precision::CompensationTable m_table;
  CCompensationChart* m_chart = nullptr;
  QTableWidget* m_list = nullptr;
  bool m_lampOn = false;
};
