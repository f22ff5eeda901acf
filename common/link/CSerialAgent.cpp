#include "CSerialAgent.h"

#include "CCommunicationAgent.h"

void CSerialAgent::OnCommEvent(uint32_t events, uint32_t lineErrors) {
  if (m_pOwner) m_pOwner->OnReceive(events, this);
}
