#pragma once
#include <cstdint>
#include <functional>

// Whether a motion, identification, tuning or compensation may start on a
// drive before its magnetic pole has been identified: the one rule of both
// programs. Each program says which drives need the identification first
// (its Needs); the rule then reads the drive.
namespace polerule {

// Which drives need the identification before such a start.
struct Needs {
  bool always = false;   // every drive (the EtherCAT program's linear-direct-drive choice)
  bool byFamily = true;  // else the drives of the families below, by the device type 0x0100
  bool family3 = true;   // families (type / 100) % 10 of 1 and 3; false: 1 alone
};

// The serial program: every drive of the families 1 and 3.
Needs SerialNeeds();
// The EtherCAT program: a linear direct drive always; otherwise a drive of
// family 1, and only while the program's pole check is on.
Needs EtherCATNeeds(bool linearDirectDrive, bool poleCheckOn);

// The device type's family needs the identification (the family part of
// needs alone).
bool FamilyNeeds(const Needs& needs, uint32_t deviceType);

// One 16-bit read of the drive (10 tries): false when it failed.
using Read16 = std::function<bool(uint16_t reg, uint32_t& value)>;

// True when the start must stop: the drive needs the identification and its
// state 0x3044 reads 0 (not identified). The device type is read only when
// the family decides; a failed read of either lets the start go on.
bool Missing(const Needs& needs, const Read16& read);

// The question asked when it is missing; a yes opens the program's pole
// identification window, and the start stops after either answer.
inline constexpr const char* kQuestion = "未进行磁极辨识，是否进入磁极辨识界面";

}  // namespace polerule
