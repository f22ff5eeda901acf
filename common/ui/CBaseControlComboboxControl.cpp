#include "CBaseControlComboboxControl.h"

#include <QComboBox>
#include <QLabel>
#include <cmath>

#include "CControlServices.h"
#include "ColorRef.h"

CBaseControlComboboxControl::CBaseControlComboboxControl(QWidget* parent) : CBaseVariableControl(parent) {
  resize(DluToPxX(108), DluToPxY(32));
  m_nameLabel = new QLabel(this);
  m_nameLabel->setGeometry(0, 0, width(), 20);
  m_combo = new QComboBox(this);
  m_combo->setGeometry(0, 22, width() - 24, 26);
  CreateHelpButton(QRect(width() - 22, 22, 22, 26));
}

void CBaseControlComboboxControl::BindParameter(const std::string& code) {
  CDBPARAMETER rec;
  if (CControlServices::Instance().FindParameter(code, rec)) {
    m_name = QString::fromStdString(rec.Name);
    m_lookupCode = rec.NUM;
  }
  CBaseVariableControl::BindParameter(code);
}

void CBaseControlComboboxControl::CreateAt(const QPoint* position, QWidget* parent) {
  setParent(parent, Qt::Widget);
  if (position) move(*position);
  OnInitDialog();
  show();
}

void CBaseControlComboboxControl::OnInitDialog() {
  CDBPARAMETER rec;
  if (!CControlServices::Instance().FindParameter(m_lookupCode, rec)) return;
  m_nameLabel->setText(QString::fromStdString(rec.Name));
  m_combo->clear();
  for (const CSelectVal& o : rec.Options) m_combo->addItem(QString::fromStdString(o.text), o.value);
  SelectValue(m_record.CurValue);
}

void CBaseControlComboboxControl::SelectValue(int64_t value) {
  for (int i = 0; i < m_combo->count(); ++i) {
    if (static_cast<int64_t>(m_combo->itemData(i).toInt()) == value) {
      m_combo->setCurrentIndex(i);
      return;
    }
  }
  m_combo->setCurrentIndex(-1);
}

double CBaseControlComboboxControl::GetValue() {
  int i = m_combo->currentIndex();
  if (i < 0) return -1;
  return m_combo->itemData(i).toInt();
}

void CBaseControlComboboxControl::SetValue(double value) {
  if (!std::isfinite(value)) {
    m_combo->setCurrentIndex(-1);
    return;
  }
  SelectValue(static_cast<int64_t>(static_cast<int>(std::trunc(value))));
}

bool CBaseControlComboboxControl::TakeWrite(DriveStep* step, QString* error) {
  *step = {};
  int i = m_combo->currentIndex();
  if (i < 0) return false;
  const double value = m_combo->itemData(i).toInt();
  *step = [code = m_lookupCode, value, failed = WriteFailedText(m_record.Name)](QString* e) {
    if (CControlServices::Instance().WriteParamValue(code, value)) return true;
    if (e) *e = failed;
    return false;
  };
  return true;
}

DriveStep CBaseControlComboboxControl::ReadStep(std::shared_ptr<Reading> reading) const {
  return [reading, code = m_lookupCode, failed = ReadFailedText(m_record.Name)](QString* e) {
    CControlServices& s = CControlServices::Instance();
    CDBPARAMETER rec;
    int64_t raw = 0;
    if (s.FindParameter(code, rec)) {
      // Read through the width- and sign-aware access, so negative and
      // 32-bit options are found.
      double value = 0;
      if (!s.ReadParamValue(code, value, 10)) {
        if (e) *e = failed;
        return false;
      }
      raw = rec.ValueToRaw(value);
    }
    reading->raw = raw;
    reading->read = true;
    return true;
  };
}

void CBaseControlComboboxControl::ApplyRead(const Reading& reading) {
  if (reading.read) SelectValue(reading.raw);
}

void CBaseControlComboboxControl::RefreshFromRecord() {
  SelectValue(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint64_t>(m_record.DefaultValue))));
}

void CBaseControlComboboxControl::EnableInput(bool enable) { m_combo->setEnabled(enable); }
