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

bool ParseFirmwarePackageData(CBootDataList& records, const uint8_t* data, size_t size, std::string* reason)
{
    records.DeleteAll();
    std::string scratch;
    std::string& why = reason ? *reason : scratch;
    why.clear();
    CSNSArchive ar;
    ar.Attach(const_cast<uint8_t*>(data), data ? size : 0);
    // Only a package whose records run whole to its last byte is taken: a cut
    // or damaged file would otherwise burn some of its images and report
    // success.
    auto refuse = [&](int number, const std::string& text) {
        why = "第" + std::to_string(number) + "个记录" + text;
        records.DeleteAll();
        return false;
    };
    int number = 0;
    while (ar.Remaining() > 0) {
        ++number;
        const uint64_t start = ar.Position();
        auto record = std::make_unique<CBootData>();
        if (!ReadRecordTag(ar))
            return refuse(number, "（文件第" + std::to_string(start) + "字节起）不是以记录标记开始的，或文件在记录标记处被截断");
        int64_t length = 0;
        if (!ReadRecordHead(ar, *record) || !ar.ReadInt64(length))
            return refuse(number, "的记录头不完整，文件被截断");
        if (length > 0) {
            if (!ar.ReadUInt32(record->extraValue) || static_cast<uint64_t>(length) > ar.Remaining())
                return refuse(number, "的映像不完整：应有" + std::to_string(length) + "字节，文件中只有"
                                  + std::to_string(ar.Remaining()) + "字节");
            try {
                record->data.resize(static_cast<size_t>(length));
            } catch (const std::bad_alloc&) {
                return refuse(number, "的映像过大，内存不足");
            }
            ar.ReadBytes(record->data.data(), record->data.size());
            record->dataLength = length;
        }
        int64_t second = 0;
        if (!ar.ReadInt64(second))
            return refuse(number, "的结尾不完整，文件被截断");
        if (second > 0) {
            uint32_t skipped;
            if (!ar.ReadUInt32(skipped) || !ar.Skip(static_cast<uint64_t>(second)))
                return refuse(number, "的附加数据不完整，文件被截断");
        }
        // A record without an image is skipped; the records after it count.
        if (length > 0) {
            CBootData* raw = record.release();
            records.Add(raw, raw);
        }
    }
    ar.Detach();
    if (records.Count() == 0) {
        why = size == 0 ? "文件为空" : "文件中没有映像";
        return false;
    }
    return true;
}

bool ParseFirmwarePackage(CBootDataList& records, const std::string& path, std::string* reason)
{
    records.DeleteAll();
    if (reason)
        reason->clear();
    CMemoryFile file;
    if (!file.Open(path, true, CMemoryFile::kOpenExisting)) {
        if (reason)
            *reason = "无法打开文件";
        return false;
    }
    const int64_t size = file.Size();
    std::unique_ptr<uint8_t[]> block;
    int64_t got = 0;
    if (size > 0) {
        block.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
        if (!block) {
            if (reason)
                *reason = "文件过大，内存不足";
            return false;
        }
        got = file.ReadAll(block.get(), size);
    }
    file.Close();
    if (got != size) {
        if (reason)
            *reason = "文件读取不完整";
        return false;
    }
    return ParseFirmwarePackageData(records, block.get(), static_cast<size_t>(got), reason);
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
