#include "GbkText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>

#include <iconv.h>

namespace tw {
namespace {

// One iconv descriptor per direction and thread; iconv_t is not safe to
// share between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; on a byte that cannot be converted, appends
    // `replacement`, skips `badSkip(p, n)` bytes and goes on.
    template <class Skip>
    std::string Run(std::string_view in, std::string_view replacement, Skip badSkip) {
        std::string out;
        if (in.empty()) return out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            // No converter available: keep ASCII, replace the rest.
            for (unsigned char c : in) {
                if (c < 0x80) out.push_back(static_cast<char>(c));
                else out.append(replacement);
            }
            return out;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        out.reserve(in.size() * 3 / 2 + 8);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buf[1024];
        while (srcLeft > 0) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst - buf);
            if (r != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ (bad sequence) or EINVAL (sequence cut at the end).
            out.append(replacement);
            std::size_t skip = badSkip(reinterpret_cast<const unsigned char*>(src), srcLeft);
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

Converter& FromGbk() {
    thread_local Converter c("UTF-8", "GBK");
    return c;
}
Converter& ToGbk() {
    thread_local Converter c("GBK", "UTF-8");
    return c;
}

// Length of the valid UTF-8 sequence at p, or 0 when it is not valid.
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t n) {
    unsigned char c = p[0];
    std::size_t len;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) len = 3;
    else if (c >= 0xF0 && c <= 0xF4) len = 4;
    else return 0;
    if (n < len) return 0;
    for (std::size_t i = 1; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogates
    if (c == 0xF0 && p[1] < 0x90) return 0;   // overlong
    if (c == 0xF4 && p[1] >= 0x90) return 0;  // beyond U+10FFFF
    return len;
}

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    // A bad byte is skipped alone, so a lead byte followed by an invalid
    // trail byte loses only the lead byte: the trail (often ASCII) survives.
    return FromGbk().Run(gbk, "\xEF\xBF\xBD",
                         [](const unsigned char*, std::size_t) { return std::size_t{1}; });
}

std::string Utf8ToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    // A valid character GBK cannot hold is skipped whole; an invalid byte
    // is skipped alone.
    return ToGbk().Run(utf8, "?", [](const unsigned char* p, std::size_t n) {
        std::size_t len = Utf8SequenceLength(p, n);
        return len == 0 ? std::size_t{1} : len;
    });
}

std::size_t GbkLength(std::string_view utf8) {
    return IsAscii(utf8) ? utf8.size() : Utf8ToGbk(utf8).size();
}

std::size_t GbkCharBoundary(std::string_view gbk, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < gbk.size()) {
        unsigned char c = static_cast<unsigned char>(gbk[i]);
        std::size_t len = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
        if (i + len > maxBytes) break;
        i += len;
    }
    return i;
}

bool ReadFileBytes(const std::string& path, std::string& out) {
  out.clear();
  // Opened without waiting: a FIFO in the file's place would otherwise
  // hold the open until some writer came.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // A folder (or a device, a FIFO) opens, but is no file to read.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISREG(st.st_mode) ? errno : S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    ::close(fd);
    errno = err;
    return false;
  }
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      out.clear();
      errno = err;
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
    const ReplaceResult r = ReplaceFile(path, bytes);
    if (!r) errno = r.error;
    return static_cast<bool>(r);
}

bool ReadGbkTextFile(const std::string& path, std::string& utf8) {
    std::string raw;
    if (!ReadFileBytes(path, raw)) {
        utf8.clear();
        return false;
    }
    utf8 = GbkToUtf8(raw);
    return true;
}

bool WriteGbkTextFile(const std::string& path, std::string_view utf8) {
    return WriteFileBytes(path, Utf8ToGbk(utf8));
}

}  // namespace tw
