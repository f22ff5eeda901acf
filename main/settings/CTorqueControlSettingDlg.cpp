#include "CTorqueControlSettingDlg.h"

#include "CardPictures.h"

// Torque command and filter into the current loop through the switch the
// speed limit governs.
CTorqueControlSettingDlg::CTorqueControlSettingDlg(QWidget* parent)
    : CControlModePictureDlg(kTemplateId, kPictureId,
                             cardpictures::SignalPath(1060, 303, false,
                                                      {QString::fromUtf8("指令滤波"), QString::fromUtf8("速度限制"),
                                                       QString::fromUtf8("电流环"), QString::fromUtf8("电机")},
                                                      QString()),
                             parent) {}
