#pragma once
#include <cstdint>

// Error codes kept by the serial layer. The values are the ones the rest of
// the program (and stored diagnostics) know from the original platform.
namespace linkerr {
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kAccessDenied = 5;       // device gone (unplugged adapter)
constexpr uint32_t kInvalidHandle = 6;      // operation on a closed port
constexpr uint32_t kGenFailure = 31;
constexpr uint32_t kInvalidFunction = 1;    // overlapped use of a plain port
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kIoPending = 997;
constexpr uint32_t kAlreadyInitialized = 1247;
constexpr uint32_t kTimeout = 1460;
constexpr uint32_t kInvalidArg = 0x80070057u; // bad handshake or time-out mode
}  // namespace linkerr

constexpr uint32_t INFINITE_WAIT = 0xFFFFFFFFu;
