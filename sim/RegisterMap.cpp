#include "RegisterMap.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {

long RegisterMap::FindLocked(uint16_t addr) const {
  auto it = defs_.find(addr);
  if (it != defs_.end()) return addr;
  if (addr > 0) {
    it = defs_.find(static_cast<uint16_t>(addr - 1));
    if (it != defs_.end() && it->second.width == 32) return addr - 1;
  }
  return -1;
}

uint16_t RegisterMap::WordOrderLocked() const {
  const long s = FindLocked(kWordOrderRegister);
  if (s < 0) return 0;
  return WordOf(defs_.at(static_cast<uint16_t>(s)), static_cast<uint16_t>(s), kWordOrderRegister, 0);
}

uint16_t RegisterMap::WordOf(const Def& d, uint16_t start, uint16_t addr, uint16_t order) {
  if (d.width != 32) return static_cast<uint16_t>(d.value);
  const bool first = addr == start;
  const bool high = (order == 0) ? first : !first;
  return static_cast<uint16_t>(high ? (d.value >> 16) : (d.value & 0xFFFF));
}

void RegisterMap::SetWordOf(Def& d, uint16_t start, uint16_t addr, uint16_t word, uint16_t order) {
  if (d.width != 32) {
    d.value = word;
    return;
  }
  const bool first = addr == start;
  const bool high = (order == 0) ? first : !first;
  d.value = high ? ((d.value & 0x0000FFFFu) | (uint32_t(word) << 16)) : ((d.value & 0xFFFF0000u) | word);
}

void RegisterMap::DefineLocked(uint16_t addr, int width, uint32_t value, bool isSigned) {
  width = (width == 32) ? 32 : 16;
  // Drop whatever overlaps the new value.
  for (int a = 0; a < width / 16; ++a) {
    const long s = FindLocked(static_cast<uint16_t>(addr + a));
    if (s >= 0) defs_.erase(static_cast<uint16_t>(s));
  }
  if (width == 32 && addr == 0xFFFF) width = 16;
  Def d;
  d.width = width;
  d.isSigned = isSigned;
  d.value = (width == 16) ? (value & 0xFFFF) : value;
  defs_[addr] = d;
}

void RegisterMap::Define(uint16_t addr, int width, uint32_t value, bool isSigned) {
  std::lock_guard lock(mutex_);
  DefineLocked(addr, width, value, isSigned);
}

void RegisterMap::Undefine(uint16_t addr) {
  std::lock_guard lock(mutex_);
  const long s = FindLocked(addr);
  if (s >= 0) defs_.erase(static_cast<uint16_t>(s));
}

bool RegisterMap::IsDefined(uint16_t addr) const {
  std::lock_guard lock(mutex_);
  return FindLocked(addr) >= 0;
}

int RegisterMap::WidthAt(uint16_t addr) const {
  std::lock_guard lock(mutex_);
  auto it = defs_.find(addr);
  return it == defs_.end() ? 0 : it->second.width;
}

bool RegisterMap::IsSignedAt(uint16_t addr) const {
  std::lock_guard lock(mutex_);
  auto it = defs_.find(addr);
  return it != defs_.end() && it->second.isSigned;
}

void RegisterMap::Clear() {
  std::lock_guard lock(mutex_);
  defs_.clear();
  blocks_.clear();
}

void RegisterMap::Set16(uint16_t addr, uint16_t value) {
  std::lock_guard lock(mutex_);
  const long s = FindLocked(addr);
  if (s < 0) {
    DefineLocked(addr, 16, value, false);
    return;
  }
  const uint16_t order = WordOrderLocked();
  SetWordOf(defs_[static_cast<uint16_t>(s)], static_cast<uint16_t>(s), addr, value, order);
}

uint16_t RegisterMap::Get16(uint16_t addr) const {
  std::lock_guard lock(mutex_);
  const long s = FindLocked(addr);
  if (s < 0) return 0;
  return WordOf(defs_.at(static_cast<uint16_t>(s)), static_cast<uint16_t>(s), addr, WordOrderLocked());
}

void RegisterMap::Set32(uint16_t addr, uint32_t value) {
  std::lock_guard lock(mutex_);
  auto it = defs_.find(addr);
  if (it != defs_.end() && it->second.width == 32) {
    it->second.value = value;
    return;
  }
  if (FindLocked(addr) < 0 && (addr == 0xFFFF || FindLocked(static_cast<uint16_t>(addr + 1)) < 0)) {
    DefineLocked(addr, 32, value, false);
    return;
  }
  // Two 16-bit registers: split by the word order.
  const uint16_t order = WordOrderLocked();
  const uint16_t hi = static_cast<uint16_t>(value >> 16), lo = static_cast<uint16_t>(value & 0xFFFF);
  const uint16_t w0 = order == 0 ? hi : lo, w1 = order == 0 ? lo : hi;
  for (int i = 0; i < 2; ++i) {
    const uint16_t a = static_cast<uint16_t>(addr + i);
    const long s = FindLocked(a);
    if (s < 0) DefineLocked(a, 16, i == 0 ? w0 : w1, false);
    else SetWordOf(defs_[static_cast<uint16_t>(s)], static_cast<uint16_t>(s), a, i == 0 ? w0 : w1, order);
  }
}

uint32_t RegisterMap::Get32(uint16_t addr) const {
  std::lock_guard lock(mutex_);
  auto it = defs_.find(addr);
  if (it != defs_.end() && it->second.width == 32) return it->second.value;
  const uint16_t order = WordOrderLocked();
  uint16_t w[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const uint16_t a = static_cast<uint16_t>(addr + i);
    const long s = FindLocked(a);
    if (s >= 0) w[i] = WordOf(defs_.at(static_cast<uint16_t>(s)), static_cast<uint16_t>(s), a, order);
  }
  return order == 0 ? (uint32_t(w[0]) << 16) | w[1] : (uint32_t(w[1]) << 16) | w[0];
}

uint16_t RegisterMap::WordOrder() const {
  std::lock_guard lock(mutex_);
  return WordOrderLocked();
}

int RegisterMap::OnRead(uint16_t first, uint16_t last, RegisterHook hook) {
  std::lock_guard lock(mutex_);
  const int id = nextHookId_++;
  readHooks_.push_back({id, first, last, std::move(hook)});
  return id;
}

int RegisterMap::OnWrite(uint16_t first, uint16_t last, RegisterHook hook) {
  std::lock_guard lock(mutex_);
  const int id = nextHookId_++;
  writeHooks_.push_back({id, first, last, std::move(hook)});
  return id;
}

int RegisterMap::OnBlockWrite(uint16_t start, BlockHook hook) {
  std::lock_guard lock(mutex_);
  const int id = nextHookId_++;
  blockHooks_.push_back({id, {start, std::move(hook)}});
  return id;
}

void RegisterMap::RemoveHook(int id) {
  std::lock_guard lock(mutex_);
  auto byId = [id](const auto& h) { return h.id == id; };
  std::erase_if(readHooks_, byId);
  std::erase_if(writeHooks_, byId);
  std::erase_if(blockHooks_, [id](const auto& h) { return h.first == id; });
}

std::vector<RegisterHook> RegisterMap::HooksLocked(const std::vector<Hook>& list, uint16_t start, int width) const {
  std::vector<RegisterHook> out;
  const uint16_t end = static_cast<uint16_t>(start + (width == 32 ? 1 : 0));
  for (const auto& h : list)
    if (h.first <= end && start <= h.last) out.push_back(h.fn);
  return out;
}

void RegisterMap::DefineBlock(uint16_t start, size_t maxBytes, std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  if (bytes.size() > maxBytes) bytes.resize(maxBytes);
  blocks_[start] = BlockData{maxBytes, std::move(bytes)};
}

void RegisterMap::RemoveBlock(uint16_t start) {
  std::lock_guard lock(mutex_);
  blocks_.erase(start);
}

bool RegisterMap::IsBlock(uint16_t start) const {
  std::lock_guard lock(mutex_);
  return blocks_.count(start) != 0;
}

void RegisterMap::SetBlock(uint16_t start, std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  auto it = blocks_.find(start);
  if (it == blocks_.end()) it = blocks_.emplace(start, BlockData{255, {}}).first;
  if (bytes.size() > it->second.maxBytes) bytes.resize(it->second.maxBytes);
  it->second.bytes = std::move(bytes);
}

std::vector<uint8_t> RegisterMap::Block(uint16_t start) const {
  std::lock_guard lock(mutex_);
  auto it = blocks_.find(start);
  return it == blocks_.end() ? std::vector<uint8_t>{} : it->second.bytes;
}

void RegisterMap::SetBlockWords(uint16_t start, const std::vector<uint16_t>& words) {
  std::vector<uint8_t> bytes;
  bytes.reserve(words.size() * 2);
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  SetBlock(start, std::move(bytes));
}

std::vector<uint16_t> RegisterMap::BlockWords(uint16_t start) const {
  const auto bytes = Block(start);
  std::vector<uint16_t> words;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) words.push_back(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return words;
}

uint8_t RegisterMap::ReadWords(uint16_t start, uint16_t count, std::vector<uint16_t>& out, uint8_t function) {
  out.clear();
  if (count == 0) return kExIllegalValue;
  if (uint32_t(start) + count > 0x10000u) return kExIllegalAddress;
  struct Item {
    uint16_t start;
    Def def;
    std::vector<RegisterHook> hooks;
  };
  std::vector<Item> items;
  uint16_t order;
  {
    std::lock_guard lock(mutex_);
    order = WordOrderLocked();
    for (uint32_t a = start; a < uint32_t(start) + count; ++a) {
      const long s = FindLocked(static_cast<uint16_t>(a));
      if (s < 0) return kExIllegalAddress;
      if (items.empty() || items.back().start != s)
        items.push_back({static_cast<uint16_t>(s), defs_.at(static_cast<uint16_t>(s)),
                         HooksLocked(readHooks_, static_cast<uint16_t>(s), defs_.at(static_cast<uint16_t>(s)).width)});
    }
  }
  for (auto& it : items) {
    RegisterAccess acc{it.start, it.def.width, it.def.isSigned, function, it.def.value, it.def.value};
    for (auto& h : it.hooks)
      if (const uint8_t ex = h(*this, acc)) return ex;
    it.def.value = it.def.width == 16 ? (acc.value & 0xFFFF) : acc.value;
  }
  size_t k = 0;
  for (uint32_t a = start; a < uint32_t(start) + count; ++a) {
    while (!(items[k].start == a || (items[k].def.width == 32 && items[k].start + 1u == a))) ++k;
    out.push_back(WordOf(items[k].def, items[k].start, static_cast<uint16_t>(a), order));
  }
  return 0;
}

uint8_t RegisterMap::WriteWords(uint16_t start, const std::vector<uint16_t>& words, uint8_t function) {
  if (words.empty()) return kExIllegalValue;
  if (uint32_t(start) + words.size() > 0x10000u) return kExIllegalAddress;
  struct Item {
    uint16_t start;
    Def before, after;
    std::vector<RegisterHook> hooks;
  };
  std::vector<Item> items;
  uint16_t order;
  {
    std::lock_guard lock(mutex_);
    order = WordOrderLocked();
    for (size_t i = 0; i < words.size(); ++i) {
      const uint16_t a = static_cast<uint16_t>(start + i);
      const long s = FindLocked(a);
      if (s < 0) return kExIllegalAddress;
      if (items.empty() || items.back().start != s) {
        const Def& d = defs_.at(static_cast<uint16_t>(s));
        items.push_back({static_cast<uint16_t>(s), d, d, HooksLocked(writeHooks_, static_cast<uint16_t>(s), d.width)});
      }
      SetWordOf(items.back().after, items.back().start, a, words[i], order);
    }
  }
  // Every hook sees its value before anything is stored, so a refusal stores nothing.
  for (auto& it : items) {
    RegisterAccess acc{it.start, it.after.width, it.after.isSigned, function, it.after.value, it.before.value};
    for (auto& h : it.hooks)
      if (const uint8_t ex = h(*this, acc)) return ex;
    it.after.value = it.after.width == 16 ? (acc.value & 0xFFFF) : acc.value;
  }
  std::lock_guard lock(mutex_);
  for (auto& it : items) {
    auto d = defs_.find(it.start);
    if (d != defs_.end() && d->second.width == it.after.width) d->second.value = it.after.value;
  }
  return 0;
}

uint8_t RegisterMap::ReadBlockBytes(uint16_t start, uint16_t count, std::vector<uint8_t>& out) {
  std::lock_guard lock(mutex_);
  out.clear();
  auto it = blocks_.find(start);
  if (it == blocks_.end()) return kExIllegalAddress;
  if (count == 0 || size_t(count) * 2 > std::max<size_t>(it->second.maxBytes, 2)) return kExIllegalValue;
  out = it->second.bytes;
  out.resize(size_t(count) * 2, 0);
  return 0;
}

uint8_t RegisterMap::WriteBlockBytes(uint16_t start, std::vector<uint8_t> bytes) {
  std::vector<BlockHook> hooks;
  {
    std::lock_guard lock(mutex_);
    auto it = blocks_.find(start);
    if (it == blocks_.end()) return kExIllegalAddress;
    if (bytes.empty() || bytes.size() > it->second.maxBytes) return kExIllegalValue;
    for (auto& h : blockHooks_)
      if (h.second.first == start) hooks.push_back(h.second.second);
  }
  for (auto& h : hooks)
    if (const uint8_t ex = h(*this, start, bytes)) return ex;
  std::lock_guard lock(mutex_);
  auto it = blocks_.find(start);
  if (it == blocks_.end()) return kExIllegalAddress;
  if (bytes.size() > it->second.maxBytes) bytes.resize(it->second.maxBytes);
  it->second.bytes = std::move(bytes);
  return 0;
}

namespace {

bool ParseNumber(const std::string& s, long long& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(s.c_str(), &end, 0);  // decimal, or hex with 0x; C locale digits only
  return errno == 0 && end && *end == '\0';
}

}  // namespace

bool RegisterMap::LoadText(const std::string& text, std::string* error) {
  struct Line {
    uint16_t addr;
    int width;
    uint32_t value;
    bool isSigned;
  };
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.empty()) continue;
    if (f.size() < 3 || f.size() > 4) return fail("expected \"ADDR WIDTH VALUE [s]\"");
    long long addr, width, value;
    if (!ParseNumber(f[0], addr) || addr < 0 || addr > 0xFFFF) return fail("bad address \"" + f[0] + "\"");
    if (!ParseNumber(f[1], width) || (width != 16 && width != 32)) return fail("width must be 16 or 32");
    if (width == 32 && addr == 0xFFFF) return fail("32-bit value at the last address");
    const bool isSigned = f.size() == 4;
    if (isSigned && f[3] != "s" && f[3] != "S") return fail("fourth field must be \"s\"");
    if (!ParseNumber(f[2], value)) return fail("bad value \"" + f[2] + "\"");
    const long long lo = isSigned ? -(1LL << (width - 1)) : 0;
    const long long hi = isSigned ? (1LL << (width - 1)) - 1 : (1LL << width) - 1;
    // Unsigned spellings of a signed value (0xFFFF for -1) are accepted too.
    if (value < lo || value > ((1LL << width) - 1) || (!isSigned && value > hi)) return fail("value out of range");
    const uint32_t raw = static_cast<uint32_t>(value) & (width == 16 ? 0xFFFFu : 0xFFFFFFFFu);
    lines.push_back({static_cast<uint16_t>(addr), static_cast<int>(width), raw, isSigned});
  }
  std::lock_guard lock(mutex_);
  for (const auto& l : lines) DefineLocked(l.addr, l.width, l.value, l.isSigned);
  return true;
}

bool RegisterMap::LoadFile(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::ostringstream ss;
  ss << f.rdbuf();
  return LoadText(ss.str(), error);
}

}  // namespace sim
