#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CDeviceError.h"
#include "CGlbError.h"

// The fault dictionary: every fault by its code key, and the keys each
// device model can raise. Loaded once from the fault database; read-only
// afterwards, so readers on any thread need no lock.
//
// Database tables (columns read by position, as text):
//   Table_GlbError     code text, main name, sub name, cause, detection, remedy
//   Table_DeviceError  code text, device model name
class CErrorDictionary {
 public:
  CErrorDictionary() = default;
  ~CErrorDictionary();
  CErrorDictionary(const CErrorDictionary&) = delete;
  CErrorDictionary& operator=(const CErrorDictionary&) = delete;

  // Loads both tables, adding to what is held. Silent: a file that cannot
  // be opened leaves the dictionary as it is, a table that cannot be read
  // is skipped. A missing file is created with both tables, empty.
  void LoadFaultDictionary(const std::string& path);

  // Look a drive's fault code up (keys as FaultKey16 / FaultKey32). The out
  // record's code key is set in every case; the other fields only when
  // the key is known.
  bool FindFault16(uint16_t code, CGlbError& fault) const;
  bool FindFault32(uint32_t code, CGlbError& fault) const;
  // Looks a code key up as it stands; the out record is changed only when found.
  bool FindFaultByKey(const std::string& key, CGlbError& fault) const { return FindByKey(key, fault); }

  // Appends every device name in name order, trimmed of white space;
  // names empty after trimming are skipped.
  void GetDeviceNames(std::vector<std::string>& names) const;
  // The faults of a device (name exactly as stored) in its table order;
  // keys the fault table lacks are skipped.
  void GetDeviceFaults(const std::string& device, std::vector<CGlbError>& faults) const;

  size_t FaultCount() const { return m_faults.size(); }

  // The SQL that creates the two tables of an empty dictionary.
  static const char* const kCreateTablesSql;

 private:
  bool FindByKey(const std::string& key, CGlbError& fault) const;

  std::map<std::string, CGlbError> m_faults;
  std::map<std::string, std::unique_ptr<CDeviceError>> m_devices;
};
