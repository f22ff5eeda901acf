#pragma once
#include <string>
#include <string_view>

// The one trimming of blanks (space, tab, CR, LF, VT, FF) around a text,
// for every reader of lines and typed values, the boot loader's included.
namespace textutil {

bool IsBlank(char c);
// The text without blanks at either end; a view into s.
std::string_view TrimView(std::string_view s);
// The same as a string.
std::string Trim(const std::string& s);
// Without the blanks at the start only.
std::string TrimLeft(const std::string& s);

}  // namespace textutil
