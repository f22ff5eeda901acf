#pragma once
#include <cstdint>

// Register 0x0500 unlocks the protected (factory) parameters when this value
// is written to it; reading it gives 1 while factory permission is on.
// Every protected operation writes this one value.
constexpr uint16_t kProtectedAccessRegister = 0x0500;
constexpr uint16_t kProtectedAccessUnlockValue = 0x6A3C;
