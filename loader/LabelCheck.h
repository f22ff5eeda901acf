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
// that can be named, message explains it; otherwise message stays empty.
bool ValidateDeviceLabel(const CCatalogue* catalogue, const uint8_t* label, const int* byteCount,
                         const CBootData* record, std::string& message);

// "在线设备:..." text naming the connected drive's series and model, or empty.
std::string OnlineDeviceText(const CCatalogue* catalogue, const uint8_t* label, const int* byteCount);

// Name of a series / device model found anywhere in the catalogue, or empty.
std::string FindSeriesNameById(const CCatalogue& catalogue, uint32_t seriesId);
std::string FindModelNameById(const CCatalogue& catalogue, uint32_t modelId);
