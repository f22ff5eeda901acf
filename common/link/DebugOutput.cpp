#include "DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex g_sinkLock;
std::function<void(std::string_view)> g_sink;
}  // namespace

void OutputDebugTrace(std::string_view text) {
  std::lock_guard<std::mutex> guard(g_sinkLock);
  if (g_sink) {
    g_sink(text);
    return;
  }
  static const bool enabled = std::getenv("TW_DEBUG_TRACE") != nullptr;
  if (enabled) std::fwrite(text.data(), 1, text.size(), stderr);
}

void SetDebugTraceSink(std::function<void(std::string_view)> sink) {
  std::lock_guard<std::mutex> guard(g_sinkLock);
  g_sink = std::move(sink);
}

std::string FormatHexDump(const unsigned char* data, size_t length) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(length * 3 + 1);
  for (size_t i = 0; i < length; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0x0F];
    out += ' ';
  }
  out += '\n';
  return out;
}
