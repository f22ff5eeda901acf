// GBK <-> UTF-8 conversion and whole-file text I/O.
//
// Text is UTF-8 inside the program. Files kept in the ANSI code page
// (ini files, language files, CSV, wave files, ...) are GBK on disk and
// pass through these functions on their way in and out.
//
// Conversion never fails and never stops early: a byte sequence that is not
// valid in the source encoding is replaced and conversion goes on with the
// next byte.
//   GbkToUtf8: each bad byte (a lone lead byte, a lead byte followed by an
//              invalid trail byte, 0x80, 0xFF) becomes U+FFFD.
//   Utf8ToGbk: each byte that does not start a valid UTF-8 sequence becomes
//              '?'; a valid character that GBK cannot hold becomes '?'.
// Conversion is thread-safe (each thread keeps its own converters).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// Number of bytes the UTF-8 text takes once converted to GBK.
std::size_t GbkLength(std::string_view utf8);

// Length of the longest prefix of a GBK byte string that is at most
// maxBytes long and does not end inside a double-byte character.
std::size_t GbkCharBoundary(std::string_view gbk, std::size_t maxBytes);

// Whole files, bytes as they are (no conversion). Return false when the
// file cannot be opened, read or written; `out` is cleared on failure and
// errno tells why (ENOENT alone means there is no such file; a folder in
// its place gives EISDIR, a FIFO or a device tw::kNotRegularFile).
// Writing replaces the file whole (tw::ReplaceFile): on failure the former
// file stays as it was and errno tells why.
bool ReadFileBytes(const std::string& path, std::string& out);
bool WriteFileBytes(const std::string& path, std::string_view bytes);

// Whole text files in GBK: read converts to UTF-8, write converts from
// UTF-8. Line ends are passed through as they are.
bool ReadGbkTextFile(const std::string& path, std::string& utf8);
bool WriteGbkTextFile(const std::string& path, std::string_view utf8);

}  // namespace tw
