#include "CPortTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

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

std::string SysRoot() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_sysRoot;
}

std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) return {};
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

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

std::string CPortTable::AdapterName(const std::string& device) {
  const std::string name = std::filesystem::path(device).filename().string();
  if (name.empty()) return {};
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::canonical(std::filesystem::path(SysRoot()) / name / "device", ec);
  if (ec) return {};
  // A USB serial device hangs below its interface, which hangs below the
  // USB device: the interface's text first where it has one, else the
  // device's product text.
  std::string interfaceText;
  for (int up = 0; up < 4 && !dir.empty() && dir != dir.root_path(); ++up, dir = dir.parent_path()) {
    if (interfaceText.empty()) interfaceText = FirstLine(dir / "interface");
    if (!interfaceText.empty()) return interfaceText;
    const std::string product = FirstLine(dir / "product");
    if (!product.empty()) return product;
  }
  return {};
}

std::string CPortTable::PortLabel(int number) {
  std::string label = "COM" + std::to_string(number);
  const std::string device = DevicePath(number);
  if (device.empty()) return label;
  std::string shown = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
  const std::string adapter = AdapterName(device);
  if (!adapter.empty()) shown += ", " + adapter;
  return label + " (" + shown + ")";
}

int CPortTable::NumberOfLabel(const std::string& label) {
  if (label.size() < 4) return 0;
  std::string prefix = label.substr(0, 3);
  for (auto& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (prefix != "COM" || !std::isdigit(static_cast<unsigned char>(label[3]))) return 0;
  return std::atoi(label.c_str() + 3);
}

std::string CPortTable::AccessProblem(const std::string& device) {
  if (device.empty() || ::access(device.c_str(), R_OK | W_OK) == 0 || errno != EACCES) return {};
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0) return {};
  std::string group;
  if (const struct group* g = ::getgrgid(st.st_gid)) group = g->gr_name;
  else group = std::to_string(st.st_gid);
  return "当前用户无权打开串口 " + device + "：只有 " + group + " 组的成员可以打开它（把用户加入 " + group +
         " 组后重新登录）。";
}
