#include "TelegramDefinitions.h"

#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int DecimalOf(const char* text) {
  // Leading digits (after white space and a sign); anything else gives 0.
  return static_cast<int>(std::strtol(text ? text : "", nullptr, 10));
}

bool IsSend(const char* type) {
  const char* s = "SEND";
  for (; *type && *s; ++type, ++s)
    if (std::toupper(static_cast<unsigned char>(*type)) != *s) return false;
  return !*type && !*s;
}

void ReadBits(const pugi::xml_node& funcode, CControlWord& word) {
  size_t i = 0;
  for (pugi::xml_node b = funcode.child("BitElement"); b; b = b.next_sibling("BitElement"), ++i) {
    if (i >= word.bits.size()) word.bits.push_back(std::make_unique<CBitElement>());
    word.bits[i]->Value = DecimalOf(b.attribute("Value").value());
    word.bits[i]->Desc = b.attribute("Desc").value();
  }
}

void ReadWords(const pugi::xml_node& datagram, std::vector<std::unique_ptr<CControlWord>>& list) {
  size_t i = 0;
  for (pugi::xml_node f = datagram.child("Funcode"); f; f = f.next_sibling("Funcode"), ++i) {
    if (i >= list.size()) list.push_back(std::make_unique<CControlWord>());
    CControlWord& w = *list[i];
    std::string code = f.attribute("NumAddress").value();
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    w.NumAddress = code;
    w.Desc = f.attribute("Desc").value();
    ReadBits(f, w);
  }
}

}  // namespace

std::string GetTelegramPath(const std::string& programFolder) {
  if (programFolder.empty()) return "Telegram.dat";
  return programFolder.back() == '/' ? programFolder + "Telegram.dat" : programFolder + "/Telegram.dat";
}

void LoadTelegrams(const std::string& path, TelegramSet* set) {
  if (!set) return;
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return;
  const pugi::xml_node version = doc.child("Version");
  if (!version || DecimalOf(version.attribute("Num").value()) <= 0) return;
  for (pugi::xml_node d = version.child("Datagram"); d; d = d.next_sibling("Datagram")) {
    const std::string name = d.attribute("Name").value();
    CDatagram* telegram = nullptr;
    for (auto& t : *set)
      if (t->name == name) telegram = t.get();
    if (!telegram) {
      set->push_back(std::make_unique<CDatagram>());
      telegram = set->back().get();
      telegram->name = name;
    }
    ReadWords(d, IsSend(d.attribute("Type").value()) ? telegram->send : telegram->receive);
  }
}

void FreeTelegrams(TelegramSet& set) { set.clear(); }

uint32_t TelegramWordValue(double value) {
  if (!std::isfinite(value)) return 0;
  const double t = std::trunc(value);
  if (t >= 9.2e18 || t <= -9.2e18) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(t)));
}

std::string TelegramCellText(const CControlWord& word, int row, int column) {
  char buf[64];
  const uint32_t value = word.value.load();
  if (row == 0) {
    if (column == 0) return word.NumAddress;
    if (column == 1) return word.Desc;
    std::snprintf(buf, sizeof buf, "%XH", value);
    return buf;
  }
  if (row < 0) return std::string();
  const CBitElement* bit = word.Bit(static_cast<size_t>(row - 1));
  if (column == 0) {
    std::snprintf(buf, sizeof buf, "bit%d", bit ? bit->Value : 0);
    return buf;
  }
  if (column == 1) return bit ? bit->Desc : std::string();
  // Bits beyond the word's 32 have no state.
  if (row - 1 > 31) return std::string();
  return std::to_string((value >> (row - 1)) & 1u);
}
