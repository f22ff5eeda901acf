#pragma once
#include <cstdint>
#include <mutex>
#include <string>

// File wrapper used to read a package whole and to append to the traffic log.
// Every operation holds the object's lock.
class CMemoryFile {
public:
    enum Disposition { kOpenExisting, kOpenAlways, kCreateNew };
    static constexpr int kErrorInvalidParameter = 87;

    CMemoryFile() = default;
    virtual ~CMemoryFile();
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    // Opens the file; when that fails, tries once more creating a new file.
    bool Open(const std::string& path, bool readOnly, Disposition disposition);
    bool Close();
    bool IsOpen() const;
    // Size of the open file, -1 when closed.
    int64_t Size() const;
    // Copies the first count bytes of the file into buffer; never more than the
    // file holds. Returns the number copied.
    int64_t ReadAll(void* buffer, int64_t count);
    // Appends count bytes at the end; on failure the file is cut back to its
    // old size and 0 is returned.
    int64_t Append(const void* data, int64_t count);
    int LastError() const { return m_lastError; }

private:
    mutable std::mutex m_lock;
    int m_fd = -1;
    int m_lastError = 0;
};
