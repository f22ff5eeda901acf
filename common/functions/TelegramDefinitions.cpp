#include "TelegramDefinitions.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "CNumberText.h"

namespace {

// The whole text one decimal integer within 32 bits; empty text (a missing
// attribute) is 0.
bool DecimalOf(const char* text, int32_t* value) {
  const std::string t = text ? text : "";
  int64_t v = 0;
  if (!t.empty() && !numtext::ParseDecimalInteger(t, INT32_MIN, INT32_MAX, &v)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// The file as read, and the telling of the first thing in it that cannot be
// used.
struct TelegramFile {
  std::string path;
  std::string bytes;
  bool byteOffsets = false;  // node offsets are offsets into bytes (UTF-8)

  std::string Where(const pugi::xml_node& node) const {
    const ptrdiff_t offset = node.offset_debug();
    if (!byteOffsets || offset < 0 || static_cast<size_t>(offset) > bytes.size()) return path + "：";
    const auto line = 1 + std::count(bytes.begin(), bytes.begin() + offset, '\n');
    return path + "：第" + std::to_string(line) + "行";
  }

  std::string NotANumber(const pugi::xml_node& node, const char* attribute) const {
    return Where(node) + node.name() + "的" + attribute + "（\"" + node.attribute(attribute).value() +
           "\"）不是整数，报文定义未载入";
  }

  // Every bit number of the document read whole: the first that is not
  // one, told, or empty.
  std::string FirstBadBitNumber(const pugi::xml_node& version) const {
    int32_t v = 0;
    for (pugi::xml_node d = version.child("Datagram"); d; d = d.next_sibling("Datagram"))
      for (pugi::xml_node f = d.child("Funcode"); f; f = f.next_sibling("Funcode"))
        for (pugi::xml_node b = f.child("BitElement"); b; b = b.next_sibling("BitElement"))
          if (!DecimalOf(b.attribute("Value").value(), &v)) return NotANumber(b, "Value");
    return std::string();
  }
};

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
    DecimalOf(b.attribute("Value").value(), &word.bits[i]->Value);  // read whole before the load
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

bool LoadTelegrams(const std::string& path, TelegramSet* set, std::string* why) {
  std::string scratch;
  std::string& problem = why ? *why : scratch;
  problem.clear();
  if (!set) return true;
  TelegramFile file;
  file.path = path;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;  // no file: nothing to offer, nothing wrong
    file.bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(file.bytes.data(), file.bytes.size(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed) {
    problem = path + "：不是可读的XML文件（" + parsed.description() + "），报文定义未载入";
    return false;
  }
  file.byteOffsets = parsed.encoding == pugi::encoding_utf8;
  const pugi::xml_node version = doc.child("Version");
  if (!version) return true;
  int32_t num = 0;
  if (!DecimalOf(version.attribute("Num").value(), &num)) {
    problem = file.NotANumber(version, "Num");
    return false;
  }
  if (num <= 0) return true;  // definitions switched off
  problem = file.FirstBadBitNumber(version);
  if (!problem.empty()) return false;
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
  return true;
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
