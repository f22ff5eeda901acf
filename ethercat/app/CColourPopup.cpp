#include "CColourPopup.h"

#include <QColorDialog>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "EmergencyStopReach.h"
#include "LanguageTexts.h"

namespace {

const QRgb kTable[CColourPopup::kColours] = {
    qRgb(0, 0, 0),       qRgb(165, 42, 0),    qRgb(0, 64, 64),     qRgb(0, 85, 0),      qRgb(0, 0, 94),
    qRgb(0, 0, 139),     qRgb(75, 0, 130),    qRgb(40, 40, 40),    qRgb(139, 0, 0),     qRgb(255, 104, 32),
    qRgb(139, 139, 0),   qRgb(0, 147, 0),     qRgb(56, 142, 142),  qRgb(0, 0, 255),     qRgb(123, 123, 192),
    qRgb(102, 102, 102), qRgb(255, 0, 0),     qRgb(255, 173, 91),  qRgb(50, 205, 50),   qRgb(60, 179, 113),
    qRgb(127, 255, 212), qRgb(125, 158, 192), qRgb(128, 0, 128),   qRgb(127, 127, 127), qRgb(255, 192, 203),
    qRgb(255, 215, 0),   qRgb(255, 255, 0),   qRgb(0, 255, 0),     qRgb(64, 224, 208),  qRgb(192, 255, 255),
    qRgb(72, 0, 72),     qRgb(192, 192, 192), qRgb(255, 228, 225), qRgb(210, 180, 140), qRgb(255, 255, 224),
    qRgb(152, 251, 152), qRgb(175, 238, 238), qRgb(104, 131, 139), qRgb(230, 230, 250), qRgb(255, 255, 255),
};

}  // namespace

QColor CColourPopup::TableColour(int n) { return QColor(kTable[n]); }

QString CColourPopup::TableName(int n) {
  return QString::fromStdString(GetLangString("IDS_ColourPopup_" + std::to_string(n + 1)));
}

std::function<QColor(const QColor&, QWidget*)>& CColourPopup::ColourDialog() {
  static std::function<QColor(const QColor&, QWidget*)> dialog = [](const QColor& initial, QWidget* owner) {
    QColorDialog dlg(owner);
    dlg.setCurrentColor(initial);
    return estopreach::Exec(dlg) == QDialog::Accepted ? dlg.selectedColor() : QColor();
  };
  return dialog;
}

CColourPopup::CColourPopup(const QPoint& topLeft, const QColor& initial, QWidget* owner, const QString& text,
                           int ownerHeight)
    : QWidget(owner, Qt::Popup), m_initial(initial), m_current(initial), m_text(text) {
  setAttribute(Qt::WA_DeleteOnClose);
  setMouseTracking(true);
  m_margin = std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
  m_box = std::max(18, 2 * m_margin + 7);
  int width = 2 * m_margin + kColumns * m_box;
  int height = kRows * m_box + 2 * m_margin;
  if (!m_text.isEmpty()) {
    const QFontMetrics fm(font());
    const int textHeight = fm.height();
    m_textRect = QRect(QPoint(m_margin, m_margin), QPoint(width - m_margin - 1, m_margin + textHeight + 4 * m_margin + 1));
    height += textHeight + 5 * m_margin + 2;
    width = std::max(width, fm.horizontalAdvance(m_text) + 2 * m_margin);
    m_textRect.setRight(width - m_margin - 1);
  }
  QRect r(topLeft, QSize(width, height));
  if (const QScreen* screen = owner ? owner->screen() : nullptr) {
    const QRect s = screen->availableGeometry();
    if (r.right() > s.right()) r.moveRight(s.right());
    if (r.left() < s.left()) r.moveLeft(s.left());
    if (r.bottom() > s.bottom()) r.moveTop(r.top() - height - ownerHeight);
  }
  setGeometry(r);
  for (int n = 0; n < kColours; ++n)
    if (TableColour(n) == m_initial) {
      m_chosen = {n / kColumns, n % kColumns};
      break;
    }
  if (m_chosen == kNone) m_chosen = kTextBox;
}

QRect CColourPopup::CellRect(const Cell& c) const {
  if (c == kTextBox) return m_textRect;
  const int top = m_margin + c.row * m_box + (m_text.isEmpty() ? 0 : m_textRect.height() + m_margin);
  return QRect(m_margin + c.column * m_box, top, m_box, m_box);
}

QColor CColourPopup::ColourOf(const Cell& c) const {
  if (c.row < 0) return m_initial;
  return TableColour(c.row * kColumns + c.column);
}

void CColourPopup::SetHovered(const Cell& cell) {
  if (cell == m_hovered) return;
  m_hovered = cell;
  if (cell.row >= 0) m_current = ColourOf(cell);
  update();
  emit selectionChanged(cell.row >= 0 ? m_current : m_initial);
}

void CColourPopup::HoverAt(const QPoint& pos) {
  if (!m_text.isEmpty() && m_textRect.contains(pos)) {
    SetHovered(kTextBox);
    return;
  }
  const int y = pos.y() - m_margin - (m_text.isEmpty() ? 0 : m_textRect.height() + m_margin);
  const int x = pos.x() - m_margin;
  if (x < 0 || y < 0) return;
  const Cell cell{y / m_box, x / m_box};
  if (cell.row < kRows && cell.column < kColumns) SetHovered(cell);
}

void CColourPopup::MoveSelection(int key) {
  const Cell h = m_hovered;
  const bool none = h.row < 0;
  Cell next = h;
  switch (key) {
    case Qt::Key_Down:
      next = none ? Cell{0, 0} : h.row < kRows - 1 ? Cell{h.row + 1, h.column} : kTextBox;
      break;
    case Qt::Key_Up:
      next = none ? Cell{kRows - 1, 0} : h.row == 0 ? kTextBox : Cell{h.row - 1, h.column};
      break;
    case Qt::Key_Right:
      next = none ? Cell{0, 0} : Cell{h.row, h.column < kColumns - 1 ? h.column + 1 : 0};
      break;
    case Qt::Key_Left:
      next = none ? Cell{kRows - 1, kColumns - 1} : Cell{h.row, h.column > 0 ? h.column - 1 : kColumns - 1};
      break;
    default: return;
  }
  // Without a text box the keys skip it.
  if (next == kTextBox && m_text.isEmpty()) next = key == Qt::Key_Down ? Cell{0, h.column} : Cell{kRows - 1, h.column};
  SetHovered(next);
}

void CColourPopup::EndOk() {
  if (m_ended) return;
  m_ended = true;
  QColor colour = m_current;
  if (m_hovered == kTextBox) {
    const QColor chosen = ColourDialog()(m_initial, this);
    colour = chosen.isValid() ? chosen : m_initial;
  } else if (m_hovered == kNone) {
    colour = m_initial;
  }
  emit endedOk(colour);
  close();
}

void CColourPopup::EndCancel() {
  if (m_ended) return;
  m_ended = true;
  m_current = m_initial;
  emit endedCancel(m_initial);
  close();
}

void CColourPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette pal = palette();
  p.fillRect(rect(), QColor(211, 211, 211));
  for (int n = 0; n < kColours; ++n) {
    const Cell c{n / kColumns, n % kColumns};
    const QRect r = CellRect(c);
    const bool chosen = c == m_chosen, hovered = c == m_hovered;
    p.fillRect(r, chosen && !hovered ? pal.color(QPalette::Light) : pal.color(QPalette::Button));
    if (chosen || hovered) {
      p.setPen(chosen ? pal.color(QPalette::Dark) : pal.color(QPalette::Light));
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    const QRect inner = r.adjusted(m_margin + 1, m_margin + 1, -(m_margin + 1), -(m_margin + 1));
    p.fillRect(inner, TableColour(n));
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(inner.adjusted(0, 0, -1, -1));
  }
  if (!m_text.isEmpty()) {
    p.fillRect(m_textRect, pal.color(QPalette::Button));
    if (m_hovered == kTextBox) {
      p.setPen(pal.color(QPalette::Light));
      p.drawRect(m_textRect.adjusted(0, 0, -1, -1));
    }
    p.setPen(pal.color(QPalette::ButtonText));
    p.drawText(m_textRect, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    const int y = m_textRect.bottom() + 1;
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(m_textRect.left(), y, m_textRect.right(), y);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(m_textRect.left(), y + 1, m_textRect.right(), y + 1);
  }
  p.setPen(pal.color(QPalette::Light));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CColourPopup::mouseMoveEvent(QMouseEvent* event) { HoverAt(event->position().toPoint()); }

void CColourPopup::mouseReleaseEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint())) EndOk();
  else EndCancel();
}

void CColourPopup::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: EndOk(); break;
    case Qt::Key_Escape: EndCancel(); break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: MoveSelection(event->key()); break;
    default: QWidget::keyPressEvent(event);
  }
}

void CColourPopup::hideEvent(QHideEvent* event) {
  // A popup closed by a click elsewhere ends as a cancel.
  EndCancel();
  QWidget::hideEvent(event);
}

bool CColourPopup::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    for (int n = 0; n < kColours; ++n)
      if (CellRect({n / kColumns, n % kColumns}).contains(help->pos())) {
        QToolTip::showText(help->globalPos(), TableName(n), this);
        return true;
      }
    QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}
