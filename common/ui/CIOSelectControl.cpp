#include "CIOSelectControl.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>

#include "CControlServices.h"
#include "ColorRef.h"

CIOSelectControl::CIOSelectControl(const QString& label, const std::string& code, int channel, QWidget* parent)
    : QDialog(parent, Qt::Widget), m_label(label), m_code(code), m_channel(channel) {
  resize(DluToPxX(161), DluToPxY(16));
  m_check = new QCheckBox(this);
  m_check->setGeometry(4, 2, 100, 22);
  m_text = new QLabel(QStringLiteral("-------"), this);
  m_text->setGeometry(108, 2, width() - 110, 22);
}

void CIOSelectControl::CreateAt(const QPoint* position, QWidget* parent) {
  setParent(parent, Qt::Widget);
  if (position) move(*position);
  m_check->setText(m_label);
  CControlServices& s = CControlServices::Instance();
  if (s.IsConnected()) {
    m_functionText = QStringLiteral("NULL");
    CDBPARAMETER rec;
    if (s.FindParameter(m_code, rec) && s.RefreshParamText(rec, 10))
      m_functionText = QString::fromStdString(rec.ValueText);
    m_text->setText(m_functionText);
  }
  show();
}

void CIOSelectControl::SetFunctionText(const QString& text) {
  m_functionText = text;
  m_text->setText(text);
}

void CIOSelectControl::keyPressEvent(QKeyEvent* event) {
  int k = event->key();
  if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
