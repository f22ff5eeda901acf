#include "CMyListCtrl.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "CParaDisplay.h"
#include "CParaModel.h"
#include "CParamTarget.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// In-place editor of the set-value column: a choice list for option
// parameters, a text edit otherwise; the model checks what is entered.
// The editor takes the cell's text once, when it opens: the list's
// repaints (twice a second while the drive is connected) leave what the
// user types or picks alone until it is committed or cancelled.
class CSetValueDelegate : public QStyledItemDelegate {
 public:
  CSetValueDelegate(CParaDisplay& display, QObject* parent) : QStyledItemDelegate(parent), m_display(display) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    CDBPARAMETER p;
    if (!m_display.Sys().FindParameter(m_display.CodeAt(index.row()), p)) return nullptr;
    if (p.Input == 1) {
      auto* box = new QComboBox(parent);
      for (const CSelectVal& o : p.Options) box->addItem(Q(o.text), o.value);
      // An option picked (with the mouse or the keys) is the user's entry.
      connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, box] {
        emit const_cast<CSetValueDelegate*>(this)->commitData(box);
        emit const_cast<CSetValueDelegate*>(this)->closeEditor(box);
      });
      return box;
    }
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (editor->property(kFilled).toBool()) return;
    editor->setProperty(kFilled, true);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentIndex(box->findText(text));
    else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->setText(text);
      edit->selectAll();
    }
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      if (box->currentIndex() >= 0 && box->currentText() != index.data(Qt::DisplayRole).toString())
        model->setData(index, box->currentData(), Qt::UserRole);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      if (edit->text() != index.data(Qt::DisplayRole).toString()) model->setData(index, edit->text(), Qt::EditRole);
    }
  }

 private:
  static constexpr const char* kFilled = "twEditorFilled";
  CParaDisplay& m_display;
};

}  // namespace

CMyListCtrl::CMyListCtrl(CParaDisplay& display, CParaModel* model, QWidget* parent)
    : QTableView(parent), m_model(model) {
  setModel(model);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::DoubleClicked);
  setItemDelegateForColumn(CParaDisplay::kSetValue, new CSetValueDelegate(display, this));
  setShowGrid(true);
  verticalHeader()->hide();
  setStyleSheet(QStringLiteral("QTableView { background: white; }"));
}
