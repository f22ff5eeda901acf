#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// A lock-protected growable byte buffer with a read position. Appends grow
// the block by exactly the appended size; reads copy under the lock and
// advance the position. The typed operations serve callers that pack records.
class CDataParser {
 public:
  CDataParser();
  virtual ~CDataParser();
  CDataParser(const CDataParser&) = delete;
  CDataParser& operator=(const CDataParser&) = delete;

  virtual bool AppendInt32(int32_t v) { return AppendBytes(&v, sizeof v); }
  virtual bool AppendWords8(const uint16_t v[8]) { return AppendBytes(v, 16); }
  virtual bool AppendInt64(int64_t v) { return AppendBytes(&v, sizeof v); }
  virtual bool AppendDouble(double v) { return AppendBytes(&v, sizeof v); }
  // 32-bit length, then the text's bytes, no terminator.
  virtual bool AppendText(const std::string& text);
  virtual bool AppendUInt32(uint32_t v) { return AppendBytes(&v, sizeof v); }
  virtual bool AppendBytes(const void* data, size_t length);
  virtual bool AppendInt16(int16_t v) { return AppendBytes(&v, sizeof v); }
  virtual bool AppendUInt16(uint16_t v) { return AppendBytes(&v, sizeof v); }
  virtual bool AppendInt8(int8_t v) { return AppendBytes(&v, sizeof v); }
  virtual bool AppendUInt8(uint8_t v) { return AppendBytes(&v, sizeof v); }
  // Views a block it does not own (cleared ownership flag).
  virtual void Attach(uint8_t* data, size_t size);
  virtual uint8_t* GetData() { return m_data; }
  virtual bool ReadInt32(int32_t& v) { return ReadBytes(&v, sizeof v); }
  virtual bool ReadWords8(uint16_t v[8]) { return ReadBytes(v, 16); }
  virtual bool ReadInt64(int64_t& v) { return ReadBytes(&v, sizeof v); }
  virtual bool ReadDouble(double& v) { return ReadBytes(&v, sizeof v); }
  virtual bool ReadText(std::string& text);
  virtual bool ReadUInt32(uint32_t& v) { return ReadBytes(&v, sizeof v); }
  virtual bool ReadBytes(void* out, size_t length);
  virtual bool ReadInt16(int16_t& v) { return ReadBytes(&v, sizeof v); }
  virtual bool ReadUInt16(uint16_t& v) { return ReadBytes(&v, sizeof v); }
  virtual bool ReadInt8(int8_t& v) { return ReadBytes(&v, sizeof v); }
  virtual bool ReadUInt8(uint8_t& v) { return ReadBytes(&v, sizeof v); }
  virtual void Clear();
  virtual size_t GetSize() const { return m_size; }

  size_t GetReadPosition() const { return m_readPos; }

 private:
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
  size_t m_readPos = 0;
  bool m_owned = true;
  mutable std::recursive_mutex m_lock;
};
