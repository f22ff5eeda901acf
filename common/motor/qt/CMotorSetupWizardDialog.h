#pragma once
#include <QDialog>
#include <vector>

#include "CDriveWindow.h"
#include "CTemplateList.h"
#include "MotorWindowContext.h"

class CBaseDialog;
class CMotorStepDiagram;
class QPushButton;

// The motor setup wizard "电机安装": three steps (motor parameters,
// feedback, overload protection) for a direct drive; Next on the last
// step ("完成") collects every page's values and ends with OK. Online, the
// pages' first reads run on the wizard's queue; the steps wait for them.
class CMotorSetupWizardDialog : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr int kBackId = 6502, kNextId = 6503;

  CMotorSetupWizardDialog(const MotorWindowContext& context, QWidget* parent = nullptr);
  ~CMotorSetupWizardDialog() override;

  void OnBack();
  void OnNext();

  const ParameterValueMap& Values() const { return m_values; }
  int CurrentStep() const { return m_current; }
  CBaseDialog* Page(int index) const;
  int PageCount() const { return static_cast<int>(m_pages.m_array.size()); }
  QPushButton* BackButton() const { return m_back; }
  QPushButton* NextButton() const { return m_next; }
  CMotorStepDiagram* Diagram() const { return m_diagram; }
  const MotorWindowContext& Context() const { return m_c; }
  // The pages' first reads from the drive are not over yet.
  bool Reading() const { return m_reading; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreatePages();
  void ShowCurrentPage();
  void PagesRead();

  MotorWindowContext m_c;
  CTemplateList<CBaseDialog*, CBaseDialog*> m_pages;
  int m_current = 0;
  CBaseDialog* m_shown = nullptr;
  CMotorStepDiagram* m_diagram = nullptr;
  QWidget* m_area = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_next = nullptr;
  ParameterValueMap m_values;
  bool m_reading = false;
};
