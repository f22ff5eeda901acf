#include "CompensationSequence.h"

#include <chrono>
#include <cmath>

namespace sim {
namespace {

constexpr uint16_t kEnable = 0x1A48, kCount = 0x1A49, kStart = 0x1A4A, kInterval = 0x1A4C, kPoint = 0x1A4D,
                   kCorrection = 0x1A4E, kFirstBlock = 0xFFE0;

}  // namespace

int16_t FactoryCompensationWord(int i) {
  return static_cast<int16_t>(std::lround(300 * std::sin(0.6 * i) - 12 * i));
}

int16_t CompensationWord(RegisterMap& m, int i) {
  const std::vector<uint16_t> words = m.BlockWords(static_cast<uint16_t>(kFirstBlock + i / 100));
  const size_t at = static_cast<size_t>(i % 100);
  return at < words.size() ? static_cast<int16_t>(words[at]) : 0;
}

void InstallCompensationSequence(RegisterMap& m) {
  auto define = [&m](uint16_t addr, int width, uint32_t value, bool isSigned) {
    if (!m.IsDefined(addr)) m.Define(addr, width, value, isSigned);
  };
  for (uint16_t addr : {kEnable, kCount, kInterval, kPoint, uint16_t(0x1A52), uint16_t(0x1A53), uint16_t(0x1A54),
                        uint16_t(0x0031)})
    define(addr, 16, 0, false);
  define(kStart, 32, 0, true);
  define(kCorrection, 16, 0, true);
  define(0x1A51, 16, 1000, false);  // load travel 10.00 mm

  // A drive leaves the factory with a table measured on its axis: 11 points
  // 10.00 mm apart from 0, the errors in hundredths of a micrometre, the
  // reverse run's (for a ball screw) after them.
  if (m.Get16(kCount) == 0 && m.IsBlock(kFirstBlock) && m.Block(kFirstBlock).empty()) {
    std::vector<uint16_t> words;
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < kFactoryPoints; ++i)
        words.push_back(static_cast<uint16_t>(FactoryCompensationWord(i) + (pass == 1 ? 150 : 0)));
    m.SetBlockWords(kFirstBlock, words);
    m.Set16(kCount, kFactoryPoints);
    m.Set32(kStart, 0);
    m.Set16(kInterval, 1000);
  }

  m.OnWrite(kCount, [](RegisterMap&, RegisterAccess& a) -> uint8_t {
    return (a.value & 0xFFFF) > kCompensationTableWords ? kExIllegalValue : 0;
  });
  const auto started = std::chrono::steady_clock::now();
  auto status = [started](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    const int count = map.Get16(kCount);
    if (map.Get16(kEnable) == 0 || count == 0) {
      a.value = 0;
      return 0;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const int point = 1 + static_cast<int>((ms.count() / 500) % count);
    a.value = a.address == kPoint ? static_cast<uint32_t>(point)
                                  : static_cast<uint16_t>(CompensationWord(map, point - 1));
    return 0;
  };
  m.OnRead(kPoint, status);
  m.OnRead(kCorrection, status);
}

}  // namespace sim
