#include "CBaseVariableControl.h"

#include <QKeyEvent>
#include <QPushButton>

#include "PageKeys.h"
#include "CControlServices.h"

CBaseVariableControl::CBaseVariableControl(QWidget* parent) : QDialog(parent, Qt::Widget) {}

void CBaseVariableControl::BindParameter(const std::string& code) {
  CDBPARAMETER rec;
  if (!CControlServices::Instance().FindParameter(code, rec)) return;
  m_record = rec;
  m_code = code;
}

void CBaseVariableControl::keyPressEvent(QKeyEvent* event) {
  if (!SwallowPageKey(event)) QDialog::keyPressEvent(event);
}

void CBaseVariableControl::OnHelp() {
  CControlServices& s = CControlServices::Instance();
  s.NavigateHelp(s.GetHelpPageUrl(m_record.NUM));
}

QPushButton* CBaseVariableControl::CreateHelpButton(const QRect& geometry) {
  m_help = new QPushButton(QStringLiteral("?"), this);
  m_help->setGeometry(geometry);
  m_help->setAutoDefault(false);
  connect(m_help, &QPushButton::clicked, this, [this] { OnHelp(); });
  return m_help;
}

QString CBaseVariableControl::WriteFailedText(const std::string& name) {
  return QStringLiteral("参数[%1]下载失败。").arg(QString::fromStdString(name));
}

QString CBaseVariableControl::ReadFailedText(const std::string& name) {
  return QStringLiteral("参数[%1]上传失败。").arg(QString::fromStdString(name));
}
