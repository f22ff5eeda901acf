#include "EcatScopeShared.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "CNumberText.h"
#include "DebugOutput.h"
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

bool LoadBitTable(const std::string& path, std::vector<BitSetCh>& table,
                  const std::function<void(const std::string&)>& warn) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  std::getline(in, line);  // header
  table.clear();
  std::string refused;
  for (int number = 2; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (textutil::Trim(line).empty()) continue;
    // An identifier and the 16 bits: anything else is left out and named.
    std::istringstream fields(line);
    std::string idText, bits, more;
    fields >> idText >> bits >> more;
    int64_t id = 0;
    const bool good = more.empty() && numtext::ParseDecimalInteger(idText, INT32_MIN, INT32_MAX, &id) &&
                      bits.size() == 16 && bits.find_first_not_of("01") == std::string::npos;
    if (!good) {
      refused += "\n  line " + std::to_string(number) + ": \"" + line.substr(0, 60) + "\"";
      continue;
    }
    BitSetCh e;
    e.id = static_cast<int>(id);
    // The last character is bit 0.
    for (size_t i = 0; i < 16; ++i)
      if (bits[15 - i] == '1') e.bits = static_cast<uint16_t>(e.bits | (1u << i));
    table.push_back(e);
  }
  if (!refused.empty()) {
    const std::string text = path + ": lines left out:" + refused;
    if (warn) warn(text);
    else OutputDebugTrace(text + "\n");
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
  return tw::WriteFileBytes(path, text);
}

}  // namespace ecatscope
