#include "CTaskTableCard.h"

#include <QPointer>

#include "CDriveWork.h"
#include "CPrompt.h"
#include "CThread.h"

CTaskTableCard::CTaskTableCard(const FunctionLinks& links, QWidget* parent) : TCard(parent), m_links(links) {}

CTaskTableCard::~CTaskTableCard() { drivework::Stop(m_worker); }

bool CTaskTableCard::RunDrive(const std::function<void()>& work) {
  if (m_busy) return false;
  m_busy = true;
  QPointer<CTaskTableCard> self(this);
  const bool alive = drivework::RunAndWait(this, m_worker, [work](CThread*) { work(); });
  if (!alive || !self) return false;
  m_busy = false;
  return true;
}

void CTaskTableCard::Tell(const QString& text) {
  CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kNoIcon);
}
