#pragma once

#include <string>
#include <vector>

// Texts a user may type, or a file may hold, in place of a parameter's value
// that are no number of the parameter's kind. Each must be refused whole:
// never written as 0 or as the number it starts with.
inline const std::vector<std::string>& TextsThatAreNoDecimal() {
  static const std::vector<std::string> texts{
      "", " ", "\t", "abc", "0xZZ", "0x10", "12abc", "1.2.3", "--1", "+", ".", "1e", "nan", "inf", "-inf", "1e309", "1,5",
  };
  return texts;
}

inline const std::vector<std::string>& TextsThatAreNoHexadecimal() {
  static const std::vector<std::string> texts{
      "", " ", "\t", "abc", "ff", "0x", "0xZZ", "12abc", "nan", "inf", "0.5", "1e309", "12 3", "--1",
  };
  return texts;
}
