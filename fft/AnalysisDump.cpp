#include "AnalysisDump.h"

#include "AnalysisState.h"
#include "FftCore.h"

#include <charconv>
#include <cstring>

namespace orvane {

AnalysisDump::AnalysisDump(const char* header)
{
    const char* path = analysisState().dumpPath;
    if (path[0] == '\0')
        return;
    m_file = std::fopen(path, "wb");
    if (m_file)
        text(header);
}

AnalysisDump::~AnalysisDump()
{
    if (m_file)
        std::fclose(m_file);
}

void AnalysisDump::put(const char* s, int length, int width)
{
    if (!m_file)
        return;
    for (int i = length; i < width; ++i)
        std::fputc(' ', m_file);
    std::fwrite(s, 1, static_cast<size_t>(length), m_file);
}

void AnalysisDump::text(const char* s, int width)
{
    put(s, static_cast<int>(std::strlen(s)), width);
}

void AnalysisDump::integer(long long value, int width)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    put(buf, static_cast<int>(r.ptr - buf), width);
}

void AnalysisDump::number(double value, int width)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
    put(buf, r.ec == std::errc() ? static_cast<int>(r.ptr - buf) : 0, width);
}

void AnalysisDump::rounded(double value, int width)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, RoundHalfAwayFromZero(value),
                                 std::chars_format::fixed, 0);
    put(buf, r.ec == std::errc() ? static_cast<int>(r.ptr - buf) : 0, width);
}

void AnalysisDump::end()
{
    if (!m_file)
        return;
    std::fputs("\r\n", m_file);
    std::fclose(m_file);
    m_file = nullptr;
}

} // namespace orvane
