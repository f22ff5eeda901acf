#pragma once
#include <QWidget>

class CHtmlViewEx;

// A child window that hosts one HTML page view and keeps it covering the
// whole of its client area. Owners place it, then navigate its view.
class CWebWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CWebWnd(QWidget* parent = nullptr, int controlId = 0);
  CHtmlViewEx* View() const { return m_view; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  CHtmlViewEx* m_view = nullptr;
};
