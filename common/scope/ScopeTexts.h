// Formatting of language texts that carry printf conversions. The format
// comes from a language file, so it is never handed to printf itself: each
// conversion (%d, %ld, %s, %f, %.3f, %lf, %%) takes the next argument, turned
// into what the conversion asks for; a text argument that is not wholly a
// number of that kind (and a double beyond an integer's range) is shown as
// it stands, never as the number it starts with. A missing argument gives
// nothing and an unknown conversion is copied as it stands.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using TextArg = std::variant<long long, double, std::string>;

struct TextArgs {
  TextArgs(std::initializer_list<TextArg> list) : items(list) {}
  TextArgs(std::initializer_list<int> list) {
    for (int v : list) items.emplace_back(static_cast<long long>(v));
  }
  std::vector<TextArg> items;
};

std::string FormatLangText(std::string_view format, const TextArgs& args);
