#include "CErrorDetailChildDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "CErrorDictionary.h"
#include "TranslateDialog.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CErrorDetailChildDlg::CErrorDetailChildDlg(const CErrorDictionary& dictionary, QWidget* parent)
    : TCard(parent), m_dictionary(dictionary) {
  // A page inside its owner, not a window of its own.
  setWindowFlags(Qt::Widget);
  SetControlId(this, kTemplateId);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  auto line = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setReadOnly(true);
    SetControlId(e, id);
    return e;
  };
  auto text = [this](int id) {
    auto* e = new QPlainTextEdit(this);
    e->setReadOnly(true);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setMinimumHeight(70);
    SetControlId(e, id);
    return e;
  };
  m_code = line(6738);
  m_main = line(6739);
  m_sub = line(6740);
  m_cause = text(1009);
  m_detection = text(1010);
  m_remedy = text(1011);
  const char* labels[] = {"故障码", "主故障名称", "子故障名称", "原因", "检测方法", "解决方法"};
  QWidget* fields[] = {m_code, m_main, m_sub, m_cause, m_detection, m_remedy};
  for (int i = 0; i < 6; ++i) {
    grid->addWidget(new QLabel(U(labels[i]), this), i, 0, i < 3 ? Qt::AlignVCenter : Qt::AlignTop);
    grid->addWidget(fields[i], i, 1);
  }
  auto* box = new QGroupBox(U("故障详情"), this);
  auto* boxLayout = new QVBoxLayout(box);
  m_level = new QLabel(box);
  SetControlId(m_level, 6750);
  m_resettable = new QLabel(box);
  SetControlId(m_resettable, 6751);
  m_level->setMinimumWidth(130);
  boxLayout->addWidget(m_level);
  boxLayout->addWidget(m_resettable);
  boxLayout->addStretch();
  grid->addWidget(box, 0, 2, 3, 1);
  grid->setColumnStretch(1, 1);
}

void CErrorDetailChildDlg::ShowFault(const std::string& key) {
  if (key.empty()) {
    ClearFault();
    return;
  }
  CGlbError record;
  if (m_dictionary.FindFaultByKey(key, record)) ShowRecord(record);
}

void CErrorDetailChildDlg::ClearFault() {
  for (QLineEdit* e : {m_code, m_main, m_sub}) e->clear();
  for (QPlainTextEdit* e : {m_cause, m_detection, m_remedy}) e->clear();
  m_level->clear();
  m_resettable->clear();
}

void CErrorDetailChildDlg::ShowRecord(const CGlbError& r) {
  m_code->setText(QString::fromStdString(r.GetCode()));
  m_main->setText(QString::fromStdString(r.GetMainName()));
  m_cause->setPlainText(QString::fromStdString(r.GetCause()));
  m_sub->setText(QString::fromStdString(r.GetSubName()));
  m_detection->setPlainText(QString::fromStdString(r.GetDetection()));
  m_remedy->setPlainText(QString::fromStdString(r.GetRemedy()));
  m_level->setText(r.Level == 1 ? U("等级：一类故障") : r.Level == 2 ? U("等级：二类故障") : U("等级：警告"));
  m_resettable->setText(r.Resettable ? U("可复位") : U("不可复位"));
}

QString CErrorDetailChildDlg::FieldText(int id) const {
  for (QLineEdit* e : {m_code, m_main, m_sub})
    if (ControlId(e) == id) return e->text();
  for (QPlainTextEdit* e : {m_cause, m_detection, m_remedy})
    if (ControlId(e) == id) return e->toPlainText();
  if (id == 6750) return m_level->text();
  if (id == 6751) return m_resettable->text();
  return QString();
}

