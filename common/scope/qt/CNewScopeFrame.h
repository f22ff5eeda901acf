// The oscilloscope's child window in a program's window area: hosts the
// view and tells its owner when it goes away.
#pragma once

#include <QMdiSubWindow>

#include "ScopeWindowContext.h"

class CNewScopeView;

class CNewScopeFrame : public QMdiSubWindow {
  Q_OBJECT
 public:
  CNewScopeFrame(const ScopeWindowContext& context, const QString& title, QWidget* parent = nullptr);
  ~CNewScopeFrame() override;
  CNewScopeView* View() const { return m_view; }

 signals:
  void Closed();  // the owner forgets the window; its next command opens a new one

 private:
  CNewScopeView* m_view;
};
