#pragma once
#include <functional>
#include <string>

class CErrorDictionary;
class CInterfaceModbusRtu;

// What the fault screens use of their program: the drive access they read
// and write through, the fault dictionary, whether the drive is connected,
// the key of the current fault as the status poll keeps it, and the drive
// model (which decides whether history records carry the extended words).
struct FaultScreenContext {
  CInterfaceModbusRtu* drive = nullptr;
  const CErrorDictionary* dictionary = nullptr;
  std::function<bool()> connected;
  std::function<std::string()> currentFaultKey;
  int modelCode = 0;
  // The last emergency message of the drive, for drives that send them
  // (an EtherCAT slave); empty or unset: none to show.
  std::function<std::string()> lastEmergency;
  // Why the drive is offline, in the user's language; empty or unset:
  // connected, or no reason known.
  std::function<std::string()> offlineReason;

  bool IsConnected() const { return connected && connected(); }
  std::string CurrentFaultKey() const { return currentFaultKey ? currentFaultKey() : std::string(); }
  std::string LastEmergency() const { return lastEmergency ? lastEmergency() : std::string(); }
  std::string OfflineReason() const { return offlineReason ? offlineReason() : std::string(); }
};
