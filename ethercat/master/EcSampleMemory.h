// The drive's oscilloscope sample memory as CoE objects: block k of the
// page selected by register 0x3107 (128 bytes, as the serial block read
// returns it) is object kSampleObject + k, its first half at subindex 1 and
// its second half at subindex 2, so each half travels in one mailbox.
#pragma once
#include <cstdint>

namespace ecat {

constexpr uint16_t kSampleObject = 0x5000;
constexpr int kSampleBlocks = 0x1000;  // objects 0x5000 to 0x5FFF
constexpr int kSampleHalf = 64;        // bytes per subindex

}  // namespace ecat
