#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "CBootData.h"

// The tag that opens every record of a package (compared without case).
inline constexpr const char* kPackageRecordTag = "AAAAAAAAAA";

// Replaces the records of the list with those of the package file; true when
// at least one record was read.
bool ParseFirmwarePackage(CBootDataList& records, const std::string& path);

// The same on the bytes of a package already in memory. A field that runs
// past the end of the data ends parsing; the records read before it are kept.
bool ParseFirmwarePackageData(CBootDataList& records, const uint8_t* data, size_t size);

// Writes one record in package layout (used to build packages for the drive
// simulation and the tests).
std::string BuildPackageRecord(const CBootData& record, const std::string& tag = kPackageRecordTag);
