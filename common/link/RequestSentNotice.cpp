#include "RequestSentNotice.h"

#include <utility>

namespace {
thread_local RequestSentNotice* t_notice = nullptr;
}  // namespace

RequestSentNotice::RequestSentNotice(std::function<void()> sent) : m_sent(std::move(sent)), m_outer(t_notice) {
  t_notice = this;
}

RequestSentNotice::~RequestSentNotice() { t_notice = m_outer; }

void RequestSentNotice::Sent() {
  RequestSentNotice* n = t_notice;
  if (!n || !n->m_sent) return;
  // Once per notice: the function goes before it runs.
  std::function<void()> fn = std::move(n->m_sent);
  n->m_sent = nullptr;
  fn();
}

bool RequestSentNotice::Awaited() { return t_notice != nullptr && static_cast<bool>(t_notice->m_sent); }
