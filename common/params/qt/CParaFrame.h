#pragma once
#include <QMainWindow>

class CParaView;
class CParamTarget;
class QMdiArea;
class QToolBar;

// The parameter editor's MDI child: one tool bar ("Param Bar") over the
// parameter view, with the editor's keyboard shortcuts.
class CParaFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CParaFrame(CParamTarget& sys, QWidget* parent = nullptr);
  ~CParaFrame() override;

  CParaView* View() const { return m_view; }
  QToolBar* ToolBar() const { return m_toolBar; }
  // The action of a command of the tool bar or the shortcuts, or null.
  QAction* Action(int command) const;

 signals:
  // Sent while the frame goes away: the main frame forgets its pointer.
  void FrameDestroyed();

 private:
  CParaView* m_view = nullptr;
  QToolBar* m_toolBar = nullptr;
};

// Shows the parameter editor in the MDI area: the one already open is
// activated and maximised; otherwise a new one is created, titled with the
// parameter view's caption, and shown maximised. Returns the frame.
CParaFrame* OpenParameterFrame(QMdiArea* area, CParamTarget& sys);
