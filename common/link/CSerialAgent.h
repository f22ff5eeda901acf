#pragma once
#include "CSerialEx.h"

class CCommunicationAgent;

// The program's serial port: receive events go to the owning agent.
class CSerialAgent : public CSerialEx {
 public:
  explicit CSerialAgent(CCommunicationAgent* owner) : m_pOwner(owner) {}

 protected:
  void OnCommEvent(uint32_t events, uint32_t lineErrors) override;

 private:
  CCommunicationAgent* m_pOwner;  // not owned
};
