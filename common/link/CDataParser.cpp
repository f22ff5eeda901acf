#include "CDataParser.h"

#include <cstdlib>
#include <cstring>
#include <new>

CDataParser::CDataParser() = default;

CDataParser::~CDataParser() { Clear(); }

bool CDataParser::AppendText(const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  uint32_t length = static_cast<uint32_t>(text.size());
  if (!AppendBytes(&length, sizeof length)) return false;
  return text.empty() || AppendBytes(text.data(), text.size());
}

bool CDataParser::AppendBytes(const void* data, size_t length) {
  if (length == 0) return false;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_owned) {
    // A viewed block is copied into a block of our own before it grows.
    auto* own = static_cast<uint8_t*>(std::malloc(m_size + length));
    if (!own) return false;
    if (m_size) std::memcpy(own, m_data, m_size);
    m_data = own;
    m_owned = true;
  } else {
    auto* grown = static_cast<uint8_t*>(std::realloc(m_data, m_size + length));
    if (!grown) return false;
    m_data = grown;
  }
  std::memcpy(m_data + m_size, data, length);
  m_size += length;
  return true;
}

void CDataParser::Attach(uint8_t* data, size_t size) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  Clear();
  m_data = data;
  m_size = size;
  m_readPos = 0;
  m_owned = false;
}

bool CDataParser::ReadText(std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  uint32_t length = 0;
  size_t start = m_readPos;
  if (!ReadBytes(&length, sizeof length)) return false;
  if (length == 0) {
    text.clear();
    return true;
  }
  if (m_size - m_readPos < length) {
    m_readPos = start;
    return false;
  }
  text.assign(reinterpret_cast<const char*>(m_data + m_readPos), length);
  m_readPos += length;
  return true;
}

bool CDataParser::ReadBytes(void* out, size_t length) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_data || m_readPos >= m_size || m_size - m_readPos < length) return false;
  std::memcpy(out, m_data + m_readPos, length);
  m_readPos += length;
  return true;
}

void CDataParser::Clear() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_owned) std::free(m_data);
  m_data = nullptr;
  m_size = 0;
  m_readPos = 0;
  m_owned = true;
}
