#include "CEditableListCtrl.h"

#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <cstdlib>

#include "CControlServices.h"
#include "CMyComboBox.h"
#include "CMyEdit.h"
#include "CNumberText.h"
#include "CPrompt.h"

CEditableListCtrl::CEditableListCtrl(std::vector<int> editableColumns, QWidget* parent)
    : QTableWidget(parent), m_columns(std::move(editableColumns)) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
}

CEditableListCtrl::~CEditableListCtrl() = default;

bool CEditableListCtrl::IsEditableColumn(int column) const {
  return std::find(m_columns.begin(), m_columns.end(), column) != m_columns.end();
}

void CEditableListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid()) {
    m_row = m_column = -1;
    return;
  }
  m_row = index.row();
  m_column = index.column();
  QTableWidgetItem* cell = item(m_row, m_column);
  m_before = cell ? cell->text() : QString();
  m_cell = visualRect(index);
  QTableWidgetItem* codeItem = item(m_row, m_columns.front() - 2);
  m_code = codeItem ? codeItem->text().toStdString() : std::string();
  m_copy = CControlServices::Instance().FindOrAddParameter(m_code);
  if (m_copy.RW == 2) return;
  if (m_copy.Input == 0) OpenEdit();
  else if (m_copy.Input == 1) OpenChoice();
  QTableWidget::mouseDoubleClickEvent(event);
}

void CEditableListCtrl::OnMessage(unsigned message, int wParam, int) {
  if (message == CMyEdit::kEndEdit) OnEndEdit();
  else if (message == CMyComboBox::kEndChoice) OnEndChoice(wParam);
}

void CEditableListCtrl::OpenEdit() {
  if (!IsEditableColumn(m_column)) return;
  if (!m_edit) {
    m_edit = new CMyEdit(viewport());
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edit->setGeometry(QRect());
    m_edit->hide();
    connect(m_edit, &CMyEdit::PostMessage, this, &CEditableListCtrl::OnMessage, Qt::QueuedConnection);
  }
  m_edit->setGeometry(m_cell);
  m_edit->show();
  m_edit->setText(m_before);
  m_edit->selectAll();
  m_edit->setFocus();
}

void CEditableListCtrl::OpenChoice() {
  if (!IsEditableColumn(m_column)) return;
  if (!m_choice) {
    m_choice = new CMyComboBox(viewport());
    m_choice->hide();
    connect(m_choice, &CMyComboBox::PostMessage, this, &CEditableListCtrl::OnMessage, Qt::QueuedConnection);
  }
  {
    const QSignalBlocker block(m_choice);
    m_choice->clear();
    int current = -1;
    for (const CSelectVal& o : m_copy.Options) {
      QString text = QString::fromStdString(o.text);
      m_choice->addItem(text, o.value);
      if (text == m_before) current = m_choice->count() - 1;
    }
    m_choice->setCurrentIndex(current);
  }
  // Over the cell, 5 pixels above its top; the open list is 150 pixels high.
  int rowHeight = std::max(1, m_cell.height());
  m_choice->setMaxVisibleItems(std::max(1, 150 / rowHeight));
  m_choice->setGeometry(m_cell.left(), m_cell.top() - 5, m_cell.width(), m_choice->sizeHint().height());
  m_choice->show();
  m_choice->setFocus();
  QPointer<CMyComboBox> guard(m_choice);
  QMetaObject::invokeMethod(
      m_choice, [guard] {
        if (guard && guard->isVisible()) guard->showPopup();
      },
      Qt::QueuedConnection);
}

void CEditableListCtrl::HideEdit() {
  if (!m_edit) return;
  m_edit->hide();
  m_edit->setGeometry(QRect());
}

void CEditableListCtrl::HideChoice() {
  if (!m_choice) return;
  m_choice->hidePopup();
  m_choice->hide();
  m_choice->setGeometry(QRect());
}

void CEditableListCtrl::FormatError() {
  CControlServices& s = CControlServices::Instance();
  // The cell shows again what it held before.
  if (QTableWidgetItem* cell = item(m_row, m_column)) cell->setText(m_before);
  HideEdit();
  CPrompt::Instance()->Show(this, QString::fromStdString(s.LangString("IDS_MyListCtrl_5")),
                            QString::fromStdString(s.LangString("IDS_MyListCtrl_6")), CPrompt::kOk, CPrompt::kError);
}

void CEditableListCtrl::OnEndEdit() {
  if (!m_edit || !m_edit->isVisible()) return;
  CControlServices& s = CControlServices::Instance();
  QString text = m_edit->text();
  // An empty text has its own message; it is no number of any kind.
  if (text.isEmpty()) {
    HideEdit();
    CPrompt::Instance()->Show(this, QString::fromStdString(s.LangString("IDS_MyListCtrl_3")),
                              QString::fromStdString(s.LangString("IDS_MyListCtrl_4")), CPrompt::kOk,
                              CPrompt::kError);
    return;
  }
  int64_t raw = 0;
  double v = 0;
  if (!numtext::ParseTypedValue(text.toStdString(), m_copy.ShowType == 1, m_copy.DecimalPlaces > 0, &v)) {
    FormatError();
    return;
  }
  raw = m_copy.ShowType == 1 ? static_cast<int64_t>(v) : m_copy.ValueToRaw(v);
  if (raw > m_copy.Max || raw < m_copy.Min) {
    QString msg = QStringLiteral("超出设定范围[%1, %2]")
                      .arg(QString::fromStdString(m_copy.FormatValue(m_copy.RawToValue(m_copy.Min))),
                           QString::fromStdString(m_copy.FormatValue(m_copy.RawToValue(m_copy.Max))));
    HideEdit();
    CPrompt::Instance()->Show(this, msg, QString::fromStdString(s.LangString("IDS_MyListCtrl_2")), CPrompt::kOk,
                              CPrompt::kError);
    return;
  }
  HideEdit();
  if (text != m_before) Commit(m_row, m_column, raw);
  viewport()->update();
}

void CEditableListCtrl::OnEndChoice(int wParam) {
  if (!m_choice) return;
  if (wParam == 1) {
    QString text = m_choice->currentText();
    if (text != m_before) {
      bool matched = false;
      int64_t raw = m_copy.CurValue;
      for (const CSelectVal& o : m_copy.Options)
        if (QString::fromStdString(o.text) == text) {
          raw = static_cast<int64_t>(o.value);
          matched = true;
          break;
        }
      if (matched) Commit(m_row, m_column, raw);
    }
  }
  HideChoice();
  viewport()->update();
}
