#include "CBaseControlEditControl.h"

#include <QLabel>

#include <algorithm>

#include "CAMSEdit.h"
#include "CControlServices.h"
#include "ColorRef.h"

CBaseControlEditControl::CBaseControlEditControl(QWidget* parent) : CBaseVariableControl(parent) {
  resize(DluToPxX(110), DluToPxY(32));
  m_nameLabel = new QLabel(this);
  m_nameLabel->setGeometry(0, 0, width(), 20);
  m_edit = new CAMSEdit(this);
  m_edit->setGeometry(0, 22, 100, 26);
  m_unitLabel = new QLabel(this);
  m_unitLabel->setGeometry(103, 22, width() - 103 - 24, 26);
  CreateHelpButton(QRect(width() - 22, 22, 22, 26));
  connect(m_edit, &QLineEdit::textChanged, this, [this] { OnEditChanged(); });
}

void CBaseControlEditControl::CreateAt(const QPoint* position, QWidget* parent) {
  setParent(parent, Qt::Widget);
  if (position) move(*position);
  OnInitDialog();
  show();
}

void CBaseControlEditControl::OnInitDialog() {
  m_name = QString::fromStdString(m_record.Name);
  m_unitText = QString::fromStdString(m_record.GetUnitName());
  m_valueText = QString::fromStdString(m_record.RawToDisplayText(m_record.CurValue));
  if (m_record.RW == 2) m_edit->setEnabled(false);
  // Range tip: black on light yellow, shown long enough to be read.
  m_edit->setToolTip(QString::fromStdString(m_record.NUM + "\n" + m_record.GetRangeText()));
  m_edit->setToolTipDuration(37856);
  setStyleSheet(QStringLiteral("QToolTip { color: #000000; background-color: %1; }")
                    .arg(ColorFromRef(0xD1F7FF).name()));
  UpdateData(false);
  OnEditChanged();
}

void CBaseControlEditControl::UpdateData(bool save) {
  if (save) {
    m_valueText = m_edit->text();
    return;
  }
  m_nameLabel->setText(m_name);
  m_unitLabel->setText(m_unitText);
  FitUnit();
  if (m_edit->text() != m_valueText) m_edit->SetWindowText(m_valueText);
}

// A unit longer than its space takes what it needs from the edit box, so the
// control keeps its size and the unit is never cut.
void CBaseControlEditControl::FitUnit() {
  const int helpLeft = width() - 24;
  const int need = m_unitLabel->fontMetrics().horizontalAdvance(m_unitText) + 2;
  const int editWidth = std::clamp(helpLeft - need - 3, 60, 100);
  m_edit->setGeometry(0, 22, editWidth, 26);
  m_unitLabel->setGeometry(editWidth + 3, 22, helpLeft - editWidth - 3, 26);
}

void CBaseControlEditControl::OnEditChanged() {
  QString def = QString::fromStdString(m_record.RawToDisplayText(m_record.DefaultValue));
  bool same = m_edit->text().compare(def, Qt::CaseInsensitive) == 0;
  m_edit->SetBackgroundColor(ColorFromRef(same ? kDefaultColor : kChangedColor));
}

double CBaseControlEditControl::GetValue() {
  UpdateData(true);
  return m_record.ParseValueText(m_valueText.toStdString());
}

void CBaseControlEditControl::SetValue(double value) {
  m_valueText = QString::fromStdString(m_record.RawToDisplayText(m_record.ValueToRaw(value)));
  UpdateData(false);
}

bool CBaseControlEditControl::TakeWrite(DriveStep* step, QString* error) {
  UpdateData(true);
  *step = {};
  if (m_record.RW == 2) return true;
  CControlServices& s = CControlServices::Instance();
  // The whole text through the one reader of shown values: a text that is
  // no number of the parameter's kind is NaN, which no range takes.
  const double value = m_record.ParseValueText(m_valueText.toStdString());
  // Values outside the parameter's limits are refused before any traffic.
  std::string message;
  if (!s.CheckParamRange(m_code, value, message)) {
    if (error) *error = QString::fromStdString(message);
    return false;
  }
  *step = [code = m_code, value, failed = WriteFailedText(m_record.Name)](QString* e) {
    if (CControlServices::Instance().WriteParamValue(code, value)) return true;
    if (e) *e = failed;
    return false;
  };
  return true;
}

DriveStep CBaseControlEditControl::ReadStep(std::shared_ptr<Reading> reading) const {
  return [reading, code = m_code, failed = ReadFailedText(m_record.Name)](QString* e) {
    std::string text;
    if (!CControlServices::Instance().ReadParamText(code, text, 10)) {
      if (e) *e = failed;
      return false;
    }
    reading->text = text;
    reading->read = true;
    return true;
  };
}

void CBaseControlEditControl::ApplyRead(const Reading& reading) {
  if (!reading.read) return;
  m_valueText = QString::fromStdString(reading.text);
  UpdateData(false);
}

void CBaseControlEditControl::RefreshFromRecord() {
  m_valueText = QString::fromStdString(m_record.RawToDisplayText(m_record.DefaultValue));
  UpdateData(false);
}

void CBaseControlEditControl::EnableInput(bool enable) { m_edit->setEnabled(enable); }
