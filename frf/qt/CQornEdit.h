#pragma once
#include <QLineEdit>

#include "CQornControls.h"

// Single-line edit whose colours and frame follow the four visual states of
// its CQornControls. The owner may change the normal-state background
// (m_controls.m_bkColor[0]) and call update().
class CQornEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CQornEdit(QWidget* parent = nullptr);

  CQornControls m_controls;
  int State() const { return m_controls.m_nState; }
  // Background and text colour the next paint uses (after the colour request).
  QColor CurrentBackground() const;
  QColor CurrentText() const;
  QColor CurrentFrame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void OnCtlColor();
  void Redraw();
};
