#pragma once
#include "CSettingCard.h"

class QLabel;

// Position mode's command filter ("指令滤波设置"): the smoothing and FIR
// times with a chart of what each does to a position command.
class CFilterParamSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6865;
  explicit CFilterParamSettingChildDlg(QWidget* parent = nullptr);
  QLabel* Picture() const { return m_picture; }

 private:
  QLabel* m_picture = nullptr;
};
