#include "CListCtrlEdit.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>

CListCtrlEdit::CListCtrlEdit(QWidget* parent) : QTableWidget(parent) {
  setObjectName("1088");
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  verticalHeader()->hide();
  connect(this, &QTableWidget::cellClicked, this, &CListCtrlEdit::OpenEditor);
}

void CListCtrlEdit::OpenEditor(int row, int column) {
  if (column != 2 || row < 0 || !item(row, column)) return;
  m_row = row;
  m_column = column;
  if (!m_edit) {
    m_edit = new QLineEdit(viewport());
    m_edit->setObjectName(QString::number(kEditId));
    m_edit->setFont(font());
    m_edit->installEventFilter(this);
  }
  m_edit->setGeometry(visualItemRect(item(row, column)));
  m_edit->setText(item(row, column)->text());
  m_edit->selectAll();
  m_edit->show();
  m_edit->setFocus();
}

void CListCtrlEdit::CloseEditor() {
  if (!m_edit || !m_edit->isVisible()) return;
  m_edit->hide();
  const int row = m_row, column = m_column;
  m_row = m_column = -1;
  if (row < 0) return;
  const QString text = m_edit->text();
  if (check && check(row, text) && item(row, column)) item(row, column)->setText(text);
}

bool CListCtrlEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && event->type() == QEvent::FocusOut) CloseEditor();
  return QTableWidget::eventFilter(watched, event);
}
