#include "ProgramFolder.h"

#include <mutex>
#include <unistd.h>

namespace {
std::mutex g_lock;
std::string g_override;
bool g_hasOverride = false;
} // namespace

std::string ProgramFolder()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_hasOverride)
            return g_override;
    }
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(n));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void SetProgramFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_override = folder;
    g_hasOverride = true;
}
