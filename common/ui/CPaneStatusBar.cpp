#include "CPaneStatusBar.h"

#include <QEvent>
#include <algorithm>
#include <QLabel>

#include "TranslateDialog.h"

CPaneStatusBar::CPaneStatusBar(std::vector<int> ids, const std::vector<int>& widths, QWidget* parent)
    : QStatusBar(parent), m_ids(std::move(ids)) {
  setProperty(kControlIdProperty, 59393);
  setSizeGripEnabled(false);
  // As the main window's own status bar: its panes never make the window wider.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  for (size_t i = 0; i < m_ids.size(); ++i) {
    auto* label = new QLabel(this);
    label->setProperty(kControlIdProperty, m_ids[i]);
    if (i < widths.size()) label->setFixedWidth(widths[i]);
    label->setAutoFillBackground(true);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->installEventFilter(this);
    // Permanent: a command's prompt shows to the left of the panes and
    // never takes their place.
    addPermanentWidget(label);
    m_panes.push_back(label);
    m_texts.emplace_back();
    SetPane(static_cast<int>(i), QString(), Qt::white);
  }
}

void CPaneStatusBar::SetPane(int index, const QString& text, const QColor& background) {
  QLabel* label = m_panes[static_cast<size_t>(index)];
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, background);
  pal.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(pal);
  m_texts[static_cast<size_t>(index)] = text;
  ShowText(index);
  label->update();
}

void CPaneStatusBar::ShowText(int index) {
  QLabel* label = m_panes[static_cast<size_t>(index)];
  const QString& text = m_texts[static_cast<size_t>(index)];
  if (label->minimumWidth() != label->maximumWidth()) {  // a pane that grows with its text
    label->setText(text);
    label->setToolTip(QString());
    return;
  }
  const int room = label->contentsRect().width() - 2 * label->margin() - label->fontMetrics().horizontalAdvance(' ');
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0));
  label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
}

QString CPaneStatusBar::PaneText(int index) const { return m_texts[static_cast<size_t>(index)]; }

QColor CPaneStatusBar::PaneColor(int index) const {
  return m_panes[static_cast<size_t>(index)]->palette().color(QPalette::Window);
}

bool CPaneStatusBar::eventFilter(QObject* watched, QEvent* event) {
  // A pane of another size or font cuts its text anew.
  if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
    for (size_t i = 0; i < m_panes.size(); ++i)
      if (watched == m_panes[i]) ShowText(static_cast<int>(i));
  if (event->type() == QEvent::MouseButtonDblClick)
    for (size_t i = 0; i < m_panes.size(); ++i)
      if (watched == m_panes[i]) {
        emit paneCommand(m_ids[i]);
        return true;
      }
  return QStatusBar::eventFilter(watched, event);
}
