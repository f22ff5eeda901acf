#pragma once
#include <QBasicTimer>
#include <QComboBox>
#include <QLabel>

class CXTipListBox;

// Combo box that shows its whole selected text in a tooltip laid over the
// field when the field is too narrow; its drop-down list does the same.
class CXTipComboBox : public QComboBox {
  Q_OBJECT
 public:
  static constexpr int kTimerId = 1000;
  static constexpr int kTimerMs = 80;
  static constexpr int kThumbWidth = 17;

  explicit CXTipComboBox(QWidget* parent = nullptr);
  ~CXTipComboBox() override;

  QLabel* Tip() const { return m_tip; }
  CXTipListBox* ListBox() const { return m_list; }
  // The field without the drop-down button.
  QRect TestArea() const;
  void TrackAt(const QPoint& pos);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void hidePopup() override;

 private:
  void HideTip();
  QLabel* m_tip = nullptr;
  CXTipListBox* m_list = nullptr;
  QBasicTimer m_timer;
};
