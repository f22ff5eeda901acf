#pragma once
#include <array>

#include "TCard.h"

class CControlModePictureDlg;
class QTabWidget;

// Control-mode overview ("控制模式"): block diagrams of the position, speed
// and torque modes on tabs; the speed tab is hidden. No drive traffic.
class CControlGlobalSettingDlg : public TCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6829;
  explicit CControlGlobalSettingDlg(QWidget* parent = nullptr);
  QTabWidget* Tabs() const { return m_tabs; }
  // The position, speed and torque pages, in tab order.
  CControlModePictureDlg* Page(int index) const { return m_pages[static_cast<size_t>(index)]; }

 private:
  QTabWidget* m_tabs;
  std::array<CControlModePictureDlg*, 3> m_pages{};
};
