#include "CBaseDIDOSettingControl.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <cmath>

#include "CControlServices.h"
#include "ColorRef.h"

namespace {
void SelectByValue(QComboBox* list, int64_t value) {
  for (int i = 0; i < list->count(); ++i)
    if (static_cast<int64_t>(list->itemData(i).toInt()) == value) {
      list->setCurrentIndex(i);
      return;
    }
  list->setCurrentIndex(-1);
}
}  // namespace

CBaseDIDOSettingControl::CBaseDIDOSettingControl(const QString& caption, const std::string& firstCode,
                                                 const std::string& secondCode, QWidget* parent)
    : QDialog(parent, Qt::Widget), m_caption(caption), m_firstCode(firstCode), m_secondCode(secondCode) {
  resize(DluToPxX(243), DluToPxY(20));
  m_captionLabel = new QLabel(this);
  m_captionLabel->setGeometry(4, 4, 110, 26);
  m_first = new QComboBox(this);
  m_first->setGeometry(118, 4, 120, 26);
  m_second = new QComboBox(this);
  m_second->setGeometry(242, 4, 120, 26);
}

void CBaseDIDOSettingControl::CreateAt(const QPoint* position, QWidget* parent) {
  setParent(parent, Qt::Widget);
  if (position) move(*position);
  LoadOptions();
  m_captionLabel->setText(m_caption);
  show();
}

void CBaseDIDOSettingControl::LoadList(QComboBox* list, const std::string& code) {
  CDBPARAMETER rec;
  if (!CControlServices::Instance().FindParameter(code, rec)) return;
  list->clear();
  for (const CSelectVal& o : rec.Options) list->addItem(QString::fromStdString(o.text), o.value);
  SelectByValue(list, rec.DefaultValue);
}

void CBaseDIDOSettingControl::LoadOptions() {
  LoadList(m_first, m_firstCode);
  LoadList(m_second, m_secondCode);
}

bool CBaseDIDOSettingControl::ReadList(QComboBox* list, const std::string& code, QString* error) {
  double value = 0;
  if (!CControlServices::Instance().ReadParamValue(code, value, 10)) {
    if (error) *error = QStringLiteral("参数[%1]上传失败。").arg(QString::fromStdString(code));
    return false;
  }
  SelectByValue(list, std::isfinite(value) ? static_cast<int64_t>(static_cast<int>(std::trunc(value))) : 0);
  return true;
}

bool CBaseDIDOSettingControl::ReadFromDevice(QString* error) {
  return ReadList(m_first, m_firstCode, error) && ReadList(m_second, m_secondCode, error);
}

bool CBaseDIDOSettingControl::WriteList(QComboBox* list, const std::string& code, QString* error) {
  int i = list->currentIndex();
  if (i < 0) return false;
  double value = static_cast<uint32_t>(list->itemData(i).toInt());
  if (!CControlServices::Instance().WriteParamValue(code, value)) {
    if (error) *error = QStringLiteral("参数[%1]下载失败。").arg(QString::fromStdString(code));
    return false;
  }
  return true;
}

bool CBaseDIDOSettingControl::WriteToDevice(QString* error) {
  return WriteList(m_first, m_firstCode, error) && WriteList(m_second, m_secondCode, error);
}

void CBaseDIDOSettingControl::keyPressEvent(QKeyEvent* event) {
  int k = event->key();
  if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CBaseDIDOSettingControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}
