#include "CColourPicker.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "CColourPopup.h"
#include "LanguageTexts.h"

CColourPicker::CColourPicker(QWidget* parent) : QPushButton(parent) {
  m_colour = palette().color(QPalette::Button);
  m_textColour = palette().color(QPalette::ButtonText);
  connect(this, &QPushButton::clicked, this, &CColourPicker::OnClicked);
}

void CColourPicker::SetColour(const QColor& colour) {
  (m_nMode == 1 ? m_textColour : m_colour) = colour;
  update();
}

int CColourPicker::ArrowSide() const {
  const QStyle* s = style();
  const int edge = std::max(1, s->pixelMetric(QStyle::PM_DefaultFrameWidth));
  return std::max({5 * edge, s->pixelMetric(QStyle::PM_ScrollBarExtent), 12});
}

QSize CColourPicker::sizeHint() const {
  const int side = ArrowSide(), edge = std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
  QSize hint = QPushButton::sizeHint();
  return hint.expandedTo(QSize(2 * side + 2 * edge, side + 2 * edge));
}

QRect CColourPicker::ArrowRect() const {
  const int edge = std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
  const int side = std::min(ArrowSide(), height() - 2 * edge);
  return QRect(width() - edge - side, (height() - side) / 2, side, side);
}

void CColourPicker::OnClicked() {
  if (m_popup) return;
  m_active = true;
  const QColor initial = m_nMode == 1 ? m_textColour : m_colour;
  m_popup = new CColourPopup(mapToGlobal(QPoint(0, height())), initial, this,
                             QString::fromStdString(GetLangString("IDS_ColourPicker_1")), height());
  connect(m_popup, &CColourPopup::selectionChanged, this, [this](const QColor& c) {
    if (m_bTrackSelection) SetColour(c);
  });
  connect(m_popup, &CColourPopup::endedOk, this, [this](const QColor& c) {
    m_active = false;
    m_popup = nullptr;  // it goes away by itself
    SetColour(c);
    emit colourChosen();
  });
  connect(m_popup, &CColourPopup::endedCancel, this, [this](const QColor& initial) {
    m_active = false;
    m_popup = nullptr;
    SetColour(initial);
  });
  m_popup->show();
  update();
}

void CColourPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  if (m_active) option.state |= QStyle::State_Sunken;
  style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
  const QRect arrow = ArrowRect();
  QStyleOption arrowOption = option;
  arrowOption.rect = arrow;
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrowOption, &p, this);
  // The colour, in a sunken frame left of the arrow.
  const QRect well = QRect(3, 3, arrow.left() - 5, height() - 6);
  p.fillRect(well, isEnabled() ? m_colour : palette().color(QPalette::Button));
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(well.adjusted(0, 0, -1, -1));
  if (!text().isEmpty()) {
    p.setPen(isEnabled() ? m_textColour : palette().color(QPalette::Dark));
    p.drawText(well, Qt::AlignCenter | Qt::TextSingleLine, text());
  }
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}
