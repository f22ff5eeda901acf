#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Binary archive over one memory block; every value is little-endian, a 64-bit
// value is written as two 32-bit halves, the high half first.
//
// Readers never read outside the block: a field that does not fit in what is
// left reads nothing, leaves the position where it was and returns false.
class CSNSArchive {
public:
    enum Mode { kStoring = 0, kLoading = 1 };

    CSNSArchive() = default;
    virtual ~CSNSArchive();
    CSNSArchive(const CSNSArchive&) = delete;
    CSNSArchive& operator=(const CSNSArchive&) = delete;

    virtual CSNSArchive* Clone() const;
    virtual void CopyFrom(const CSNSArchive& other);
    virtual void SetMode(int mode) { m_mode = mode; }
    virtual bool IsLoading() const { return m_mode == kLoading; }
    virtual bool IsStoring() const { return m_mode == kStoring; }

    // Attaches a caller's block: position 0; the archive does not own it.
    virtual void Attach(uint8_t* block, uint64_t length);
    // Returns the block and leaves the archive empty.
    virtual uint8_t* Detach();
    virtual uint8_t* Block() const { return m_block; }
    virtual uint64_t Length() const { return m_length; }
    uint64_t Position() const { return m_position; }
    uint64_t Remaining() const { return m_position < m_length ? m_length - m_position : 0; }

    virtual void WriteBytes(const void* data, size_t count);
    virtual bool ReadBytes(void* data, size_t count);

    void WriteString(const std::string& utf8);  // ANSI byte count, then the ANSI bytes
    void WriteInt32(int32_t v) { WriteLE(static_cast<uint32_t>(v), 4); }
    void WriteUInt32(uint32_t v) { WriteLE(v, 4); }
    void WriteUInt16(uint16_t v) { WriteLE(v, 2); }
    void WriteByte(uint8_t v) { WriteLE(v, 1); }
    void WriteInt64(int64_t v);
    void WriteDouble(double v);

    bool ReadString(std::string& utf8);
    bool ReadInt32(int32_t& v);
    bool ReadUInt32(uint32_t& v);
    bool ReadUInt16(uint16_t& v);
    bool ReadByte(uint8_t& v);
    bool ReadInt64(int64_t& v);
    bool ReadDouble(double& v);

    // Moves past count bytes when they are there.
    bool Skip(uint64_t count);

private:
    void WriteLE(uint64_t value, int size);
    bool ReadLE(uint64_t& value, int size);
    void Release();

    uint8_t* m_block = nullptr;
    uint64_t m_length = 0;
    uint64_t m_position = 0;
    int m_mode = kStoring;
    bool m_ownsBlock = true;
};
