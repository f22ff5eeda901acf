#pragma once
#include "CControlModePictureDlg.h"

// The 转矩模式 page of the control-mode overview (picture 6203).
class CTorqueControlSettingDlg : public CControlModePictureDlg {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6832;
  static constexpr unsigned kPictureId = 6203;
  explicit CTorqueControlSettingDlg(QWidget* parent = nullptr);
};
