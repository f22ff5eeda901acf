#include "CComPortTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "ProgramFolder.h"

namespace {

std::mutex g_lock;
std::map<int, std::string> g_aliases;
std::string g_sysRoot = "/sys/class/tty";

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int RankOf(const std::string& name, int& index)
{
    static const char* prefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
    for (int rank = 0; rank < 3; ++rank) {
        const std::string prefix = prefixes[rank];
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0
            && std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            index = std::atoi(name.c_str() + prefix.size());
            return rank;
        }
    }
    return -1;
}

bool IsRealUart(const std::filesystem::path& entry)
{
    std::ifstream type(entry / "type");
    int value = 0;
    if (!(type >> value))
        return std::filesystem::exists(entry / "device");
    return value != 0;
}

std::vector<std::string> SystemPorts()
{
    std::string root;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        root = g_sysRoot;
    }
    struct Entry {
        int rank, index;
        std::string name;
    };
    std::vector<Entry> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        int index = 0;
        const int rank = RankOf(name, index);
        if (rank < 0 || (rank == 0 && !IsRealUart(entry.path())))
            continue;
        found.push_back({rank, index, name});
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.index < b.index;
    });
    std::vector<std::string> out;
    for (const auto& e : found)
        out.push_back("/dev/" + e.name);
    return out;
}

} // namespace

void CComPortTable::SetAlias(int number, const std::string& device)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_aliases[number] = device;
}

void CComPortTable::ClearAliases()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_aliases.clear();
}

void CComPortTable::SetSysClassTtyRoot(const std::string& root)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_sysRoot = root;
}

void CComPortTable::LoadAliases()
{
    std::ifstream in(ProgramFolder() + "/config.ini");
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            section = Lower(Trim(line.substr(1, line.find(']') - 1)));
            continue;
        }
        if (section != "serialport")
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Lower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (key.rfind("device", 0) != 0 || key.size() == 6 || value.empty())
            continue;
        const std::string digits = key.substr(6);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        std::lock_guard<std::mutex> guard(g_lock);
        g_aliases.emplace(std::atoi(digits.c_str()), value);  // first match wins
    }
}

std::string CComPortTable::DevicePath(int number)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = g_aliases.find(number);
        if (it != g_aliases.end())
            return it->second;
    }
    if (number < 1)
        return {};
    const auto ports = SystemPorts();
    return static_cast<size_t>(number) <= ports.size() ? ports[static_cast<size_t>(number) - 1] : std::string();
}

std::vector<int> CComPortTable::ListPorts()
{
    std::vector<int> numbers;
    const auto ports = SystemPorts();
    for (size_t i = 0; i < ports.size(); ++i)
        numbers.push_back(static_cast<int>(i + 1));
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (const auto& entry : g_aliases)
            numbers.push_back(entry.first);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::vector<std::string> EnumerateComPorts()
{
    std::vector<std::string> names;
    for (int n : CComPortTable::ListPorts())
        names.push_back("COM" + std::to_string(n));
    return names;
}
