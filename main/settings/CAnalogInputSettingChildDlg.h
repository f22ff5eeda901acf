#pragma once
#include <QImage>

#include "CSettingCard.h"

class QPushButton;

// Analog input card ("模拟量输入"): AI1 and AI2 with their signal paths and
// the zero (drift) calibration of each, started by pressing its button.
class CAnalogInputSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6183;
  static constexpr uint16_t kZeroCalibrationRegister = 0x200F;
  explicit CAnalogInputSettingChildDlg(QWidget* parent = nullptr);
  QPushButton* ZeroButton(int input) const { return input == 1 ? m_zero1 : m_zero2; }
  // Writes 0x200F := input on the card's queue and shows the result; the
  // input's button is off until then.
  void ZeroCalibrate(int input);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
  int m_t1 = 68, m_t2 = 0;
  QPushButton *m_zero1, *m_zero2;
};
