#pragma once
#include <cstdint>
#include <string>

// The parameters of one request to open the serial port.
class CSerialCommParam {
 public:
  virtual ~CSerialCommParam() = default;
  std::string m_strPort = "COM1";  // "COM<n>"; mapped to a device by CPortTable
  int32_t m_nBaudRate = 9600;
  int32_t m_nParity = 0;    // 0 none, 1 odd, 2 even
  int32_t m_nStopBits = 0;  // 0 one, 2 two
  int32_t m_nDataBits = 8;
  int32_t m_nReserved = 0;
  int32_t m_nTimeout = 20;  // carried, not used by the link
};
