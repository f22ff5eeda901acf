#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "CBootData.h"
#include "Catalogue.h"

// The electronic label: 16 words, each low byte first. Word k is taken only
// when the byte count is greater than 2k + 2, otherwise it reads 0.
enum LabelWord { kLabelCompany = 0, kLabelLine = 1, kLabelSeries = 2, kLabelModel = 3, kLabelMcu = 4, kLabelFpga = 5 };
std::array<uint16_t, 16> LabelWords(const uint8_t* label, int byteCount);

// Whether the record may be sent to the drive with this label. On a mismatch
// message explains it; when the catalogue (config.dat) has no entry for the
// label's product line or series, message names the missing entry (see
// MissingEntryOf); for missing inputs it stays empty.
bool ValidateDeviceLabel(const CCatalogue* catalogue, const uint8_t* label, const int* byteCount,
                         const CBootData* record, std::string& message);

// "在线设备:..." text naming the connected drive's series and model, or empty.
std::string OnlineDeviceText(const CCatalogue* catalogue, const uint8_t* label, const int* byteCount);

// Name of a series / device model found anywhere in the catalogue, or empty.
std::string FindSeriesNameById(const CCatalogue& catalogue, uint32_t seriesId);
std::string FindModelNameById(const CCatalogue& catalogue, uint32_t modelId);

// The message of a label whose product line or series config.dat lacks:
// kMissingEntryPrefix and the entry, such as "产品线9".
inline constexpr const char* kMissingEntryPrefix = "电子标签校验失败, 配置文件config.dat中没有在线设备的";
std::string MissingEntryMessage(const std::string& entry);
// The missing entry a label-check message names, or empty for other messages.
std::string MissingEntryOf(const std::string& message);
