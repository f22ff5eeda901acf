#pragma once
#include <cstdint>
#include <vector>

#include "LoaderTemplateList.h"

// Kinds of firmware image.
enum BootDataType : uint16_t {
    kBootMainMcu = 0,
    kBootAuxMcu = 1,
    kBootFpga = 2,
    kBoot200P = 3,
    kBootXml = 4,
};

// One firmware image of a package, with the identifiers of the product it is
// meant for.
struct CBootData {
    uint16_t companyId = 0;
    uint16_t productLineId = 0;
    uint16_t seriesId = 0;
    uint16_t modelId = 0;
    uint16_t mcuId = 0;
    uint16_t fpgaId = 0;
    int64_t dataLength = 0;
    std::vector<uint8_t> data;  // the image bytes, owned by the record
    uint32_t extraValue = 0;    // precedes the image in the file; kept, not used
    uint16_t dataType = 0;
    bool checked = true;        // selected for download
};

// The record list, in file order, keyed by the records themselves.
using CBootDataList = CTemplateList<CBootData*, CBootData>;

// Name of a data type as the record list shows it; empty when it has none.
const char* BootDataTypeName(int dataType);
