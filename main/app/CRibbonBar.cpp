#include "CRibbonBar.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "TranslateDialog.h"

CRibbonBar::CRibbonBar(QWidget* parent) : QWidget(parent) {
  SetControlId(this, kWindowId);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* appButton = new QToolButton(this);
  appButton->setText(QStringLiteral("\u2630"));
  appButton->setPopupMode(QToolButton::InstantPopup);
  appButton->setAutoRaise(true);
  m_appMenu = new QMenu(appButton);
  appButton->setMenu(m_appMenu);
  layout->addWidget(appButton, 0, Qt::AlignTop);
  m_tabs = new QTabWidget(this);
  m_tabs->setDocumentMode(true);
  layout->addWidget(m_tabs, 1);
}

void CRibbonBar::AddCategory(const QString& caption) {
  // Panels keep their size; a window too narrow for them scrolls them.
  auto* scroll = new QScrollArea(m_tabs);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_category = new QWidget(scroll);
  m_panels = new QHBoxLayout(m_category);
  m_panels->setContentsMargins(2, 2, 2, 2);
  m_panels->setSpacing(4);
  m_panels->addStretch();
  scroll->setWidget(m_category);
  m_tabs->addTab(scroll, caption);
  m_categoryPage = scroll;
}

void CRibbonBar::AddPanel(const QString& title, const std::vector<Button>& buttons) {
  if (!m_category) return;
  auto* panel = new QFrame(m_category);
  panel->setFrameShape(QFrame::StyledPanel);
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(3, 3, 3, 1);
  v->setSpacing(1);
  auto* row = new QHBoxLayout;
  row->setSpacing(1);
  // Large buttons stand alone; small ones stack in columns of three.
  QVBoxLayout* column = nullptr;
  for (const Button& b : buttons) {
    auto* button = new QToolButton(panel);
    button->setDefaultAction(b.action);
    button->setAutoRaise(true);
    m_buttons.push_back(button);
    if (b.large) {
      button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      button->setMinimumHeight(60);
      button->setMinimumWidth(button->sizeHint().width());
      row->addWidget(button);
      column = nullptr;
      continue;
    }
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumWidth(button->sizeHint().width());
    if (column == nullptr || column->count() == 3) {
      column = new QVBoxLayout;
      column->setSpacing(0);
      row->addLayout(column);
    }
    column->addWidget(button);
  }
  if (column != nullptr) column->addStretch();
  v->addLayout(row);
  auto* label = new QLabel(title, panel);
  label->setAlignment(Qt::AlignCenter);
  v->addWidget(label);
  // Panels stay left of the closing stretch.
  m_panels->insertWidget(m_panels->count() - 1, panel);
  // Room for the panels and for the scroll bar a narrow window shows.
  const int bar = m_categoryPage->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  m_categoryPage->setFixedHeight(m_category->sizeHint().height() + bar + 2);
}

void CRibbonBar::SetCategoryCaption(const QString& caption) {
  if (m_category) m_tabs->setTabText(m_tabs->indexOf(m_categoryPage), caption);
}

QString CRibbonBar::CategoryCaption() const {
  return m_category ? m_tabs->tabText(m_tabs->indexOf(m_categoryPage)) : QString();
}

QToolButton* CRibbonBar::ButtonOf(QAction* action) const {
  for (QToolButton* b : m_buttons)
    if (b->defaultAction() == action) return b;
  return nullptr;
}
