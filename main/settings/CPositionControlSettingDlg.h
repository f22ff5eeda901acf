#pragma once
#include "CControlModePictureDlg.h"

// The 位置模式 page of the control-mode overview (picture 6202).
class CPositionControlSettingDlg : public CControlModePictureDlg {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6830;
  static constexpr unsigned kPictureId = 6202;
  explicit CPositionControlSettingDlg(QWidget* parent = nullptr);
};
