#include "MotorFile.h"

#include <cstdio>
#include <unordered_map>

#include "CDBPARAMETER.h"
#include "CNumberText.h"
#include "MotorLink.h"
#include "common/ini/GbkText.h"
#include "common/ini/TextLines.h"

namespace motor {

std::string MotorValueText(const CDBPARAMETER& record, int64_t raw) {
  return record.FormatValue(record.RawToValue(raw));
}

std::string MotorFileLine(const std::string& code, const std::string& valueText) {
  std::string line = code;
  if (valueText.size() < 20) line.append(20 - valueText.size(), ' ');
  else line.push_back(' ');
  line += valueText;
  line += "\r\n";
  return line;
}

std::string FormatMotorFile(const MotorLink& link, const MotorParamRows& rows) {
  std::string out;
  for (const MotorParamRow& row : rows) {
    CDBPARAMETER p;
    if (!link.Find(row.code, p)) continue;
    out += MotorFileLine(row.code, MotorValueText(p, row.value));
  }
  return out;
}

MotorFileContent ParseMotorFile(const std::string& text, const std::string& name) {
  MotorFileContent content;
  if (!tw::EndsWithLineEnd(text)) {
    content.refused = tw::CutShortText(name);
    return content;
  }
  struct Token {
    std::string text;
    int line;
  };
  std::vector<Token> tokens;
  size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
      // CR LF, LF and CR alone each end one line.
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
      ++i;
    }
    const size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) tokens.push_back({text.substr(start, i - start), line});
  }
  std::unordered_map<std::string, int> firstLine;
  for (size_t k = 0; k + 1 < tokens.size(); k += 2) {
    const std::string& code = tokens[k].text;
    const std::string& value = tokens[k + 1].text;
    const auto [at, added] = firstLine.emplace(textutil::ToUpper(code), tokens[k].line);
    if (!added) {
      MotorFileContent refused;
      refused.refused = (name.empty() ? std::string("文件") : "文件“" + name + "”") + "中参数" + code.substr(0, 40) +
                        "出现两次（第" + std::to_string(at->second) + "行和第" + std::to_string(tokens[k].line) +
                        "行），未读取";
      return refused;
    }
    if (code.size() > kMaxCodeToken || value.size() > kMaxValueToken) {
      content.overlong.push_back(code.substr(0, 40));
      continue;
    }
    content.pairs.push_back({code, value});
  }
  if (tokens.size() % 2 == 1) content.withoutValue = tokens.back().text.substr(0, 40);
  return content;
}

std::optional<int64_t> MotorTokenToRaw(const CDBPARAMETER& record, const std::string& token) {
  if (record.ShowType == 1) {
    int64_t v = 0;
    if (!numtext::ParseInteger(token, &v)) return std::nullopt;
    return v;
  }
  double shown = 0;
  if (!numtext::ParseDecimal(token, &shown)) return std::nullopt;
  return record.ValueToRaw(shown);
}

int ApplyMotorFile(const MotorLink& link, const MotorFileContent& content, MotorFileApply how, MotorParamRows& rows,
                   std::vector<std::string>* notNumbers, std::vector<std::string>* unknownCodes) {
  int changed = 0;
  auto unknown = [&](const std::string& code) {
    if (unknownCodes) unknownCodes->push_back(code);
  };
  if (how == MotorFileApply::kReplaceRows) rows.clear();
  for (const MotorFilePair& pair : content.pairs) {
    if (how == MotorFileApply::kReplaceRows) {
      CDBPARAMETER p;
      if (!link.Find(pair.code, p) || p.NUM != pair.code) {
        unknown(pair.code);
        continue;
      }
      const std::optional<int64_t> raw = MotorTokenToRaw(p, pair.value);
      if (!raw) {
        if (notNumbers) notNumbers->push_back(pair.code);
        continue;
      }
      rows.push_back({pair.code, *raw, false});
      ++changed;
      continue;
    }
    bool matched = false;
    for (MotorParamRow& row : rows) {
      const bool match = how == MotorFileApply::kUpdateExact ? row.code == pair.code
                                                              : textutil::EqualsNoCase(row.code, pair.code);
      if (!match) continue;
      matched = true;
      CDBPARAMETER p;
      if (!link.Find(row.code, p)) continue;
      const std::optional<int64_t> raw = MotorTokenToRaw(p, pair.value);
      if (!raw) {
        if (notNumbers) notNumbers->push_back(pair.code);
        continue;
      }
      row.value = *raw;
      row.held = true;
      if (how == MotorFileApply::kUpdateAnyCaseAndCheck) row.checked = true;
      ++changed;
    }
    if (!matched) unknown(pair.code);
  }
  return changed;
}

bool SaveTextFile(const std::string& path, const std::string& text) { return tw::WriteFileBytes(path, text); }

bool LoadTextFile(const std::string& path, std::string& text, size_t limit, std::string* why) {
  const tw::TextFileFault fault = tw::ReadTextFileBytes(path, limit, text);
  if (why) *why = tw::TextFileFaultText(fault, path);
  return fault == tw::TextFileFault::kNone;
}

}  // namespace motor
