#include "CRibbonPanel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Rows of the button area: one large button, or three small ones.
constexpr int kBodyHeight = 72;
constexpr int kSmallRows = 3;
}  // namespace

CRibbonPanel::CRibbonPanel(const QString& title, const std::vector<Command>& commands, QWidget* parent)
    : QFrame(parent), m_title(title), m_commands(commands) {
  setFrameShape(QFrame::StyledPanel);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(3, 3, 3, 1);
  v->setSpacing(1);
  m_body = new QWidget(this);
  m_body->setFixedHeight(kBodyHeight);
  new QHBoxLayout(m_body);
  m_body->layout()->setContentsMargins(0, 0, 0, 0);
  m_body->layout()->setSpacing(1);
  v->addWidget(m_body);
  m_label = new QLabel(title, this);
  m_label->setAlignment(Qt::AlignCenter);
  QPalette pal = m_label->palette();
  pal.setColor(QPalette::WindowText, pal.color(QPalette::Disabled, QPalette::WindowText).darker(130));
  m_label->setPalette(pal);
  v->addWidget(m_label);

  for (const Command& c : m_commands) {
    auto* button = new QToolButton(m_body);
    button->setDefaultAction(c.action);
    button->setAutoRaise(true);
    m_buttons.push_back(button);
  }
  // The collapsed form: one large button whose menu lists the commands.
  m_collapsed = new QToolButton(m_body);
  m_collapsed->setText(title);
  m_collapsed->setToolTip(title);
  if (!m_commands.empty()) m_collapsed->setIcon(m_commands.front().action->icon());
  m_collapsed->setIconSize(QSize(kLargeIcon, kLargeIcon));
  m_collapsed->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  m_collapsed->setPopupMode(QToolButton::InstantPopup);
  m_collapsed->setAutoRaise(true);
  auto* menu = new QMenu(m_collapsed);
  for (const Command& c : m_commands) menu->addAction(c.action);
  m_collapsed->setMenu(menu);
  Build(kFull);
}

bool CRibbonPanel::CanShrinkFrom(Form form) const {
  if (form == kCollapsed) return false;
  if (form == kFull) return true;
  return m_commands.size() > 1;
}

void CRibbonPanel::Build(Form form) {
  m_form = form;
  auto* row = static_cast<QHBoxLayout*>(m_body->layout());
  // Empty the row; the buttons stay and are placed again.
  while (QLayoutItem* item = row->takeAt(0)) {
    if (QLayout* inner = item->layout()) {
      while (QLayoutItem* i = inner->takeAt(0)) delete i;
    }
    delete item;
  }
  m_collapsed->setVisible(form == kCollapsed);
  m_collapsed->setFixedHeight(kBodyHeight);
  if (form == kCollapsed) {
    row->addWidget(m_collapsed);
    // A kept command stays one click away, not in the menu alone.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
      QToolButton* button = m_buttons[i];
      button->setVisible(m_commands[i].kept);
      if (!m_commands[i].kept) continue;
      MakeLarge(button);
      row->addWidget(button);
    }
    return;
  }
  QVBoxLayout* column = nullptr;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    QToolButton* button = m_buttons[i];
    button->show();
    button->setMinimumSize(0, 0);
    button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (m_commands[i].large && form == kFull) {
      MakeLarge(button);
      row->addWidget(button);
      column = nullptr;
      continue;
    }
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(kSmallIcon, kSmallIcon));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(kBodyHeight / kSmallRows - 1);
    if (column == nullptr || column->count() == kSmallRows) {
      column = new QVBoxLayout;
      column->setSpacing(1);
      column->setContentsMargins(0, 0, 0, 0);
      row->addLayout(column);
    }
    column->addWidget(button);
  }
  // Short columns keep their buttons at the top.
  for (int i = 0; i < row->count(); ++i)
    if (auto* c = qobject_cast<QVBoxLayout*>(row->itemAt(i)->layout())) c->addStretch();
}

void CRibbonPanel::MakeLarge(QToolButton* button) {
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setIconSize(QSize(kLargeIcon, kLargeIcon));
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button->setFixedHeight(kBodyHeight);
  button->setMinimumWidth(std::max(button->sizeHint().width(), kLargeIcon + 16));
}

void CRibbonPanel::SetForm(Form form) {
  if (form != m_form) Build(form);
  // The row's size may have been measured in another form meanwhile.
  m_body->layout()->invalidate();
  m_body->updateGeometry();
  setFixedWidth(WidthIn(form));
}

int CRibbonPanel::WidthIn(Form form) {
  QString texts;
  for (const Command& c : m_commands) texts += c.action->text() + QChar(0);
  if (texts != m_measuredTexts) {
    m_measuredTexts = texts;
    m_widths[0] = m_widths[1] = m_widths[2] = -1;
  }
  if (m_widths[form] < 0) {
    const Form was = m_form;
    Build(form);
    m_body->layout()->invalidate();
    const QMargins margins = layout()->contentsMargins();
    const int body = std::max(m_body->layout()->sizeHint().width(), m_label->sizeHint().width() + 8);
    m_widths[form] = body + margins.left() + margins.right() + 2 * frameWidth();
    Build(was);
  }
  return m_widths[form];
}

void CRibbonPanel::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // New fonts or style: the measured widths no longer hold.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    m_widths[0] = m_widths[1] = m_widths[2] = -1;
}
