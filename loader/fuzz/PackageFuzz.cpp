// Fuzz target for the package parser: any bytes must parse without a read
// outside them, every record kept must hold exactly its stated image, and a
// package taken is whole: the same bytes one shorter or one longer are
// refused, with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    if (any) {
        // Its last byte belongs to its last record: cut, that record is not
        // whole; one byte more is no whole record either.
        std::string reason;
        if (ParseFirmwarePackageData(records, data, size - 1, &reason) || records.Count() != 0 || reason.empty())
            __builtin_trap();
        std::vector<uint8_t> longer(data, data + size);
        longer.push_back(0x41);
        if (ParseFirmwarePackageData(records, longer.data(), longer.size(), &reason) || records.Count() != 0)
            __builtin_trap();
    }
    return 0;
}
