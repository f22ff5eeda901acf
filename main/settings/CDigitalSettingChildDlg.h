#pragma once
#include <vector>

#include "CSettingCard.h"
#include "IOConfigParam.h"

class QFrame;

// Digital I/O card ("数字量"): one row per DI and DO terminal of the
// connected model, each with its function and polarity lists.
class CDigitalSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6821;
  CDigitalSettingChildDlg(const std::vector<IOConfigParam>& di, const std::vector<IOConfigParam>& dout,
                          QWidget* parent = nullptr);
};
