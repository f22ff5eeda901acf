#pragma once
// The simulated drive on a pseudo-terminal under a COM port number of its
// own, with a master's link opened on it: what every test against the
// simulated drive sets up first. Close() (or the destructor) closes the link,
// stops the drive and drops the number.
#include <atomic>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "DriveSim.h"
#include "ILinkContext.h"
#include "LinkOperations.h"

class SimDrivePort {
 public:
  SimDrivePort() = default;
  SimDrivePort(const SimDrivePort&) = delete;
  SimDrivePort& operator=(const SimDrivePort&) = delete;
  ~SimDrivePort() { Close(); }

  // A number no other port of this test program uses.
  static int FreshNumber() {
    static std::atomic<int> next{300};
    return next++;
  }

  // Starts drive, names its terminal `number` (a fresh one when 0) and opens
  // master on it; true when the link is open.
  bool Open(sim::DriveSim& drive, CModbusRTU2* master, int baud, int number = 0) {
    Close();
    m_drive = &drive;
    m_number = number ? number : FreshNumber();
    CPortTable::SetAlias(m_number, drive.Start());
    return OpenComPort(m_number, master, baud, 0, 2) == 1;
  }

  // Closes the link through the drive access that uses it (when given).
  void Close(CInterfaceModbusRtu* access = nullptr) {
    if (!m_drive) return;
    if (access) ClosePort(access);
    CPortTable::RemoveAlias(m_number);
    m_drive->Stop();
    m_drive = nullptr;
  }

  int Number() const { return m_number; }

 private:
  sim::DriveSim* m_drive = nullptr;
  int m_number = 0;
};

// A master on the simulated drive with the plain link context and the
// operations the sequences use.
struct SimDriveLink {
  sim::DriveSim drive;
  CModbusRTU2 master;
  CSimpleLinkContext context;
  CModbusRTUOper oper{context};
  SimDrivePort port;

  bool Open(int baud, int number = 0) {
    context.m_pMaster = &master;
    return port.Open(drive, &master, baud, number);
  }
  void Close() { port.Close(&oper); }
  ~SimDriveLink() { Close(); }
};
