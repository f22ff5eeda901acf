#pragma once
#include <QBasicTimer>
#include <QLabel>
#include <QListView>
#include <QPointer>

class QStringListModel;

// List box that lays a tooltip exactly over an item too narrow for its text.
class CXTipListBox : public QListView {
  Q_OBJECT
 public:
  static constexpr int kTimerId = 1001;
  static constexpr int kTimerMs = 80;

  explicit CXTipListBox(QWidget* parent = nullptr);
  ~CXTipListBox() override;

  // Items of a list box used on its own (a combo box brings its own model).
  int AddString(const QString& text);
  QLabel* Tip() const { return m_tip; }
  // What a mouse move at pos (viewport coordinates) does to the tip.
  void TrackAt(const QPoint& pos);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void HideTip();
  QLabel* m_tip = nullptr;
  QStringListModel* m_own = nullptr;
  QBasicTimer m_timer;
};
