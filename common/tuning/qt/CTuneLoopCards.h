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
  // Reads every gain from the drive again (a tuning run may have changed
  // them); stops at the first read that fails, so a silent drive costs one
  // display's tries.
  void RefreshDisplays();

 protected:
  // A card that comes into view shows what the drive holds now.
  void showEvent(QShowEvent* event) override;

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
