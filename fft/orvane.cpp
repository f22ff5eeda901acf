// Settings and probes of the analysis library.

#include "orvane.h"

#include "AnalysisState.h"

#include <cstring>

int norvane = 0;

int fnorvane()
{
    return 42;
}

namespace orvane {

void setSampleWindow(int selector)
{
    analysisState().window = selector;
}

void saveAnalyzedData(const char* path)
{
    char* dumpPath = analysisState().dumpPath;
    std::memset(dumpPath, 0, kDumpPathSize);
    // A path that does not fit is refused rather than cut short, so a
    // dump never lands in a file nobody named.
    if (!path)
        return;
    const size_t length = strnlen(path, kDumpPathSize);
    if (length >= kDumpPathSize)
        return;
    std::memcpy(dumpPath, path, length);
}

} // namespace orvane
