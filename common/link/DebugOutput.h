#pragma once
#include <functional>
#include <string>
#include <string_view>

// Short diagnostic traces of the drive link ("debugger output"). By default
// they go to stderr when TW_DEBUG_TRACE is set in the environment; tests
// install a sink to read them.
void OutputDebugTrace(std::string_view text);
void SetDebugTraceSink(std::function<void(std::string_view)> sink);

// Each byte as two upper-case hexadecimal digits and a blank, then a line feed.
std::string FormatHexDump(const unsigned char* data, size_t length);
