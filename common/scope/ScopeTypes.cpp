#include "ScopeTypes.h"

#include <cmath>

#include "COscChanel.h"

CChannelInfo ChannelInfoFromCatalogue(const COscChanel& row) {
  CChannelInfo c;
  c.code = row.ChanelAddress;
  c.isSigned = row.Sign;
  c.minimum = static_cast<int>(std::trunc(row.Min));
  c.maximum = static_cast<int>(std::trunc(row.Max));
  c.scale = std::pow(10.0, -row.Precision);
  c.precisionClass = (row.Precision >= 0 && row.Precision <= 2) ? row.Precision : 3;
  c.name = row.ChanelName;
  return c;
}

const std::array<uint32_t, 4> kChannelColours = {Rgb(255, 0, 255), Rgb(0, 147, 0), Rgb(255, 0, 0), Rgb(0, 0, 255)};
const std::array<uint32_t, 16> kDiBitColours = {
    Rgb(139, 139, 0), Rgb(0, 128, 255), Rgb(255, 128, 128), Rgb(255, 0, 128), Rgb(0, 64, 240),  Rgb(165, 42, 0),
    Rgb(150, 45, 255), Rgb(255, 128, 0), Rgb(64, 128, 128), Rgb(255, 0, 255), Rgb(128, 255, 255), Rgb(255, 0, 0),
    Rgb(0, 147, 0),    Rgb(255, 255, 0), Rgb(50, 205, 50),  Rgb(0, 255, 128)};
const std::array<uint32_t, 16> kDoBitColours = {
    Rgb(255, 128, 128), Rgb(0, 128, 255), Rgb(255, 0, 128), Rgb(0, 147, 0),   Rgb(255, 0, 0),  Rgb(128, 255, 255),
    Rgb(255, 0, 255),   Rgb(64, 128, 128), Rgb(255, 128, 0), Rgb(150, 45, 255), Rgb(165, 42, 0), Rgb(0, 64, 240),
    Rgb(255, 0, 128),   Rgb(255, 128, 128), Rgb(0, 128, 255), Rgb(0, 255, 128)};
