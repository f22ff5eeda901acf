#include "CWebWnd.h"

#include "CHtmlViewEx.h"
#include "TranslateDialog.h"

CWebWnd::CWebWnd(QWidget* parent, int controlId) : QWidget(parent) {
  if (controlId != 0) SetControlId(this, controlId);
  m_view = new CHtmlViewEx(this);
  if (controlId != 0) SetControlId(m_view, controlId);
  m_view->setGeometry(rect());
  m_view->show();
}

void CWebWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_view) m_view->setGeometry(rect());
}
