#pragma once
#include <QBrush>
#include <QColor>
#include <QFont>
#include <array>

// Colours, brush and font of an owner-drawn control, by visual state:
// 0 normal, 1 focused, 2 pressed, 3 disabled.
struct CQornControls {
  enum State { kNormal = 0, kFocused = 1, kPressed = 2, kDisabled = 3 };

  CQornControls();

  int m_nState = kNormal;
  std::array<QColor, 4> m_bkColor{QColor(255, 255, 255), QColor(250, 250, 250), QColor(250, 250, 250),
                                  QColor(222, 222, 222)};
  std::array<QColor, 4> m_textColor{QColor(44, 81, 183), QColor(44, 81, 183), QColor(44, 81, 183),
                                    QColor(192, 192, 192)};
  std::array<QColor, 4> m_frameColor{QColor(46, 116, 212), QColor(46, 116, 212), QColor(46, 116, 212),
                                     QColor(192, 192, 192)};
  QBrush m_bkBrush;  // re-created at every colour request
  QFont m_font;      // created once

  // The colour request: the brush of the current state's background.
  const QBrush& CreateBkBrush();
};
