#include "TextValidators.h"

#include "CNumberText.h"

void SplitBySemicolon(std::vector<std::string>& out, const std::string& text) {
  std::string rest = textutil::Trim(text);
  size_t p;
  while ((p = rest.find(';')) != std::string::npos) {
    out.push_back(rest.substr(0, p));
    rest = textutil::Trim(rest.substr(p + 1));
  }
  if (!rest.empty()) out.push_back(rest);
}
