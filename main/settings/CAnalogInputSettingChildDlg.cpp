#include "CAnalogInputSettingChildDlg.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "CAnalogOutputSettingChildDlg.h"
#include "CControlServices.h"
#include "CInterfaceModbusRtu.h"
#include "CBaseVariableControl.h"
#include "CardPictures.h"

CAnalogInputSettingChildDlg::CAnalogInputSettingChildDlg(QWidget* parent) : CSettingCard(parent) {
  // The picture's size; its boxes are drawn round the controls once placed.
  const int w = 1111, h = 292;
  CardCaption(this, "模拟量输入-AI1", 40, w);
  m_t2 = h + 116;
  CardCaption(this, "模拟量输入-AI2", h + 88, w);
  const char* codes[2][4] = {{"P0364", "P0346", "P0344", "P0922"}, {"P0365", "P0350", "P0348", "P0922"}};
  for (int g = 0; g < 2; ++g) {
    const int t = g == 0 ? m_t1 : m_t2;
    AddNumeric(codes[g][0], 130, t + 25);
    AddNumeric(codes[g][1], 350, t + 150);
    AddNumeric(codes[g][2], 620, t + 150);
    AddNumeric(codes[g][3], 900, t + 150);
    auto* zero = new QPushButton(QString::fromUtf8("零漂校正"), this);
    zero->setGeometry(918, t + 240, 90, 30);
    zero->installEventFilter(this);
    (g == 0 ? m_zero1 : m_zero2) = zero;
  }
  // Both groups lie alike on their pictures: the AI1 controls give the boxes.
  auto around = [this](size_t i) {
    return cardpictures::AroundControl(Controls()[i]->geometry().translated(0, -m_t1));
  };
  m_picture = cardpictures::SignalPathAround(
      w, h, 40, around(0),
      {{around(1), QString::fromUtf8("死区")}, {around(2), QString::fromUtf8("滤波")}, {around(3), QString()}}, QString());
  resize(1120, m_t2 + h + 20);
}

void CAnalogInputSettingChildDlg::ZeroCalibrate(int input) {
  QPushButton* button = ZeroButton(input);
  if (!button->isEnabled()) return;
  button->setEnabled(false);
  CInterfaceModbusRtu* drive = CControlServices::Instance().Drive();
  auto ok = std::make_shared<bool>(false);
  RunDrive(
      [drive, input, ok] {
        *ok = drive && drive->WriteRegister16(kZeroCalibrationRegister, static_cast<uint32_t>(input), 10);
      },
      [this, button, input, ok] {
        button->setEnabled(true);
        // A failed calibration is said too, so the user does not take it as done.
        Say(QString::fromUtf8(*ok ? "AI%1零点校正成功" : "AI%1零点校正失败").arg(input));
      });
}

bool CAnalogInputSettingChildDlg::eventFilter(QObject* watched, QEvent* event) {
  // Calibration starts on the press of the mouse over the button.
  if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == m_zero1) ZeroCalibrate(1);
    if (watched == m_zero2) ZeroCalibrate(2);
  }
  return CSettingCard::eventFilter(watched, event);
}

void CAnalogInputSettingChildDlg::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.drawImage(0, m_t1, m_picture);
  p.drawImage(0, m_t2, m_picture);
  CSettingCard::paintEvent(event);
}
