#pragma once
// A temporary copy of the shipped data folder, built from the sources under
// resources/data the same way the build does: ini files converted to GBK,
// I/O definition files copied, model databases built with the sqlite3 tool.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CPortTable.h"
#include "common/ini/DataFolder.h"
#include "common/ini/GbkText.h"

class TempRiriData {
 public:
  TempRiriData() {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/tw_riridata_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    root = tmpl;
    data = root + "/RiriData/";
    const std::string src = SourceDir() + "/resources/data";
    fs::create_directories(data + "Devices");
    fs::create_directories(data + "IOConfig");
    for (const char* ini : {"setting.ini", "config.ini", "Gantry.ini"}) {
      std::string text = ReadText(src + "/RiriData/" + ini);
      tw::WriteGbkTextFile(data + ini, text);
    }
    for (const auto& e : fs::directory_iterator(src + "/RiriData/IOConfig"))
      fs::copy_file(e.path(), data + "IOConfig/" + e.path().filename().string());
    for (const auto& e : fs::directory_iterator(src + "/devices")) {
      std::string name = e.path().stem().string();
      if (name.find('_') == std::string::npos) continue;
      BuildDatabase(data + "Devices/" + name + ".mdb",
                    {src + "/devices/schema.sql", src + "/devices/parameters.sql", e.path().string()});
    }
    tw::SetDataFolder(data);
    // No real serial port of this machine is ever opened by a test.
    fs::create_directories(root + "/sys-class-tty");
    CPortTable::SetSysClassTtyRoot(root + "/sys-class-tty");
    CPortTable::ClearAliases();
  }
  ~TempRiriData() {
    tw::SetDataFolder("");
    CPortTable::ClearAliases();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  static std::string SourceDir() {
    const char* s = std::getenv("TW_SOURCE_DIR");
    return s ? s : TW_SOURCE_DIR_FALLBACK;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Runs the sqlite3 tool on a database with the given SQL files, in the
  // folder of the model sources so that their fragments are found by name.
  static void BuildDatabase(const std::string& db, std::initializer_list<std::string> sqlFiles) {
    std::string cmd = "cd '" + SourceDir() + "/resources/data/devices' && sqlite3 -bail '" + db + "'";
    for (const auto& f : sqlFiles) cmd += " '.read " + f + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
  // Output of the sqlite3 tool for one statement.
  static std::string Sqlite(const std::string& db, const std::string& sql) {
    std::string cmd = "sqlite3 '" + db + "' \"" + sql + "\"";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
  }

  std::string root, data;
};
