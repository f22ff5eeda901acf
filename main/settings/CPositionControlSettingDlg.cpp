#include "CPositionControlSettingDlg.h"

#include "CardPictures.h"

// Command source, filter, position, speed and current loops, the motor; the
// encoder feeds the position loop and, differentiated, the speed loop.
CPositionControlSettingDlg::CPositionControlSettingDlg(QWidget* parent)
    : CControlModePictureDlg(kTemplateId, kPictureId,
                             cardpictures::SignalPath(1300, 360, false,
                                                      {QString::fromUtf8("指令滤波"), QString::fromUtf8("位置环"),
                                                       QString::fromUtf8("速度环"), QString::fromUtf8("电流环"),
                                                       QString::fromUtf8("电机")},
                                                      QString::fromUtf8("编码器")),
                             parent) {}
