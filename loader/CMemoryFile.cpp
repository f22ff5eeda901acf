#include "CMemoryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CMemoryFile::~CMemoryFile()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CMemoryFile::Open(const std::string& path, bool readOnly, Disposition disposition)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd >= 0)
        return true;
    const int access = readOnly ? O_RDONLY : O_RDWR;
    auto flagsFor = [](Disposition d) {
        switch (d) {
        case kOpenAlways: return O_CREAT;
        case kCreateNew: return O_CREAT | O_EXCL;
        default: return 0;
        }
    };
    m_fd = ::open(path.c_str(), access | flagsFor(disposition) | O_CLOEXEC, 0644);
    if (m_fd < 0)
        m_fd = ::open(path.c_str(), access | flagsFor(kCreateNew) | O_CLOEXEC, 0644);
    if (m_fd < 0)
        m_lastError = errno;
    return m_fd >= 0;
}

bool CMemoryFile::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd < 0)
        return false;
    ::close(m_fd);
    m_fd = -1;
    return true;
}

bool CMemoryFile::IsOpen() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fd >= 0;
}

int64_t CMemoryFile::Size() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

int64_t CMemoryFile::ReadAll(void* buffer, int64_t count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!buffer || count <= 0) {
        m_lastError = kErrorInvalidParameter;
        return 0;
    }
    if (m_fd < 0)
        return 0;
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(m_fd, out + done, static_cast<size_t>(count - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t CMemoryFile::Append(const void* data, int64_t count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!data || count <= 0) {
        m_lastError = kErrorInvalidParameter;
        return 0;
    }
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    const off_t oldSize = st.st_size;
    int64_t done = 0;
    const auto* in = static_cast<const char*>(data);
    while (done < count) {
        ssize_t n = ::pwrite(m_fd, in + done, static_cast<size_t>(count - done), oldSize + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_lastError = errno;
            if (::ftruncate(m_fd, oldSize) != 0) {
                // Nothing more can be done; the caller ignores the failure.
            }
            return 0;
        }
        done += n;
    }
    return count;
}
