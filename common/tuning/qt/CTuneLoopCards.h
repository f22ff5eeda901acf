#pragma once
#include <string>
#include <vector>

#include "TCard.h"
#include "TuneDrive.h"

class CFuncodeLedCtrl;

// A gain card of the manual page: group boxes of digit displays, each bound
// to one loop gain when the card opens.
class CTuneLoopCard : public TCard {
  Q_OBJECT
 public:
  struct Group {
    const char* title;
    std::vector<std::string> codes;
  };
  CTuneLoopCard(const std::vector<Group>& groups, QWidget* parent = nullptr);
  const std::vector<CFuncodeLedCtrl*>& Displays() const { return m_displays; }

 private:
  std::vector<CFuncodeLedCtrl*> m_displays;
};

// Current loop (both gain sets); writes the unlock value before binding.
class CTuneCurrentLoopSettingDlg : public CTuneLoopCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplate = 6137;
  explicit CTuneCurrentLoopSettingDlg(const TuneDrive& drive, QWidget* parent = nullptr);
};

class CTuneSpeedLoopSettingDlg : public CTuneLoopCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplate = 6136;
  explicit CTuneSpeedLoopSettingDlg(QWidget* parent = nullptr);
};

class CTunePositionLoopSettingDlg : public CTuneLoopCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplate = 6138;
  explicit CTunePositionLoopSettingDlg(QWidget* parent = nullptr);
};
