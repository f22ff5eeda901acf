#pragma once
#include "CSettingCard.h"

class QFrame;

// Temperature card ("温度"): one control above the separator, four below.
class CTempratureSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6896;
  explicit CTempratureSettingChildDlg(QWidget* parent = nullptr);
  QFrame* Separator() const { return m_separator; }

 private:
  QFrame* m_separator;
};
