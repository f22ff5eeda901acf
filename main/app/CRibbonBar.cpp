#include "CRibbonBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QEvent>
#include <QTabWidget>
#include <QToolButton>

#include "AppIcons.h"
#include "CRibbonPanel.h"
#include "TranslateDialog.h"

CRibbonBar::CRibbonBar(QWidget* parent) : QWidget(parent) {
  SetControlId(this, kWindowId);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* appButton = new QToolButton(this);
  appButton->setIcon(appicons::Icon("tree-root"));
  appButton->setIconSize(QSize(20, 20));
  appButton->setPopupMode(QToolButton::InstantPopup);
  appButton->setAutoRaise(true);
  m_appMenu = new QMenu(appButton);
  appButton->setMenu(m_appMenu);
  layout->addWidget(appButton, 0, Qt::AlignTop);
  m_tabs = new QTabWidget(this);
  m_tabs->setDocumentMode(true);
  // The panels shrink to any width; the window may be narrower than them.
  m_tabs->setMinimumWidth(0);
  layout->addWidget(m_tabs, 1);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void CRibbonBar::AddCategory(const QString& caption) {
  m_category = new QWidget(m_tabs);
  m_panels = new QHBoxLayout(m_category);
  m_panels->setContentsMargins(2, 2, 2, 2);
  m_panels->setSpacing(4);
  m_panels->addStretch();
  // The page takes any width the window gives; the panels are fitted to it.
  m_category->setMinimumWidth(1);
  m_category->installEventFilter(this);
  m_tabs->addTab(m_category, caption);
}

void CRibbonBar::AddPanel(const QString& title, const std::vector<Button>& buttons) {
  if (!m_category) return;
  std::vector<CRibbonPanel::Command> commands;
  for (const Button& b : buttons) commands.push_back({b.action, b.large, b.kept});
  auto* panel = new CRibbonPanel(title, commands, m_category);
  // Panels stay left of the closing stretch.
  m_panels->insertWidget(m_panels->count() - 1, panel);
  m_panelList.push_back(panel);
  m_category->setFixedHeight(m_category->sizeHint().height());
}

void CRibbonBar::FitPanels() {
  if (!m_category || m_panelList.empty()) return;
  const QMargins margins = m_panels->contentsMargins();
  const int room = m_category->width() - margins.left() - margins.right();
  const int n = static_cast<int>(m_panelList.size());
  std::vector<CRibbonPanel::Form> forms(static_cast<size_t>(n), CRibbonPanel::kFull);
  auto total = [&] {
    int w = m_panels->spacing() * (n - 1);
    for (int i = 0; i < n; ++i) w += m_panelList[static_cast<size_t>(i)]->WidthIn(forms[static_cast<size_t>(i)]);
    return w;
  };
  // Shrink the rightmost panel that still can first, one step at a time:
  // every panel becomes compact before any collapses. A step that gains
  // nothing is not taken.
  for (auto to : {CRibbonPanel::kCompact, CRibbonPanel::kCollapsed}) {
    for (int i = n - 1; i >= 0 && total() > room; --i) {
      CRibbonPanel* p = m_panelList[static_cast<size_t>(i)];
      const auto from = forms[static_cast<size_t>(i)];
      if (from < to && p->CanShrinkFrom(from) && p->WidthIn(to) < p->WidthIn(from)) forms[static_cast<size_t>(i)] = to;
    }
  }
  for (int i = 0; i < n; ++i) m_panelList[static_cast<size_t>(i)]->SetForm(forms[static_cast<size_t>(i)]);
  m_category->setFixedHeight(m_category->sizeHint().height());
}

bool CRibbonBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_category && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) FitPanels();
  return QWidget::eventFilter(watched, event);
}

void CRibbonBar::SetCategoryCaption(const QString& caption) {
  if (m_category) m_tabs->setTabText(m_tabs->indexOf(m_category), caption);
}

QString CRibbonBar::CategoryCaption() const {
  return m_category ? m_tabs->tabText(m_tabs->indexOf(m_category)) : QString();
}

QToolButton* CRibbonBar::ButtonOf(QAction* action) const {
  for (CRibbonPanel* p : m_panelList)
    for (QToolButton* b : p->Buttons())
      if (b->defaultAction() == action) return b;
  return nullptr;
}
