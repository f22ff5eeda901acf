// Fuzz target for the package parser: any bytes must parse without a read
// outside them, and every record kept must hold exactly its stated image.
#include <cstddef>
#include <cstdint>

#include "FirmwarePackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBootDataList records;
    const bool any = ParseFirmwarePackageData(records, data, size);
    if (any != (records.Count() > 0))
        __builtin_trap();
    uint64_t total = 0;
    for (int i = 0; i < records.Count(); ++i) {
        const CBootData* r = records.At(i);
        if (r->dataLength <= 0 || static_cast<uint64_t>(r->dataLength) != r->data.size())
            __builtin_trap();
        total += r->data.size();
    }
    if (total > size)
        __builtin_trap();
    records.DeleteAll();
    return 0;
}
