// Fuzz target: the scope's bit table file on any bytes. At most one entry a
// line after the header is taken, and a table taken is saved and read back
// the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "EcatScopeShared.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/ecat_bit_table_fuzz_" + std::to_string(::getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  std::vector<ecatscope::BitSetCh> table;
  if (!ecatscope::LoadBitTable(path, table, [](const std::string&) {})) std::abort();
  size_t lines = 0;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  if (table.size() > lines) std::abort();
  if (!ecatscope::SaveBitTable(path, table)) std::abort();
  std::vector<ecatscope::BitSetCh> back;
  if (!ecatscope::LoadBitTable(path, back, [](const std::string&) { std::abort(); })) std::abort();
  if (back.size() != table.size()) std::abort();
  for (size_t i = 0; i < table.size(); ++i)
    if (back[i].id != table[i].id || back[i].bits != table[i].bits) std::abort();
  return 0;
}
