#pragma once
#include <QDialog>
#include <vector>

#include "ParamCompare.h"

class CParamTarget;
class QLineEdit;
class QTableWidget;

// Compares two parameter text files and lists the parameters whose shown
// values differ (dialog 140, "参数文件比较"). Files only.
class CDlgParamCompare : public QDialog {
  Q_OBJECT
 public:
  explicit CDlgParamCompare(CParamTarget& sys, QWidget* parent = nullptr);

  QLineEdit* Path1() const { return m_path1; }
  QLineEdit* Path2() const { return m_path2; }
  QTableWidget* ResultList() const { return m_list; }
  const std::vector<CompareResultItem>& Results() const { return m_results; }

 public slots:
  void OnBrowseFile1();
  void OnBrowseFile2();
  void OnCompare();

 private:
  bool CheckPath(const QString& path);
  void Browse(QLineEdit* edit);

  CParamTarget& m_sys;
  QLineEdit* m_path1 = nullptr;
  QLineEdit* m_path2 = nullptr;
  QTableWidget* m_list = nullptr;
  std::vector<CompareResultItem> m_results;
};
