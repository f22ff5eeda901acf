#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "CBootData.h"

// The tag that opens every record of a package (compared without case).
inline constexpr const char* kPackageRecordTag = "AAAAAAAAAA";

// Replaces the records of the list with those of the package file; true when
// the whole file is records and at least one holds an image. Anything else
// (a record cut short, bytes after the last record that are no whole record,
// no image at all) leaves the list empty, with the reason in `reason`.
bool ParseFirmwarePackage(CBootDataList& records, const std::string& path, std::string* reason = nullptr);

// The same on the bytes of a package already in memory.
bool ParseFirmwarePackageData(CBootDataList& records, const uint8_t* data, size_t size,
                              std::string* reason = nullptr);

// Writes one record in package layout (used to build packages for the drive
// simulation and the tests).
std::string BuildPackageRecord(const CBootData& record, const std::string& tag = kPackageRecordTag);
