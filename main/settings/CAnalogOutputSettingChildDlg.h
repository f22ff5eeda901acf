#pragma once
#include <QImage>

#include "CSettingCard.h"

class CxStatic;

// A caption bar of the analog cards: text on RGB(224, 239, 239), 23 pixels high.
CxStatic* CardCaption(QWidget* parent, const char* text, int y, int width);

// Analog output card ("模拟量输出"): two signal paths AO1 and AO2, each with
// its source, gain and offset.
class CAnalogOutputSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6818;
  explicit CAnalogOutputSettingChildDlg(QWidget* parent = nullptr);
  int Top1() const { return m_t1; }
  int Top2() const { return m_t2; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
  int m_t1 = 68, m_t2 = 0;
};
