#pragma once

// Placeholder master type kept by the settings object; it takes no part in
// the link.
class CModbusRTU {
 public:
  virtual ~CModbusRTU() = default;
};
