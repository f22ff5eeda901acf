#include "DataFolder.h"

#include <cstdlib>
#include <mutex>

#include <limits.h>
#include <unistd.h>

namespace tw {
namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::string& Override() {
    static std::string s;
    return s;
}
std::string WithSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s.push_back('/');
    return s;
}

}  // namespace

std::string ProgramFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string path(buf, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string DataFolder() {
    {
        std::lock_guard<std::mutex> g(Lock());
        if (!Override().empty()) return Override();
    }
    if (const char* env = std::getenv("TW_DATA_DIR"); env && *env) return WithSlash(env);
    return ProgramFolder() + "RiriData/";
}

void SetDataFolder(std::string folder) {
    std::lock_guard<std::mutex> g(Lock());
    Override() = WithSlash(NormalizeSeparators(folder));
}

std::string NormalizeSeparators(std::string_view path) {
    std::string s(path);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string DataPath(std::string_view relative) {
    return DataFolder() + NormalizeSeparators(relative);
}

}  // namespace tw
