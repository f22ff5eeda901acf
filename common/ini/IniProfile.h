// Ini files with the semantics of the Windows private-profile functions.
//
// Files are GBK on disk; every name and text taken or returned here is
// UTF-8. Byte counts (buffer sizes and returned lengths) are counted in GBK
// bytes, as the ANSI profile functions count them.
//
// Reading
//  - A line "[name]" starts a section; the name is the text between '[' and
//    the first ']' (or the end of the line), trimmed. Text after ']' is
//    ignored. Lines before the first section belong to no section.
//  - A line whose first non-blank character is ';' is a comment.
//  - Inside a section, a line "key=value" is split at its first '='; key
//    and value are trimmed of blanks (space, tab, CR, VT, FF). A value that
//    is wholly enclosed in a pair of matching quotes ("..." or '...') loses
//    them. Anything after the value, ';' included, is part of the value.
//    A non-comment line without '=' is no key (it is listed by
//    GetPrivateProfileSection only).
//  - Section and key names compare without regard to ASCII letter case.
//    When a section name occurs twice, only the first section counts; when
//    a key occurs twice in it, the first line counts.
//  - A missing or unreadable file reads as an empty file; so do a folder
//    and a file that is no text of the code page (a UTF-16 file, which
//    would otherwise give every default without a word). IniReadFailure
//    says why, for the program to tell the user.
//
// GetPrivateProfileString (buffered form)
//  - A missing key gives the default with its trailing blanks removed.
//  - `size` is the caller's buffer size including the terminating NUL. The
//    text is cut to size-1 bytes (never inside a double-byte character) and
//    the return is the number of bytes copied; when the text was cut the
//    return is size-1. Size 0 copies nothing and returns 0.
//
// GetPrivateProfileInt
//  - Missing key or empty value: the default. Otherwise the value's leading
//    decimal digits after an optional '+' or '-' (C locale; "12abc" is 12,
//    "abc" is 0, "0x10" is 0). Overflow wraps modulo 2^32 as the 32-bit
//    unsigned result of the profile function does.
//
// Lists (GetPrivateProfileSectionNames, GetPrivateProfileSection,
// GetPrivateProfileKeyNames)
//  - Section names in file order, each name once. Key names in file order,
//    each key once. Section entries in file order as "key=value" (key and
//    value trimmed, quotes kept) plus non-comment lines without '='
//    (trimmed); blank lines and comments are left out.
//  - Buffered forms measure the list as the profile functions do: every
//    item followed by a NUL, the whole list by one more NUL. The return is
//    the list's length without the final NUL; when the list does not fit
//    in `size` bytes it is cut (the last item may be partial) and the
//    return is size-2.
//
// Writing (WritePrivateProfileString, CIniDocument::WriteString)
//  - key and value given: an existing key's line becomes "key=value" (the
//    key keeps its spelling in the file); a new key is added after the last
//    non-blank line of its section; a new section "[section]" with the key
//    is added at the end of the file.
//  - value std::nullopt: the key's line is deleted.
//  - key std::nullopt: the section is deleted, its header and every line up
//    to the next section.
//  - All other lines stay byte for byte as they were, with their own line
//    ends. New lines take the line end the file uses (that of its first
//    line; CRLF for a file without any line end).
//  - A section, key or value holding CR or LF is refused (false): it would
//    break the file into other lines. So are a section name holding "]" and
//    a key that would not read back as itself: empty, starting with "[" or
//    ";", or holding "=".
//  - A missing file is created when something is to be added. The return
//    is false when the file cannot be written, and errno tells why.
//  - A file that is there but cannot be read (no right to read it, an I/O
//    error, a folder in its place) is never written: the save would lose
//    every key the program could not see. The return is false and errno
//    tells why; the file stays as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tw {

class CIniDocument {
public:
    CIniDocument() = default;

    // Reads and parses a file. False when it cannot be read (errno tells
    // why; ENOENT: there is no such file, EILSEQ: no text of the code page,
    // EISDIR: a folder); the document is then empty.
    bool Load(const std::string& path);
    // Reads a file that is to be written back. True when it was read, or
    // when there is no such file (the document is then empty); false, errno
    // telling why, when it is there but cannot be read: a save from that
    // document would lose what the program could not see.
    bool LoadForSave(const std::string& path);
    // Parses GBK bytes.
    void Parse(std::string_view gbkBytes);
    // The document as GBK bytes, and written to a file.
    std::string Bytes() const;
    bool Save(const std::string& path) const;

    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;
    std::uint32_t GetString(std::string_view section, std::string_view key,
                            std::string_view defaultValue, std::string& out,
                            std::uint32_t size) const;
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

    std::vector<std::string> SectionNames() const;
    std::uint32_t SectionNames(std::vector<std::string>& out, std::uint32_t size) const;
    std::vector<std::string> KeyNames(std::string_view section) const;
    std::uint32_t KeyNames(std::string_view section, std::vector<std::string>& out,
                           std::uint32_t size) const;
    std::vector<std::string> Section(std::string_view section) const;
    std::uint32_t Section(std::string_view section, std::vector<std::string>& out,
                          std::uint32_t size) const;

    bool WriteString(std::string_view section, const std::optional<std::string>& key,
                     const std::optional<std::string>& value);

    enum class Kind { Other, Blank, Comment, Header, Key };

private:
    struct Line {
        std::string raw;  // GBK bytes without the line end
        std::string eol;  // "\r\n", "\n" or "" (last line)
        Kind kind = Kind::Other;
        std::string name;   // section or key name, UTF-8, trimmed
        std::string value;  // key value, GBK bytes, trimmed, quotes kept
    };
    struct SectionInfo {
        std::string name;
        std::size_t header = 0;  // index of the header line
        std::size_t end = 0;     // one past its last line
        std::vector<std::size_t> items;  // key and other lines, file order
        std::unordered_map<std::string, std::size_t> keys;  // folded name -> line
    };

    static void Classify(Line& line);
    void Reindex();
    const SectionInfo* FindSection(std::string_view section) const;
    const Line* FindKey(std::string_view section, std::string_view key) const;
    std::string NewLineEnd() const;

    std::vector<Line> lines_;
    std::vector<SectionInfo> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;  // folded -> first
};

// Why a settings file that is there could not be read, naming the file, in
// Chinese: no text of the code page (a UTF-16 file), a folder, no right to
// read it. Empty when it reads, and when there is no such file.
std::string IniReadFailure(const std::string& path);

// Free functions named after the profile functions; each reads the file
// afresh (use CIniDocument for many lookups in one file).
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path);
std::uint32_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue, std::string& out,
                                      std::uint32_t size, const std::string& path);
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path);
bool WritePrivateProfileString(std::string_view section, const std::optional<std::string>& key,
                               const std::optional<std::string>& value, const std::string& path);

// Several keys written as WritePrivateProfileString writes each, in one
// save of the file. 0 when every key was written; else the errno of the
// failure: EINVAL for an entry the file cannot hold (the others are still
// written), or why the file could not be read or saved (then it stays as
// it was).
struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};
int WritePrivateProfileStrings(const std::vector<ProfileEntry>& entries, const std::string& path);

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path);
std::uint32_t GetPrivateProfileSectionNames(std::vector<std::string>& out, std::uint32_t size,
                                            const std::string& path);
std::vector<std::string> GetPrivateProfileSection(std::string_view section,
                                                  const std::string& path);
std::uint32_t GetPrivateProfileSection(std::string_view section, std::vector<std::string>& out,
                                       std::uint32_t size, const std::string& path);
// The key list that the profile function gives for a null key name.
std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section,
                                                   const std::string& path);
std::uint32_t GetPrivateProfileKeyNames(std::string_view section, std::vector<std::string>& out,
                                        std::uint32_t size, const std::string& path);

// Decimal integer parsing of GetPrivateProfileInt for a value that is
// present and not empty.
int ParseProfileInt(std::string_view text);

}  // namespace tw
