#include "CNewScopeFrame.h"

#include "AppIcons.h"
#include "CNewScopeView.h"

CNewScopeFrame::CNewScopeFrame(const ScopeWindowContext& context, const QString& title, QWidget* parent)
    : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  // Its own picture in the title bar, not the toolkit's default.
  setWindowIcon(appicons::Icon(QStringLiteral("scope")));
  m_view = new CNewScopeView(context);
  setWidget(m_view);
  connect(m_view, &CNewScopeView::TitleChanged, this, &QWidget::setWindowTitle);
}

CNewScopeFrame::~CNewScopeFrame() { emit Closed(); }
