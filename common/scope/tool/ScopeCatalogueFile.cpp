#include "ScopeCatalogueFile.h"

#include <fstream>
#include <sstream>

#include "CCommaSubStr.h"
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
    try {
      row.ChanelAddress = std::stoi(f.GetSubStr(0));
      row.ChanelName = f.GetSubStr(1);
      row.Sign = std::stoi(f.GetSubStr(2));
      row.Precision = std::stoi(f.GetSubStr(3));
      row.Min = std::stod(f.GetSubStr(4));
      row.Max = std::stod(f.GetSubStr(5));
    } catch (const std::exception&) {
      error = path + ":" + std::to_string(number) + ": expected code,name,sign,precision,min,max";
      return false;
    }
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
