#include "FirmwarePackage.h"

#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

#include "CMemoryFile.h"
#include "CSNSArchive.h"

const char* BootDataTypeName(int dataType)
{
    switch (dataType) {
    case kBootMainMcu: return "主MCU";
    case kBootAuxMcu: return "辅MCU";
    case kBootFpga: return "FPGA";
    case kBoot200P: return "200P";
    case kBootXml: return "xml";
    default: return "";
    }
}

namespace {

bool ReadRecordHead(CSNSArchive& ar, CBootData& r)
{
    return ar.ReadUInt16(r.companyId) && ar.ReadUInt16(r.productLineId) && ar.ReadUInt16(r.seriesId)
        && ar.ReadUInt16(r.modelId) && ar.ReadUInt16(r.mcuId) && ar.ReadUInt16(r.fpgaId)
        && ar.ReadUInt16(r.dataType);
}

// The record tag: an archive string whose bytes are exactly the ten letters
// of kPackageRecordTag, each in either case. The raw bytes are compared, so
// a 0 byte with more behind it, or bytes the text conversion would change,
// never pass.
bool ReadRecordTag(CSNSArchive& ar)
{
    const size_t length = std::strlen(kPackageRecordTag);
    if (ar.Remaining() <= 4)
        return false;
    int32_t count = 0;
    if (!ar.ReadInt32(count) || count != static_cast<int32_t>(length) || ar.Remaining() < length)
        return false;
    char tag[16] = {};
    if (!ar.ReadBytes(tag, length))
        return false;
    return strncasecmp(tag, kPackageRecordTag, length) == 0;
}

} // namespace

bool ParseFirmwarePackageData(CBootDataList& records, const uint8_t* data, size_t size)
{
    records.DeleteAll();
    CSNSArchive ar;
    ar.Attach(const_cast<uint8_t*>(data), data ? size : 0);
    bool any = false;
    for (;;) {
        if (ar.Position() > 0 && ar.Length() > 0 && ar.Position() == ar.Length())
            break;
        auto record = std::make_unique<CBootData>();
        if (!ReadRecordTag(ar))
            break;
        if (!ReadRecordHead(ar, *record))
            break;
        int64_t length = 0;
        if (!ar.ReadInt64(length))
            break;
        if (length > 0) {
            if (!ar.ReadUInt32(record->extraValue) || static_cast<uint64_t>(length) > ar.Remaining())
                break;
            try {
                record->data.resize(static_cast<size_t>(length));
            } catch (const std::bad_alloc&) {
                break;
            }
            ar.ReadBytes(record->data.data(), record->data.size());
            record->dataLength = length;
            CBootData* raw = record.release();
            records.Add(raw, raw);
            any = true;
        }
        int64_t second = 0;
        if (!ar.ReadInt64(second))
            break;
        if (second > 0) {
            uint32_t skipped;
            if (!ar.ReadUInt32(skipped) || !ar.Skip(static_cast<uint64_t>(second)))
                break;
        }
    }
    ar.Detach();
    return any;
}

bool ParseFirmwarePackage(CBootDataList& records, const std::string& path)
{
    records.DeleteAll();
    CMemoryFile file;
    if (!file.Open(path, true, CMemoryFile::kOpenExisting))
        return false;
    const int64_t size = file.Size();
    std::unique_ptr<uint8_t[]> block;
    int64_t got = 0;
    if (size > 0) {
        block.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
        if (!block)
            return false;
        got = file.ReadAll(block.get(), size);
    }
    file.Close();
    return ParseFirmwarePackageData(records, block.get(), static_cast<size_t>(got));
}

std::string BuildPackageRecord(const CBootData& r, const std::string& tag)
{
    CSNSArchive ar;
    ar.WriteString(tag);
    ar.WriteUInt16(r.companyId);
    ar.WriteUInt16(r.productLineId);
    ar.WriteUInt16(r.seriesId);
    ar.WriteUInt16(r.modelId);
    ar.WriteUInt16(r.mcuId);
    ar.WriteUInt16(r.fpgaId);
    ar.WriteUInt16(r.dataType);
    ar.WriteInt64(static_cast<int64_t>(r.data.size()));
    if (!r.data.empty()) {
        ar.WriteUInt32(r.extraValue);
        ar.WriteBytes(r.data.data(), r.data.size());
    }
    ar.WriteInt64(0);
    return std::string(reinterpret_cast<const char*>(ar.Block()), static_cast<size_t>(ar.Length()));
}
