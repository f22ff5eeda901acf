#include "TextValidators.h"

#include "CNumberText.h"

bool IsDecimalNumber(const std::string& text, bool pointAllowed) {
  std::string t = textutil::Trim(text);
  bool point = false, minus = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') continue;
    if (c == '.') {
      if (!pointAllowed || point) return false;
      point = true;
    } else if (c == '-') {
      if (minus) return false;
      minus = true;
    } else {
      return false;
    }
  }
  return true;
}

bool IsHexNumber(const std::string& text) {
  std::string t = textutil::ToLower(textutil::Trim(text));
  size_t x = t.find("0x");
  if (x != std::string::npos) t = t.substr(x + 2);
  for (char c : t) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') continue;
    return false;
  }
  return true;
}

void SplitBySemicolon(std::vector<std::string>& out, const std::string& text) {
  std::string rest = textutil::Trim(text);
  size_t p;
  while ((p = rest.find(';')) != std::string::npos) {
    out.push_back(rest.substr(0, p));
    rest = textutil::Trim(rest.substr(p + 1));
  }
  if (!rest.empty()) out.push_back(rest);
}
