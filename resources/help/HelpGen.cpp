// Writes the parameter help pages of every shipped parameter database, in
// every language the program ships:
//   tw_helpgen <RiriData folder> <Help folder>
// (the words of the pages come from the language files of the data folder)
// Help/<code>.html from the first database (by name) that lists the code,
// Help/<series>/<code>.html where a series' database says otherwise, and
// the same below Help/<language>/ for the languages after the first.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "CSysParam.h"
#include "DriveServices.h"
#include "HelpPages.h"
#include "LanguageTexts.h"
#include "ParamLimits.h"
#include "common/ini/DataFolder.h"

namespace fs = std::filesystem;

namespace {

bool WriteFile(const fs::path& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

struct Catalogue {
  std::string name;
  int model = 0;
  std::vector<CDBPARAMETER> params;
  std::vector<std::string> ranges;
  std::vector<CGroupsVal> groups;
};

bool LoadCatalogue(const std::string& data, const std::string& file, Catalogue& out) {
  CSysParam sys;
  sys.m_strDevicesFolder = data + "Devices/";
  sys.m_strDSN = file;
  if (!sys.OpenDatabase() || !sys.LoadParameterTable() || !sys.LoadGroupTable()) return false;
  out.name = file;
  out.model = helppages::ModelCodeOfDatabase(file);
  out.groups = sys.GetGroups();
  for (const CDBPARAMETER& listed : sys.GetParameterList()) {
    CDBPARAMETER p;
    if (!sys.FindParameter(listed.NUM, p)) continue;
    out.ranges.push_back(paramlimits::RangeText(sys, p));
    out.params.push_back(p);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tw_helpgen <RiriData folder> <Help folder>\n";
    return 2;
  }
  std::string data = argv[1];
  if (data.back() != '/') data += '/';
  const fs::path languages = data, help = argv[2];
  if (help.filename() != "Help") {
    std::cerr << "tw_helpgen: the output folder must be named Help\n";
    return 2;
  }
  tw::SetDataFolder(data);

  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(data + "Devices", ec))
    if (entry.path().extension() == ".mdb") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  std::vector<Catalogue> catalogues;
  for (const std::string& f : files) {
    Catalogue c;
    if (!LoadCatalogue(data, f, c)) {
      std::cerr << "tw_helpgen: cannot read " << f << "\n";
      return 1;
    }
    catalogues.push_back(std::move(c));
  }
  if (catalogues.empty()) {
    std::cerr << "tw_helpgen: no parameter database in " << data << "Devices\n";
    return 1;
  }

  // Written afresh: a page of a parameter that is gone must not stay.
  const fs::path staging = help.string() + ".new";
  fs::remove_all(staging, ec);
  size_t pages = 0;
  for (const LanguageRow& row : kLanguageTable) {
    const std::string file = row.file;
    const helppages::Labels labels = helppages::LoadLabels((languages / file).string());
    const fs::path root = file == kLanguageTable[0].file ? staging : staging / file.substr(0, file.rfind('.'));
    std::map<std::string, std::string> general;  // code -> page
    std::set<std::string> seriesDone;           // series folder + code
    std::vector<CDBPARAMETER> listed;
    for (const Catalogue& c : catalogues) {
      const std::string series = HelpSeriesFolder(c.model);
      for (size_t i = 0; i < c.params.size(); ++i) {
        const CDBPARAMETER& p = c.params[i];
        const std::string page =
            helppages::ParameterPage(p, {c.ranges[i], helppages::GroupPath(p.GroupNO, c.groups)}, labels);
        auto it = general.find(p.NUM);
        if (it == general.end()) {
          general.emplace(p.NUM, page);
          listed.push_back(p);
          if (!WriteFile(root / (p.NUM + ".html"), page)) return 1;
          ++pages;
        } else if (seriesDone.insert(series + p.NUM).second && it->second != page) {
          if (!WriteFile(root / series / (p.NUM + ".html"), page)) return 1;
          ++pages;
        }
        seriesDone.insert(series + p.NUM);
      }
    }
    std::sort(listed.begin(), listed.end(), [](const CDBPARAMETER& a, const CDBPARAMETER& b) { return a.NUM < b.NUM; });
    if (!WriteFile(root / "index.html", helppages::IndexPage(listed, labels)) ||
        !WriteFile(root / "blank.html", helppages::BlankPage()))
      return 1;
  }
  fs::remove_all(help, ec);
  fs::rename(staging, help, ec);
  if (ec) {
    std::cerr << "tw_helpgen: " << ec.message() << "\n";
    return 1;
  }
  std::cout << "tw_helpgen: " << pages << " pages in " << help.string() << "\n";
  return 0;
}
