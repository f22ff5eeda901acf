#include "CNewScopeFrame.h"

#include "CNewScopeView.h"

CNewScopeFrame::CNewScopeFrame(const ScopeWindowContext& context, const QString& title, QWidget* parent)
    : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  m_view = new CNewScopeView(context);
  setWidget(m_view);
  connect(m_view, &CNewScopeView::TitleChanged, this, &QWidget::setWindowTitle);
}

CNewScopeFrame::~CNewScopeFrame() { emit Closed(); }
