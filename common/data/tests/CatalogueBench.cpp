// Loading a catalogue of 2,000 parameters, half of them with options,
// against the same rows read with plain SQLite calls (one query for the
// parameters, one for all options) as the reference.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CSysParam.h"
#include "common/ini/DataFolder.h"

namespace {

constexpr int kParams = 2000;
constexpr int kOptionsEach = 8;

struct Fixture {
  Fixture() {
    char tmpl[] = "/tmp/tw_bench_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    std::filesystem::create_directories(root + "/RiriData/Devices");
    file = root + "/RiriData/Devices/BENCH_210.0.mdb";
    std::string schema = std::string(TW_SOURCE_DIR_FALLBACK) + "/resources/data/devices/schema.sql";
    std::string cmd = "sqlite3 -bail '" + file + "' '.read " + schema + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (int i = 0; i < kParams; ++i) {
      char sql[512];
      int addr = 0x0100 + i;
      std::snprintf(sql, sizeof sql,
                    "insert into parameter values ('P%02X%02d','%d','参数%d',%d,%d,%d,%d,'0.1ms',0,65535,0,0,%d,%d,"
                    "%d,0,%d,%d,0,%d,0,true)",
                    addr >> 8, addr & 0xFF, 1 + i % 9, i, addr, i % 5 ? 16 : 32, i % 2, i % 4, i, i, i % 2, i % 3,
                    i % 2, i % 3);
      sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
      if (i % 2)
        for (int v = 0; v < kOptionsEach; ++v) {
          std::snprintf(sql, sizeof sql, "insert into selects values ('P%02X%02d',%d,'选项%d')", addr >> 8, addr & 0xFF,
                        v, v);
          sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        }
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    tw::SetDataFolder(root + "/RiriData/");
  }
  ~Fixture() { std::filesystem::remove_all(root); }
  std::string root, file;
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_LoadCatalogue(benchmark::State& state) {
  Data();
  CSysParam sys;
  sys.LoadSettings();
  sys.m_strDSN = "BENCH_210.0.mdb";
  for (auto _ : state) {
    if (!sys.OpenDatabase() || !sys.LoadParameterTable()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(sys.GetCodeMapSize());
  }
  state.counters["params"] = static_cast<double>(sys.GetCodeMapSize());
}
BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond);

// Reference: the same records read with two plain queries.
size_t PlainLoad(const std::string& file) {
  {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::map<std::string, CDBPARAMETER> map;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select NUM, Address, Width, Sign, DecimalPlaces, Min, Max, DefaultValue, Name, Unit, "
                           "Input from parameter where isshow = true order by NUM", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      CDBPARAMETER p;
      p.NUM = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      p.Address = sqlite3_column_int(st, 1);
      p.Width = sqlite3_column_int(st, 2);
      p.Sign = sqlite3_column_int(st, 3);
      p.DecimalPlaces = sqlite3_column_int(st, 4);
      p.Min = static_cast<int64_t>(sqlite3_column_double(st, 5));
      p.Max = static_cast<int64_t>(sqlite3_column_double(st, 6));
      p.DefaultValue = static_cast<int64_t>(sqlite3_column_double(st, 7));
      p.Name = reinterpret_cast<const char*>(sqlite3_column_text(st, 8));
      p.Unit = reinterpret_cast<const char*>(sqlite3_column_text(st, 9));
      p.Input = sqlite3_column_int(st, 10);
      map[p.NUM] = p;
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "select NUM, VALUE, DESCRIPTION from selects order by NUM, VALUE", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto it = map.find(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      if (it != map.end())
        it->second.Options.push_back({sqlite3_column_int(st, 1), reinterpret_cast<const char*>(sqlite3_column_text(st, 2))});
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return map.size();
  }
}

void BM_PlainSqliteReference(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PlainLoad(Data().file));
}
BENCHMARK(BM_PlainSqliteReference)->Unit(benchmark::kMillisecond);

// Both in one run, so the ratio does not depend on the machine.
void BM_CatalogueVsPlainRatio(benchmark::State& state) {
  Data();
  CSysParam sys;
  sys.LoadSettings();
  sys.m_strDSN = "BENCH_210.0.mdb";
  double ours = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    sys.OpenDatabase();
    sys.LoadParameterTable();
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(PlainLoad(Data().file));
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["catalogue_ms"] = 1000 * ours / static_cast<double>(state.iterations());
  state.counters["plain_ms"] = 1000 * plain / static_cast<double>(state.iterations());
  state.counters["ratio"] = plain > 0 ? ours / plain : 0;
}
BENCHMARK(BM_CatalogueVsPlainRatio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
