#pragma once
#include "CControlModePictureDlg.h"

// The 速度模式 page of the control-mode overview (picture 6204).
class CSpeedControlSettingDlg : public CControlModePictureDlg {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6831;
  static constexpr unsigned kPictureId = 6204;
  explicit CSpeedControlSettingDlg(QWidget* parent = nullptr);
};
