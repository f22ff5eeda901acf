#include "CSNSArchive.h"

#include <cstdlib>
#include <cstring>

#include "AnsiText.h"

CSNSArchive::~CSNSArchive() { Release(); }

void CSNSArchive::Release()
{
    if (m_ownsBlock)
        std::free(m_block);
    m_block = nullptr;
    m_length = 0;
    m_position = 0;
}

CSNSArchive* CSNSArchive::Clone() const
{
    auto* copy = new CSNSArchive;
    copy->CopyFrom(*this);
    return copy;
}

void CSNSArchive::CopyFrom(const CSNSArchive& other)
{
    if (&other == this)
        return;
    Release();
    m_length = other.m_length;
    m_position = other.m_position;
    m_mode = other.m_mode;
    m_ownsBlock = true;
    if (other.m_block && other.m_length > 0) {
        m_block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(other.m_length)));
        if (m_block)
            std::memcpy(m_block, other.m_block, static_cast<size_t>(other.m_length));
        else
            m_length = m_position = 0;
    }
}

void CSNSArchive::Attach(uint8_t* block, uint64_t length)
{
    Release();
    m_block = block;
    m_length = block ? length : 0;
    m_position = 0;
    m_ownsBlock = false;
}

uint8_t* CSNSArchive::Detach()
{
    uint8_t* block = m_block;
    m_block = nullptr;
    m_length = 0;
    m_position = 0;
    return block;
}

void CSNSArchive::WriteBytes(const void* data, size_t count)
{
    if (count == 0)
        return;
    if (m_position + count > m_length) {
        const uint64_t newLength = m_position + count;
        uint8_t* grown;
        if (m_ownsBlock) {
            grown = static_cast<uint8_t*>(std::realloc(m_block, static_cast<size_t>(newLength)));
        } else {
            grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(newLength)));
            if (grown && m_block)
                std::memcpy(grown, m_block, static_cast<size_t>(m_length));
        }
        if (!grown)
            return;
        m_block = grown;
        m_length = newLength;
        m_ownsBlock = true;
    }
    std::memcpy(m_block + m_position, data, count);
    m_position += count;
}

bool CSNSArchive::ReadBytes(void* data, size_t count)
{
    if (!m_block || m_position >= m_length || count > m_length - m_position)
        return false;
    std::memcpy(data, m_block + m_position, count);
    m_position += count;
    return true;
}

bool CSNSArchive::Skip(uint64_t count)
{
    if (count > Remaining())
        return false;
    m_position += count;
    return true;
}

void CSNSArchive::WriteLE(uint64_t value, int size)
{
    uint8_t bytes[8];
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    WriteBytes(bytes, static_cast<size_t>(size));
}

bool CSNSArchive::ReadLE(uint64_t& value, int size)
{
    uint8_t bytes[8];
    if (!ReadBytes(bytes, static_cast<size_t>(size)))
        return false;
    value = 0;
    for (int i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return true;
}

void CSNSArchive::WriteInt64(int64_t v)
{
    const auto u = static_cast<uint64_t>(v);
    WriteLE(u >> 32, 4);
    WriteLE(u & 0xFFFFFFFFu, 4);
}

void CSNSArchive::WriteDouble(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    WriteLE(bits, 8);
}

void CSNSArchive::WriteString(const std::string& utf8)
{
    const std::string ansi = Utf8ToAnsi(utf8);
    WriteInt32(static_cast<int32_t>(ansi.size()));
    WriteBytes(ansi.data(), ansi.size());
}

bool CSNSArchive::ReadString(std::string& utf8)
{
    utf8.clear();
    if (Remaining() <= 4)
        return false;
    int32_t count = 0;
    ReadInt32(count);
    if (count <= 0)
        return true;
    if (static_cast<uint64_t>(count) > Remaining()) {
        m_position -= 4;
        return false;
    }
    std::string ansi(reinterpret_cast<const char*>(m_block + m_position), static_cast<size_t>(count));
    m_position += static_cast<uint64_t>(count);
    utf8 = AnsiToUtf8(ansi);
    return true;
}

bool CSNSArchive::ReadInt32(int32_t& v)
{
    uint64_t u;
    if (!ReadLE(u, 4))
        return false;
    v = static_cast<int32_t>(static_cast<uint32_t>(u));
    return true;
}

bool CSNSArchive::ReadUInt32(uint32_t& v)
{
    uint64_t u;
    if (!ReadLE(u, 4))
        return false;
    v = static_cast<uint32_t>(u);
    return true;
}

bool CSNSArchive::ReadUInt16(uint16_t& v)
{
    uint64_t u;
    if (!ReadLE(u, 2))
        return false;
    v = static_cast<uint16_t>(u);
    return true;
}

bool CSNSArchive::ReadByte(uint8_t& v)
{
    uint64_t u;
    if (!ReadLE(u, 1))
        return false;
    v = static_cast<uint8_t>(u);
    return true;
}

bool CSNSArchive::ReadInt64(int64_t& v)
{
    if (Remaining() < 8)
        return false;
    uint64_t high = 0, low = 0;
    ReadLE(high, 4);
    ReadLE(low, 4);
    v = static_cast<int64_t>((high << 32) | low);
    return true;
}

bool CSNSArchive::ReadDouble(double& v)
{
    uint64_t bits;
    if (!ReadLE(bits, 8))
        return false;
    std::memcpy(&v, &bits, 8);
    return true;
}
