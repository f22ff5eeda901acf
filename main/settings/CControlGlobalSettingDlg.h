#pragma once
#include "TCard.h"

class QTabWidget;

// Control-mode overview ("控制模式"): block diagrams of the position, speed
// and torque modes on tabs; the speed tab is hidden. No drive traffic.
class CControlGlobalSettingDlg : public TCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6829;
  explicit CControlGlobalSettingDlg(QWidget* parent = nullptr);
  QTabWidget* Tabs() const { return m_tabs; }

 private:
  QTabWidget* m_tabs;
};
