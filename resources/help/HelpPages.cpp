#include "HelpPages.h"

#include <cstdio>
#include <cstdlib>

#include "IniProfile.h"
#include "ParamLimits.h"

namespace helppages {
namespace {

// Label numbers.
enum : int {
  kCode = 1, kName, kRange, kUnit, kDefault, kAccess, kOptions, kDescription, kAnyTime, kServoOff, kReadOnly,
  kAfterPowerUp, kAtOnce, kInGroup, kRegister, kAdministrator, kFactory, kFactoryPassword, kMotor, kLowerFrom,
  kUpperFrom, kValue, kIndexTitle, kHexadecimal, kSigned
};

// printf-style "%s" slots filled in order.
std::string Fill(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next < args.size()) out += args[next];
      ++next;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string Head(const std::string& title) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
         "</title></head>\n<body>\n";
}

std::string Row(const std::string& label, const std::string& value) {
  return "<tr><th align=\"left\" bgcolor=\"#e3ecf5\">" + Escape(label) + "</th><td>" + Escape(value) + "</td></tr>\n";
}

}  // namespace

const std::string& Labels::operator[](int n) const {
  static const std::string empty;
  auto it = text.find(n);
  return it == text.end() ? empty : it->second;
}

Labels LoadLabels(const std::string& languageFile) {
  Labels labels;
  tw::CIniDocument doc;
  if (!doc.Load(languageFile)) return labels;
  for (int n = kCode; n <= kSigned; ++n)
    labels.text[n] = doc.GetString("String", "IDS_HelpPage_" + std::to_string(n), "");
  return labels;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string GroupPath(const std::string& group, const std::vector<CGroupsVal>& groups) {
  std::string path;
  for (size_t n = 1; n <= group.size(); ++n) {
    const std::string prefix = group.substr(0, n);
    for (const CGroupsVal& g : groups) {
      if (g.GroupNO != prefix) continue;
      if (!path.empty()) path += " > ";
      path += g.GroupName;
      break;
    }
  }
  return path;
}

int ModelCodeOfDatabase(const std::string& fileName) {
  const size_t underscore = fileName.rfind('_');
  if (underscore == std::string::npos) return 0;
  return std::atoi(fileName.c_str() + underscore + 1) / 100;
}

std::string ParameterPage(const CDBPARAMETER& p, const PageFacts& facts, const Labels& l) {
  std::string unit = p.GetUnitName();
  if (unit.empty()) unit = "-";
  const std::string& rw = p.RW == 2 ? l[kReadOnly] : p.RW == 1 ? l[kServoOff] : l[kAnyTime];
  std::string page = Head(p.NUM + " " + p.Name);
  page += "<h2>" + Escape(p.NUM + " " + p.Name) + "</h2>\n";
  page += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n";
  page += Row(l[kCode], p.NUM) + Row(l[kName], p.Name) + Row(l[kRange], facts.range) + Row(l[kUnit], unit) +
          Row(l[kDefault], p.RawToDisplayText(p.DefaultValue)) + Row(l[kAccess], rw);
  page += "</table>\n";
  if (p.Input == 1 && !p.Options.empty()) {
    page += "<h3>" + Escape(l[kOptions]) + "</h3>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n";
    page += "<tr><th bgcolor=\"#e3ecf5\">" + Escape(l[kValue]) + "</th><th bgcolor=\"#e3ecf5\">" + Escape(l[kName]) +
            "</th></tr>\n";
    for (const CSelectVal& o : p.Options)
      page += "<tr><td align=\"right\">" + std::to_string(o.value) + "</td><td>" + Escape(o.text) + "</td></tr>\n";
    page += "</table>\n";
  }
  // The description: what the catalogue says of the parameter, in words.
  std::vector<std::string> sentences;
  if (!facts.groupPath.empty()) sentences.push_back(Fill(l[kInGroup], {facts.groupPath}));
  char address[16];
  std::snprintf(address, sizeof address, "0x%04X", static_cast<unsigned>(p.Address) & 0xFFFFu);
  sentences.push_back(Fill(l[kRegister], {address, std::to_string(p.Width == 32 ? 32 : 16)}));
  if (p.Sign) sentences.push_back(l[kSigned]);
  if (p.ShowType == 1) sentences.push_back(l[kHexadecimal]);
  if (p.RW != 2) sentences.push_back(p.Effect == 1 ? l[kAfterPowerUp] : l[kAtOnce]);
  if (p.LowerLmtFlag == 1) sentences.push_back(Fill(l[kLowerFrom], {paramlimits::LimitCode(p.LowerLmtParam)}));
  if (p.UpperLmtFlag == 1) sentences.push_back(Fill(l[kUpperFrom], {paramlimits::LimitCode(p.UpperLmtParam)}));
  if (p.ShowLevel == 1) sentences.push_back(l[kAdministrator]);
  if (p.ShowLevel == 2) sentences.push_back(l[kFactory]);
  if (p.IsNeedFactoryPassword) sentences.push_back(l[kFactoryPassword]);
  if (p.IsMotorParam) sentences.push_back(l[kMotor]);
  page += "<h3>" + Escape(l[kDescription]) + "</h3>\n<p>";
  for (size_t i = 0; i < sentences.size(); ++i) page += (i ? " " : "") + Escape(sentences[i]);
  page += "</p>\n</body></html>\n";
  return page;
}

std::string IndexPage(const std::vector<CDBPARAMETER>& params, const Labels& l) {
  std::string page = Head(l[kIndexTitle]);
  page += "<h2>" + Escape(l[kIndexTitle]) + "</h2>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n";
  page += "<tr><th bgcolor=\"#e3ecf5\">" + Escape(l[kCode]) + "</th><th bgcolor=\"#e3ecf5\">" + Escape(l[kName]) +
          "</th></tr>\n";
  for (const CDBPARAMETER& p : params)
    page += "<tr><td><a href=\"" + Escape(p.NUM) + ".html\">" + Escape(p.NUM) + "</a></td><td>" + Escape(p.Name) +
            "</td></tr>\n";
  page += "</table>\n</body></html>\n";
  return page;
}

std::string BlankPage() { return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body></body></html>\n"; }

}  // namespace helppages
