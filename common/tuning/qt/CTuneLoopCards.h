#pragma once
#include <functional>
#include <string>
#include <vector>

#include "TCard.h"
#include "TuneDrive.h"

class CFuncodeLedCtrl;

// Posts drive work on the owning window's queue, in order; then runs on the
// window's thread afterwards, only while the window exists. Returns at once.
using TuneCardPost = std::function<void(std::function<void()> work, std::function<void()> then)>;

// A gain card of the manual page: group boxes of digit displays, each bound
// to one loop gain when the card opens. Its reads go on the window's queue
// (first, before them, the card's own start-up write); the displays show the
// defaults until the values are in.
class CTuneLoopCard : public TCard {
  Q_OBJECT
 public:
  struct Group {
    const char* title;
    std::vector<std::string> codes;
  };
  CTuneLoopCard(const std::vector<Group>& groups, TuneCardPost post, std::function<void()> first = {},
                QWidget* parent = nullptr);
  const std::vector<CFuncodeLedCtrl*>& Displays() const { return m_displays; }
  // Reads every gain from the drive again (a tuning run may have changed
  // them); stops at the first read that fails, so a silent drive costs one
  // display's tries. Returns at once; the displays change in the completion.
  void RefreshDisplays();

 protected:
  // A card that comes into view shows what the drive holds now.
  void showEvent(QShowEvent* event) override;

 private:
  // Reads the displays' registers on the queue (after first) and shows what
  // was read; stopAtFailure ends at the first failed read, otherwise a failed
  // read shows the parameter's default.
  void ReadDisplays(std::function<void()> first, int tries, bool stopAtFailure);

  std::vector<CFuncodeLedCtrl*> m_displays;
  TuneCardPost m_post;
};

// Current loop (both gain sets); writes the unlock value before its reads.
class CTuneCurrentLoopSettingDlg : public CTuneLoopCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplate = 6137;
  CTuneCurrentLoopSettingDlg(const TuneDrive& drive, TuneCardPost post, QWidget* parent = nullptr);
};

class CTuneSpeedLoopSettingDlg : public CTuneLoopCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplate = 6136;
  explicit CTuneSpeedLoopSettingDlg(TuneCardPost post, QWidget* parent = nullptr);
};

class CTunePositionLoopSettingDlg : public CTuneLoopCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplate = 6138;
  explicit CTunePositionLoopSettingDlg(TuneCardPost post, QWidget* parent = nullptr);
};
