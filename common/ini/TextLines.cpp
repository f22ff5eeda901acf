#include "TextLines.h"

#include <sys/stat.h>

#include <cerrno>

#include "GbkText.h"

namespace tw {

TextLines SplitTextLines(std::string_view text) {
  TextLines out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      out.lines.push_back(text.substr(pos));
      out.lastLineEnded = false;
      break;
    }
    out.lines.push_back(text.substr(pos, end - pos));
    pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return out;
}

bool EndsWithLineEnd(std::string_view text) {
  return text.empty() || text.back() == '\n' || text.back() == '\r';
}

bool IsNotCodePageText(std::string_view bytes) {
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    return true;
  return bytes.find('\0') != std::string_view::npos;
}

TextFileFault ReadTextFileBytes(const std::string& path, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return TextFileFault::kCannotOpen;
  if (S_ISDIR(st.st_mode)) return TextFileFault::kFolder;
  if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > maxBytes) return TextFileFault::kTooLarge;
  if (!ReadFileBytes(path, bytes)) return TextFileFault::kCannotOpen;
  // A pipe or a special file states no size: its bytes are counted.
  if (bytes.size() > maxBytes) {
    bytes.clear();
    return TextFileFault::kTooLarge;
  }
  if (IsNotCodePageText(bytes)) {
    bytes.clear();
    return TextFileFault::kNotText;
  }
  return TextFileFault::kNone;
}

std::string TextFileFaultText(TextFileFault fault, const std::string& path) {
  const std::string name = "“" + path + "”";
  switch (fault) {
    case TextFileFault::kNone: return std::string();
    case TextFileFault::kFolder: return name + "是文件夹，不是文件";
    case TextFileFault::kTooLarge: return "文件" + name + "过大，不是此类文件";
    case TextFileFault::kNotText:
      return "文件" + name + "不是此类文本文件：其编码不是ANSI（GBK），可能是UTF-16（Unicode）文件；请以ANSI编码另存后再打开";
    case TextFileFault::kCannotOpen: break;
  }
  return "无法打开文件" + name;
}

std::string CutShortText(const std::string& path) {
  return (path.empty() ? std::string("文件") : "文件“" + path + "”") +
         "的最后一行没有行尾，文件可能不完整（被截断），未读取。手工编辑的文件请在最后一行末尾回车后保存";
}

std::string CutLineReason() { return "最后一行没有行尾，文件可能不完整（被截断）"; }

}  // namespace tw
