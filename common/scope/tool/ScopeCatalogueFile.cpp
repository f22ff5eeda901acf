#include "ScopeCatalogueFile.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "CCommaSubStr.h"
#include "CNumberText.h"
#include "COscChanel.h"

bool LoadScopeCatalogueFile(const std::string& path, std::vector<CChannelInfo>& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<CChannelInfo> list;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    CCommaSubStr f(line);
    COscChanel row;
    // Each number is read whole: a field that is not one number of its kind
    // ("12abc", "nan", an empty field) is the row's fault, never 0 or the
    // number it starts with.
    int64_t address = 0, sign = 0, precision = 0;
    if (!numtext::ParseDecimalInteger(f.GetSubStr(0), INT32_MIN, INT32_MAX, &address) ||
        !numtext::ParseDecimalInteger(f.GetSubStr(2), INT32_MIN, INT32_MAX, &sign) ||
        !numtext::ParseDecimalInteger(f.GetSubStr(3), INT32_MIN, INT32_MAX, &precision) ||
        !numtext::ParseDecimal(f.GetSubStr(4), &row.Min) || !numtext::ParseDecimal(f.GetSubStr(5), &row.Max)) {
      error = path + ":" + std::to_string(number) + ": expected code,name,sign,precision,min,max";
      return false;
    }
    row.ChanelAddress = static_cast<int>(address);
    row.ChanelName = f.GetSubStr(1);
    row.Sign = static_cast<int>(sign);
    row.Precision = static_cast<int>(precision);
    list.push_back(ChannelInfoFromCatalogue(row));
  }
  out = std::move(list);
  return true;
}

CChannelInfo CatalogueChannel(const std::vector<CChannelInfo>& catalogue, int code) {
  for (const CChannelInfo& c : catalogue)
    if (c.code == code) return c;
  CChannelInfo c;
  c.code = code;
  c.isSigned = 1;
  c.minimum = INT32_MIN;
  c.maximum = INT32_MAX;
  c.scale = 1.0;
  c.name = code ? "CH" + std::to_string(code) : "";
  return c;
}
