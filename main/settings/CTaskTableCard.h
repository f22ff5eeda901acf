#pragma once
#include <functional>
#include <memory>

#include "FunctionLinks.h"
#include "TCard.h"

class CThread;

// What the preset table cards share: their drive, drive work on a worker
// while the card keeps answering, and their messages.
class CTaskTableCard : public TCard {
  Q_OBJECT
 public:
  CTaskTableCard(const FunctionLinks& links, QWidget* parent);
  ~CTaskTableCard() override;

 protected:
  MotionTarget Target() const { return m_links.motionTarget ? m_links.motionTarget() : MotionTarget(); }
  // False when another drive work runs or the card went away meanwhile.
  bool RunDrive(const std::function<void()>& work);
  void Tell(const QString& text);

  FunctionLinks m_links;

 private:
  std::unique_ptr<CThread> m_worker;
  bool m_busy = false;
};
