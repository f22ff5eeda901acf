#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// EtherCAT frames: an Ethernet header with EtherType 0x88A4, the 2-byte
// EtherCAT header (length and type 1 = datagrams), then datagrams of a
// 10-byte header, data and a 2-byte working counter. All fields are
// little-endian.
namespace ecat {

constexpr uint16_t kEtherTypeEcat = 0x88A4;
constexpr size_t kEthHeaderLen = 14;
constexpr size_t kEcatHeaderLen = 2;
constexpr size_t kDatagramOverhead = 12;  // header 10 + working counter 2
constexpr size_t kMinEthFrame = 60;       // without the FCS
constexpr size_t kMaxDatagramData = 1486; // what fits one Ethernet frame

enum EcCmd : uint8_t {
  EC_NOP = 0, EC_APRD = 1, EC_APWR = 2, EC_APRW = 3, EC_FPRD = 4, EC_FPWR = 5,
  EC_FPRW = 6, EC_BRD = 7, EC_BWR = 8, EC_BRW = 9, EC_LRD = 10, EC_LWR = 11,
  EC_LRW = 12, EC_ARMW = 13, EC_FRMW = 14
};

using MacAddr = std::array<uint8_t, 6>;

struct Datagram {
  uint8_t cmd = EC_NOP;
  uint8_t index = 0;
  uint16_t adp = 0;  // position or station address (or low word of a logical one)
  uint16_t ado = 0;  // register offset inside the slave
  uint16_t irq = 0;
  uint16_t wkc = 0;
  bool circulated = false;
  std::vector<uint8_t> data;
};

struct Frame {
  MacAddr dst{};
  MacAddr src{};
  std::vector<Datagram> datagrams;
};

inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLE16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); }
inline void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds the bytes of a frame, padded to the Ethernet minimum. Returns an
// empty vector when the datagrams do not fit one frame.
std::vector<uint8_t> EncodeFrame(const Frame& frame);

// Parses a received frame. False when it is not an EtherCAT datagram frame
// or its datagrams run past the end of the bytes.
bool DecodeFrame(const uint8_t* bytes, size_t len, Frame& out);

}  // namespace ecat
