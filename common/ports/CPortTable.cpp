#include "CPortTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {
std::mutex g_lock;
std::map<int, std::string> g_aliases;
// TW_SYS_CLASS_TTY replaces the default folder; the test suite points it at
// an empty folder, so no test ever opens the machine's own serial ports.
std::string DefaultSysRoot() {
  const char* root = std::getenv("TW_SYS_CLASS_TTY");
  return root && *root ? root : "/sys/class/tty";
}
std::string g_sysRoot = DefaultSysRoot();

bool IsRealUart(const std::filesystem::path& entry) {
  // A ttyS entry without a UART reports type 0.
  std::ifstream type(entry / "type");
  int value = 0;
  if (!(type >> value)) return std::filesystem::exists(entry / "device");
  return value != 0;
}

int RankOf(const std::string& name, int& index) {
  static const char* prefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
  for (int rank = 0; rank < 3; ++rank) {
    std::string prefix = prefixes[rank];
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return std::isdigit((unsigned char)c); })) {
      index = std::atoi(name.c_str() + prefix.size());
      return rank;
    }
  }
  return -1;
}
}  // namespace

void CPortTable::SetAlias(int number, const std::string& device) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_aliases[number] = device;
}

void CPortTable::RemoveAlias(int number) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_aliases.erase(number);
}

void CPortTable::ClearAliases() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_aliases.clear();
}

std::map<int, std::string> CPortTable::Aliases() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_aliases;
}

void CPortTable::SetSysClassTtyRoot(const std::string& root) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_sysRoot = root;
}

std::vector<std::string> CPortTable::SystemPorts() {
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
    std::string name = entry.path().filename().string();
    int index = 0;
    int rank = RankOf(name, index);
    if (rank < 0) continue;
    if (rank == 0 && !IsRealUart(entry.path())) continue;
    found.push_back({rank, index, name});
  }
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.index < b.index;
  });
  std::vector<std::string> out;
  for (const auto& e : found) out.push_back("/dev/" + e.name);
  return out;
}

std::string CPortTable::DevicePath(int number) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_aliases.find(number);
    if (it != g_aliases.end()) return it->second;
  }
  if (number < 1) return {};
  auto ports = SystemPorts();
  if (static_cast<size_t>(number) <= ports.size()) return ports[number - 1];
  return {};
}

std::string CPortTable::DevicePath(const std::string& portName) {
  if (portName.size() < 4) return {};
  std::string prefix = portName.substr(0, 3);
  for (auto& c : prefix) c = static_cast<char>(std::toupper((unsigned char)c));
  if (prefix != "COM") return {};
  const std::string digits = portName.substr(3);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit((unsigned char)c); }))
    return {};
  return DevicePath(std::atoi(digits.c_str()));
}

std::vector<int> CPortTable::ListPorts() {
  std::vector<int> numbers;
  auto ports = SystemPorts();
  for (size_t i = 0; i < ports.size(); ++i) numbers.push_back(static_cast<int>(i + 1));
  for (const auto& [number, device] : Aliases()) numbers.push_back(number);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}
