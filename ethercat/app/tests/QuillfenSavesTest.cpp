// The files only the EtherCAT program saves, cut short part-way by a file
// size limit (CheckCutShortSave); the saves it shares with the main program
// are in that program's table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CutShortSaves.h"
#include "EcatScopeShared.h"
#include "MachineRecipe.h"

namespace {

TEST(QuillfenSaves, ASaveCutShortKeepsTheFormerFile) {
  std::string recipe;
  for (int station = 1; station <= 4; ++station) {
    recipe += "[" + std::to_string(station) + "-ECAT_210.5]\n";
    for (int i = 0; i < 200; ++i) recipe += "P" + std::to_string(1000 + i) + "=" + std::to_string(i * station) + "\n";
  }
  std::vector<ecatscope::BitSetCh> bits;
  for (int id = 1; id <= 64; ++id) bits.push_back({id, static_cast<uint16_t>(id * 977)});
  const SaveCase cases[] = {
      {"machine recipe", "machine.ras", "[1-ECAT_210.5]\nP1000=1\n",
       [recipe](const std::string& p) { return ecat::WriteRecipeFile(p, recipe); }},
      {"bit channel table", "channelBit.dat", "ID\tbitset\r\n1\t0000000000000001\r\n",
       [bits](const std::string& p) { return ecatscope::SaveBitTable(p, bits); }},
  };
  for (const SaveCase& c : cases) CheckCutShortSave(c);
}

}  // namespace
