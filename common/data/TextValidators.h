#pragma once
#include <string>
#include <vector>

// The semicolon list splitter of list cells.
void SplitBySemicolon(std::vector<std::string>& out, const std::string& text);
