#include "CTaskTableCard.h"

#include "CPrompt.h"

CTaskTableCard::CTaskTableCard(const FunctionLinks& links, QWidget* parent)
    : TCard(parent), CDriveWindow(this), m_links(links) {}

CTaskTableCard::~CTaskTableCard() = default;

void CTaskTableCard::Tell(const QString& text) {
  CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kNoIcon);
}
