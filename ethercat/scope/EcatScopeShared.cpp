#include "EcatScopeShared.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/ini/GbkText.h"

namespace ecatscope {

SharedScopeState& Shared() {
  static SharedScopeState state;
  return state;
}

uint16_t SharedScopeState::GetChannelBits(int id) const {
  for (const BitSetCh& e : bitTable)
    if (e.id == id) return e.bits;
  return 0;
}

void SharedScopeState::SetChannelBits(uint16_t bits, int id) {
  for (BitSetCh& e : bitTable)
    if (e.id == id) {
      e.bits = bits;
      return;
    }
  bitTable.push_back({id, bits});
}

bool SharedScopeState::TriggerUnset() const {
  for (int32_t v : trigger)
    if (v != 0) return false;
  return true;
}

bool LoadBitTable(const std::string& path, std::vector<BitSetCh>& table) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  std::getline(in, line);  // header
  table.clear();
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    BitSetCh e;
    std::string bits;
    if (!(fields >> e.id >> bits)) continue;
    if (bits.size() > 16) bits.resize(16);
    // The last character is bit 0.
    for (size_t i = 0; i < bits.size(); ++i)
      if (bits[bits.size() - 1 - i] == '1') e.bits = static_cast<uint16_t>(e.bits | (1u << i));
    table.push_back(e);
  }
  return true;
}

bool SaveBitTable(const std::string& path, const std::vector<BitSetCh>& table) {
  std::string text = "ID\tbitset\r\n";
  for (const BitSetCh& e : table) {
    char bits[17];
    for (int i = 0; i < 16; ++i) bits[i] = (e.bits >> (15 - i)) & 1 ? '1' : '0';
    bits[16] = 0;
    text += std::to_string(e.id) + "\t" + bits + "\r\n";
  }
  // A complete file or none: written beside, then put in place.
  const std::string temp = path + ".tmp";
  if (!tw::WriteFileBytes(temp, text)) return false;
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace ecatscope
