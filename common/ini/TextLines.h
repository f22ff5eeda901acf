// The one reading of the text files the programs write (recipes, backups,
// motor files, overload curves, compensation tables, FRF files, channel-bit
// tables): each line, the last one included, ends with CR LF (a lone LF or
// CR is taken as a line end too). A last line without its end is where a
// copy or a save was cut short: the readers refuse it, or, where a reader
// lists the lines it did not take, name it as cut and take nothing from it.
// A file made by hand whose last line has no end is refused the same way;
// the message says how to mend it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct TextLines {
  // The lines without their ends; line n of the file is lines[n - 1].
  std::vector<std::string_view> lines;
  // False when the last line has no line end: the file may be cut short.
  bool lastLineEnded = true;
};

// The lines of a text (views into it).
TextLines SplitTextLines(std::string_view text);
// True for an empty text and one whose last byte is a line end.
bool EndsWithLineEnd(std::string_view text);

// Why a file was not read as text.
enum class TextFileFault { kNone, kCannotOpen, kFolder, kTooLarge, kNotText };

// Reads a whole file, refusing a folder, a file above maxBytes and one that
// is no text of the code page (a UTF-16 file: it holds zero bytes, or opens
// with a UTF-16 byte-order mark). bytes holds the file only on kNone.
TextFileFault ReadTextFileBytes(const std::string& path, std::size_t maxBytes, std::string& bytes);
// True when the bytes are no text of the code page (see above).
bool IsNotCodePageText(std::string_view bytes);

// What the user is told, naming the file (UTF-8 path).
std::string TextFileFaultText(TextFileFault fault, const std::string& path);
// A file whose last line has no line end (path empty: the file unnamed).
std::string CutShortText(const std::string& path);
// The reason given for one line of a listing reader: the last line, without
// its end.
std::string CutLineReason();

}  // namespace tw
