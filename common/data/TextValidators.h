#pragma once
#include <string>
#include <vector>

// Checks of numbers typed into list cells, and the semicolon list splitter.
bool IsDecimalNumber(const std::string& text, bool pointAllowed);
bool IsHexNumber(const std::string& text);
void SplitBySemicolon(std::vector<std::string>& out, const std::string& text);
