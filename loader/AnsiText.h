#pragma once
#include <string>

// Text is UTF-8 inside the program; package strings, the traffic log and the
// YModem file name travel in the ANSI code page (GBK). Bytes that do not
// convert are dropped rather than cutting the text short.
std::string Utf8ToAnsi(const std::string& utf8);
std::string AnsiToUtf8(const std::string& ansi);
