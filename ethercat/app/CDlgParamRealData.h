#pragma once
#include <QDialog>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CThread;
class QComboBox;
class QGroupBox;
class QLabel;

namespace ecat {

class CGlobalVariable;
class CProjectModule;
class CSysParam;

// The real-time monitor ("实时监控"): three live values of the selected
// slave in large digits, each with a list choosing which of eight monitor
// parameters it shows. A worker reads the shown parameters once a second
// and hands the texts to the window.
class CDlgParamRealData : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kBlocks = 3;
  static constexpr int kValueIds[kBlocks] = {1170, 1171, 1179};
  static constexpr int kListIds[kBlocks] = {1176, 1177, 1178};

  CDlgParamRealData(CSysParam& sys, QWidget* parent = nullptr);
  ~CDlgParamRealData() override;

  // The digits of a raw value, most significant first, at least ten: a
  // negative value shows its bits within the register's width.
  static std::string BinaryText(int64_t raw, int width);
  // The text a block shows for a value read.
  static std::string ValueText(const CGlobalVariable& entry, int64_t raw);

  QComboBox* List(int block) const { return m_lists[static_cast<size_t>(block)]; }
  QLabel* Value(int block) const { return m_values[static_cast<size_t>(block)]; }
  const std::vector<CGlobalVariable*>& Candidates() const { return m_candidates; }
  CGlobalVariable* Shown(int block) const;
  // One reading of every block now (the worker's step), on the caller's thread.
  void ReadOnce();

 private slots:
  void ShowText(int block, const QString& text);

 private:
  void OnSelectionChanged(int block, int index);

  CSysParam& m_sys;
  // Keeps the dictionary the candidates point into alive.
  std::shared_ptr<CProjectModule> m_module;
  std::vector<CGlobalVariable*> m_candidates;
  mutable std::mutex m_shownLock;
  std::array<CGlobalVariable*, kBlocks> m_shown{};
  std::array<QComboBox*, kBlocks> m_lists{};
  std::array<QLabel*, kBlocks> m_values{};
  std::unique_ptr<CThread> m_worker;
};

}  // namespace ecat
