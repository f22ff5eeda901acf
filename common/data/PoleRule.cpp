#include "PoleRule.h"

namespace polerule {

namespace {
constexpr uint16_t kDeviceType = 0x0100;
constexpr uint16_t kPoleState = 0x3044;
}  // namespace

Needs SerialNeeds() { return Needs{false, true, true}; }

Needs EtherCATNeeds(bool linearDirectDrive, bool poleCheckOn) { return Needs{linearDirectDrive, poleCheckOn, false}; }

bool FamilyNeeds(const Needs& needs, uint32_t deviceType) {
  const uint32_t family = deviceType / 100 % 10;
  return needs.byFamily && (family == 1 || (needs.family3 && family == 3));
}

bool Missing(const Needs& needs, const Read16& read) {
  if (!needs.always) {
    uint32_t type = 0;
    if (!needs.byFamily || !read(kDeviceType, type) || !FamilyNeeds(needs, type & 0xFFFF)) return false;
  }
  uint32_t state = 1;
  return read(kPoleState, state) && (state & 0xFFFF) == 0;
}

}  // namespace polerule
