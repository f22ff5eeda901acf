#include "CSpeedControlSettingDlg.h"

#include "CardPictures.h"

// Speed command, filter, speed and current loops, the motor; the encoder
// feeds the speed loop through a differentiator.
CSpeedControlSettingDlg::CSpeedControlSettingDlg(QWidget* parent)
    : CControlModePictureDlg(kTemplateId, kPictureId,
                             cardpictures::SignalPath(1060, 286, false,
                                                      {QString::fromUtf8("指令滤波"), QString::fromUtf8("速度环"),
                                                       QString::fromUtf8("电流环"), QString::fromUtf8("电机")},
                                                      QString::fromUtf8("编码器")),
                             parent) {}
