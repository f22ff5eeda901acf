#pragma once
#include <map>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"
#include "CGroupsVal.h"

// The parameter help pages: one HTML page a parameter of the catalogue,
// written at build time in each language the program ships. The pane of
// the parameter editor and the "?" buttons of the cards open them through
// GetHelpPageUrl (Help/<code>.html, Help/<series>/<code>.html, and the same
// below Help/<language>/ for the languages after the first).
namespace helppages {

// The words and sentences of the pages in one language, keys
// IDS_HelpPage_<n> of section String of that language's file.
struct Labels {
  std::map<int, std::string> text;
  const std::string& operator[](int n) const;
};
// The labels of a language file (UTF-8); empty texts for missing keys.
Labels LoadLabels(const std::string& languageFile);

// What a page shows of a parameter besides its record.
struct PageFacts {
  std::string range;      // as the editor's range column shows it
  std::string groupPath;  // "基本参数 > 电机参数"
};

// The page of one parameter.
std::string ParameterPage(const CDBPARAMETER& p, const PageFacts& facts, const Labels& labels);
// The list of every parameter, each linked to its page (file name only).
std::string IndexPage(const std::vector<CDBPARAMETER>& params, const Labels& labels);
// The page shown before any parameter is chosen.
std::string BlankPage();

// "A > B > C": the names of the group and of the groups it lies in (group
// numbers grow by one character a level).
std::string GroupPath(const std::string& group, const std::vector<CGroupsVal>& groups);
// The model code of a parameter database name ("ECAT_3310.5.mdb" -> 33):
// the firmware number after the '_' without its last two digits.
int ModelCodeOfDatabase(const std::string& fileName);
// Text with &, <, > and " written as HTML entities.
std::string Escape(const std::string& text);

}  // namespace helppages
