#pragma once
#include <QString>

#include "CDriveWindow.h"
#include "FunctionLinks.h"
#include "TCard.h"

// What the preset table cards share: their drive, and drive work on the
// card's queue with completions (the drive window), and their messages.
class CTaskTableCard : public TCard, public CDriveWindow {
  Q_OBJECT
 public:
  CTaskTableCard(const FunctionLinks& links, QWidget* parent);
  ~CTaskTableCard() override;

 protected:
  MotionTarget Target() const { return m_links.motionTarget ? m_links.motionTarget() : MotionTarget(); }
  // The cards' messages carry no icon.
  void Tell(const QString& text);

  FunctionLinks m_links;
};
