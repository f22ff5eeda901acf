#pragma once
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

// The colour palette popup of the colour picker: a grid of 40 named colours
// (5 rows of 8) under an optional text box that opens the system colour
// dialog. Hovering moves the selection; Enter or a release inside picks,
// Esc or a release outside cancels. It deletes itself once it has ended.
class CColourPopup : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kColours = 40;
  static constexpr int kColumns = 8;
  static constexpr int kRows = 5;
  // A cell as (row, column); {-1, -1} is none, {-2, -2} the text box.
  struct Cell {
    int row = -1, column = -1;
    bool operator==(const Cell&) const = default;
  };
  static constexpr Cell kNone{-1, -1};
  static constexpr Cell kTextBox{-2, -2};

  // The colour of table entry n (0-based, row-major order).
  static QColor TableColour(int n);
  // Its name: language text IDS_ColourPopup_<n + 1>, looked up when asked.
  static QString TableName(int n);
  // The system colour dialog (tests replace it): the colour chosen, or an
  // invalid colour when it was cancelled.
  static std::function<QColor(const QColor& initial, QWidget* owner)>& ColourDialog();

  // topLeft: where the popup opens (screen coordinates); text: the text-box
  // text (empty: no text box); ownerHeight: the height of the button that
  // opened it (the popup goes above it when there is no room below).
  CColourPopup(const QPoint& topLeft, const QColor& initial, QWidget* owner, const QString& text, int ownerHeight);

  Cell Chosen() const { return m_chosen; }
  Cell Hovered() const { return m_hovered; }
  QColor CurrentColour() const { return m_current; }
  QRect CellRect(const Cell& cell) const;
  // Hovering at a point in the popup's own coordinates.
  void HoverAt(const QPoint& pos);
  void MoveSelection(int key);
  void EndOk();
  void EndCancel();

 signals:
  void selectionChanged(const QColor& colour);
  void endedOk(const QColor& colour);
  void endedCancel(const QColor& initial);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void SetHovered(const Cell& cell);
  QColor ColourOf(const Cell& cell) const;

  QColor m_initial, m_current;
  QString m_text;
  Cell m_hovered = kNone, m_chosen = kNone;
  int m_margin = 2, m_box = 18;
  QRect m_textRect;
  bool m_ended = false;
};
