#include "CBaseDIDOSettingControl.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <cmath>

#include "PageKeys.h"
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

namespace {
// The option key of a value read: its integer part, 0 for no number.
int64_t OptionKey(double value) {
  return std::isfinite(value) ? static_cast<int64_t>(static_cast<int>(std::trunc(value))) : 0;
}

bool ReadOne(const std::string& code, int64_t* key, bool* got, QString* error) {
  double value = 0;
  if (!CControlServices::Instance().ReadParamValue(code, value, 10)) {
    if (error) *error = QStringLiteral("参数[%1]上传失败。").arg(QString::fromStdString(code));
    return false;
  }
  *key = OptionKey(value);
  *got = true;
  return true;
}

bool WriteOne(const std::string& code, double value, QString* error) {
  if (CControlServices::Instance().WriteParamValue(code, value)) return true;
  if (error) *error = QStringLiteral("参数[%1]下载失败。").arg(QString::fromStdString(code));
  return false;
}
}  // namespace

DriveStep CBaseDIDOSettingControl::ReadStep(std::shared_ptr<Reading> reading) const {
  return [reading, first = m_firstCode, second = m_secondCode](QString* e) {
    return ReadOne(first, &reading->first, &reading->firstRead, e) &&
           ReadOne(second, &reading->second, &reading->secondRead, e);
  };
}

void CBaseDIDOSettingControl::ApplyRead(const Reading& reading) {
  if (reading.firstRead) SelectByValue(m_first, reading.first);
  if (reading.secondRead) SelectByValue(m_second, reading.second);
}

bool CBaseDIDOSettingControl::TakeWrite(DriveStep* step, QString* error) const {
  *step = {};
  const int i = m_first->currentIndex(), j = m_second->currentIndex();
  if (i < 0 || j < 0) return false;
  const double first = static_cast<uint32_t>(m_first->itemData(i).toInt());
  const double second = static_cast<uint32_t>(m_second->itemData(j).toInt());
  *step = [firstCode = m_firstCode, secondCode = m_secondCode, first, second](QString* e) {
    return WriteOne(firstCode, first, e) && WriteOne(secondCode, second, e);
  };
  return true;
}

void CBaseDIDOSettingControl::keyPressEvent(QKeyEvent* event) {
  if (!SwallowPageKey(event)) QDialog::keyPressEvent(event);
}

void CBaseDIDOSettingControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}
