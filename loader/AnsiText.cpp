#include "AnsiText.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace {

std::string Convert(const char* to, const char* from, const std::string& in)
{
    if (in.empty())
        return {};
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return in;
    std::string out;
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // An invalid or cut-off sequence: skip one byte and go on.
            ++src;
            --srcLeft;
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv_close(cd);
    return out;
}

} // namespace

std::string Utf8ToAnsi(const std::string& utf8) { return Convert("GBK", "UTF-8", utf8); }
std::string AnsiToUtf8(const std::string& ansi) { return Convert("UTF-8", "GBK", ansi); }
