#include "CComboTreeCtrl.h"

#include <QApplication>
#include <QKeyEvent>

#include "CTreeComboBox.h"

namespace ecat {

CComboTreeCtrl::CComboTreeCtrl(CTreeComboBox* combo)
    : QTreeWidget(nullptr), m_pCombo(combo) {
  // A window of its own over the combo's, but no popup: it takes neither the
  // mouse nor the keyboard from the other windows, so a click elsewhere (the
  // emergency stop's included) goes where it is made, and closes the tree.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setFrameShape(QFrame::Box);
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setDragEnabled(false);
  connect(this, &QTreeWidget::itemChanged, this, &CComboTreeCtrl::OnItemChanged);
}

int CComboTreeCtrl::SetChildrenCheck(QTreeWidgetItem* item, Qt::CheckState state, bool recursive) {
  if (item == nullptr) return 0;
  int changed = 0;
  const bool was = m_bTicking;
  m_bTicking = true;
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    if (child->checkState(0) != state) {
      child->setCheckState(0, state);
      ++changed;
    }
    if (recursive) changed += SetChildrenCheck(child, state, true);
  }
  m_bTicking = was;
  return changed;
}

void CComboTreeCtrl::OnItemChanged(QTreeWidgetItem* item, int column) {
  if (m_bTicking || column != 0) return;
  setCurrentItem(item);
  SetChildrenCheck(item, item->checkState(0), true);
}

void CComboTreeCtrl::Display(int x, int y, int width, int height) {
  setGeometry(x, y, width, height);
  show();
  raise();
  activateWindow();
  qApp->installEventFilter(this);
}

bool CComboTreeCtrl::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress: {
      // A press outside the tree closes it and goes on to where it was made;
      // the combo's own press closes it there.
      auto* w = qobject_cast<QWidget*>(watched);
      if (isVisible() && w && w != this && !isAncestorOf(w) && w != m_pCombo) hide();
      break;
    }
    case QEvent::ApplicationStateChange:
      if (isVisible() && QGuiApplication::applicationState() != Qt::ApplicationActive) hide();
      break;
    default: break;
  }
  return false;
}

void CComboTreeCtrl::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      hide();
      return;
    case Qt::Key_F4:
      if (event->modifiers() & Qt::AltModifier) return;  // swallowed
      break;
    case Qt::Key_Space:
      if (QTreeWidgetItem* item = currentItem()) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return;
      }
      break;
    default: break;
  }
  QTreeWidget::keyPressEvent(event);
}

void CComboTreeCtrl::focusOutEvent(QFocusEvent* event) {
  QTreeWidget::focusOutEvent(event);
  if (isVisible() && !isActiveWindow()) hide();
}

void CComboTreeCtrl::hideEvent(QHideEvent* event) {
  QTreeWidget::hideEvent(event);
  qApp->removeEventFilter(this);
  // However it closed (key, click elsewhere, focus), the combo hears of it.
  QMetaObject::invokeMethod(m_pCombo, &CTreeComboBox::OnCloseControl, Qt::QueuedConnection);
}

}  // namespace ecat
