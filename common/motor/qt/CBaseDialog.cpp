#include "CBaseDialog.h"

#include <QKeyEvent>
#include <QPushButton>

#include "CMotorSetupWizardDialog.h"
#include "CMotorStepDiagram.h"

bool CBaseDialog::SetNextButtonText(const QString& text) {
  if (!m_owner) return false;
  m_owner->NextButton()->setText(text);
  return true;
}

void CBaseDialog::ColourBox(bool current) {
  if (!m_owner || m_box < 0) return;
  m_owner->Diagram()->SetBoxColour(m_box, current ? CMotorStepDiagram::kGreen : CMotorStepDiagram::kGrey);
  m_owner->update();
}

void CBaseDialog::EnableBack(bool on) {
  if (m_owner) m_owner->BackButton()->setEnabled(on);
}

void CBaseDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
