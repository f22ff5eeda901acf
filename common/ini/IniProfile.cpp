#include "IniProfile.h"

#include "FileErrorText.h"
#include "GbkText.h"
#include "TextLines.h"
#include "TextTrim.h"

#include <algorithm>
#include <cerrno>

namespace tw {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return s.substr(0, e);
}

constexpr auto Trim = textutil::TrimView;

// The bytes of an ini file, read as the text files of the code page are: a
// folder and a file that is no text of the code page (a UTF-16 file) read
// as no file, errno telling why (EISDIR, EILSEQ).
bool ReadIniBytes(const std::string& path, std::string& bytes) {
    errno = 0;
    switch (ReadTextFileBytes(path, static_cast<std::size_t>(-1), bytes)) {
        case TextFileFault::kNone: return true;
        case TextFileFault::kFolder: errno = EISDIR; break;
        case TextFileFault::kNotText: errno = EILSEQ; break;
        case TextFileFault::kTooLarge: errno = EFBIG; break;
        case TextFileFault::kCannotOpen:
            if (errno == 0) errno = EIO;
            break;
    }
    bytes.clear();
    return false;
}

std::string Fold(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A key the reader would take for something else: empty, a section header
// or a comment, or one that splits at its own "=".
bool IsUnreadableKey(std::string_view key) {
    std::string_view t = key;
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    return t.empty() || t.front() == '[' || t.front() == ';' || key.find('=') != std::string_view::npos;
}

// Copies a text into a buffer of `size` bytes the way the profile string
// function does; returns the count.
std::uint32_t CopyLimited(std::string_view utf8, std::string& out, std::uint32_t size) {
    out.clear();
    if (size == 0) return 0;
    std::string gbk = Utf8ToGbk(utf8);
    if (gbk.size() <= size - 1) {
        out.assign(utf8);
        return static_cast<std::uint32_t>(gbk.size());
    }
    std::size_t keep = GbkCharBoundary(gbk, size - 1);
    out = GbkToUtf8(std::string_view(gbk).substr(0, keep));
    return size - 1;
}

// Copies a list into a buffer of `size` bytes the way the profile list
// functions do (items NUL-separated, the list NUL-terminated).
std::uint32_t CopyListLimited(const std::vector<std::string>& items, std::vector<std::string>& out,
                              std::uint32_t size) {
    out.clear();
    std::string gbk;
    for (const auto& item : items) {
        gbk += Utf8ToGbk(item);
        gbk.push_back('\0');
    }
    if (gbk.size() + 1 <= size) {
        out = items;
        return static_cast<std::uint32_t>(gbk.size());
    }
    if (size < 2) return 0;
    // Cut to size-2 bytes: the buffer then ends with two NULs.
    std::string_view cut(gbk.data(), size - 2);
    std::size_t pos = 0;
    while (pos < cut.size()) {
        std::size_t nul = cut.find('\0', pos);
        if (nul == std::string_view::npos) {
            std::string_view part = cut.substr(pos);
            part = part.substr(0, GbkCharBoundary(part, part.size()));
            if (!part.empty()) out.push_back(GbkToUtf8(part));
            break;
        }
        out.push_back(GbkToUtf8(cut.substr(pos, nul - pos)));
        pos = nul + 1;
    }
    return size - 2;
}

}  // namespace

int ParseProfileInt(std::string_view text) {
    text = Trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10u + static_cast<std::uint32_t>(text[i] - '0');
    if (negative) v = 0u - v;
    return static_cast<int>(v);
}

// ---------------------------------------------------------------- parsing

namespace {

// Lines are taken apart on their GBK bytes: blanks, '=', ';', '[' and the
// quotes are below 0x40 and so never the trail byte of a double-byte
// character; only the search for ']' steps over double-byte characters.
struct RawLine {
    CIniDocument::Kind kind;
    std::string_view name;   // GBK, trimmed
    std::string_view value;  // GBK, trimmed, quotes kept
};

RawLine SplitLine(std::string_view raw) {
    using Kind = CIniDocument::Kind;
    std::string_view t = Trim(raw);
    if (t.empty()) return {Kind::Blank, {}, {}};
    if (t.front() == ';') return {Kind::Comment, {}, {}};
    if (t.front() == '[') {
        std::string_view inner = t.substr(1);
        std::size_t i = 0;
        while (i < inner.size() && inner[i] != ']') {
            unsigned char c = static_cast<unsigned char>(inner[i]);
            i += (c >= 0x81 && c <= 0xFE && i + 1 < inner.size()) ? 2 : 1;
        }
        return {Kind::Header, Trim(inner.substr(0, std::min(i, inner.size()))), {}};
    }
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {Kind::Other, t, {}};
    return {Kind::Key, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// Calls f(raw line without its end, line end) for each line of `bytes`;
// stops when f returns false.
template <class F>
void ForEachLine(std::string_view bytes, F f) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t nl = bytes.find('\n', pos);
        std::string_view raw, eol;
        if (nl == std::string_view::npos) {
            raw = bytes.substr(pos);
            pos = bytes.size();
        } else {
            std::size_t end = nl;
            if (end > pos && bytes[end - 1] == '\r') --end;
            raw = bytes.substr(pos, end - pos);
            eol = bytes.substr(end, nl + 1 - end);
            pos = nl + 1;
        }
        if (!f(raw, eol)) return;
    }
}

// A GBK name against a UTF-8 name, without regard to ASCII letter case.
bool SameName(std::string_view gbkName, std::string_view folded) {
    bool ascii = true;
    for (unsigned char c : gbkName)
        if (c >= 0x80) { ascii = false; break; }
    if (!ascii) return Fold(GbkToUtf8(gbkName)) == folded;
    if (gbkName.size() != folded.size()) return false;
    for (std::size_t i = 0; i < gbkName.size(); ++i) {
        char c = gbkName[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != folded[i]) return false;
    }
    return true;
}

// The value of the first `key` in the first section `section`, in one pass
// over the bytes and without building a document.
std::optional<std::string_view> FindRawValue(std::string_view bytes, std::string_view section,
                                             std::string_view key) {
    const std::string foldedSection = Fold(section);
    const std::string foldedKey = Fold(key);
    enum { Before, Inside, Done } state = Before;
    std::optional<std::string_view> found;
    ForEachLine(bytes, [&](std::string_view raw, std::string_view) {
        RawLine line = SplitLine(raw);
        if (line.kind == CIniDocument::Kind::Header) {
            if (state == Inside) {
                state = Done;
                return false;
            }
            if (SameName(line.name, foldedSection)) state = Inside;
        } else if (state == Inside && line.kind == CIniDocument::Kind::Key &&
                   SameName(line.name, foldedKey)) {
            found = line.value;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace

void CIniDocument::Classify(Line& line) {
    RawLine parts = SplitLine(line.raw);
    line.kind = parts.kind;
    line.name = GbkToUtf8(parts.name);
    line.value = parts.value;
}

void CIniDocument::Parse(std::string_view bytes) {
    lines_.clear();
    ForEachLine(bytes, [&](std::string_view raw, std::string_view eol) {
        Line line;
        line.raw = raw;
        line.eol = eol;
        Classify(line);
        lines_.push_back(std::move(line));
        return true;
    });
    Reindex();
}

void CIniDocument::Reindex() {
    sections_.clear();
    sectionIndex_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Header) {
            if (!sections_.empty()) sections_.back().end = i;
            SectionInfo s;
            s.name = line.name;
            s.header = i;
            sections_.push_back(std::move(s));
            sectionIndex_.emplace(Fold(line.name), sections_.size() - 1);
            continue;
        }
        if (sections_.empty()) continue;
        SectionInfo& s = sections_.back();
        if (line.kind == Kind::Key || line.kind == Kind::Other) s.items.push_back(i);
        if (line.kind == Kind::Key) s.keys.emplace(Fold(line.name), i);
    }
    if (!sections_.empty()) sections_.back().end = lines_.size();
}

bool CIniDocument::Load(const std::string& path) {
    std::string bytes;
    const bool ok = ReadIniBytes(path, bytes);
    const int err = errno;
    Parse(bytes);
    if (!ok) errno = err;
    return ok;
}

bool CIniDocument::LoadForSave(const std::string& path) { return Load(path) || errno == ENOENT; }

std::string IniReadFailure(const std::string& path) {
    CIniDocument doc;
    if (doc.Load(path) || errno == ENOENT) return std::string();
    switch (errno) {
        case EILSEQ: return TextFileFaultText(TextFileFault::kNotText, path);
        case EISDIR: return TextFileFaultText(TextFileFault::kFolder, path);
        default: return "无法读取设置文件“" + path + "”（" + FileErrorText(errno) + "）";
    }
}

std::string CIniDocument::Bytes() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.raw;
        out += line.eol;
    }
    return out;
}

bool CIniDocument::Save(const std::string& path) const { return WriteFileBytes(path, Bytes()); }

// ---------------------------------------------------------------- lookups

const CIniDocument::SectionInfo* CIniDocument::FindSection(std::string_view section) const {
    auto it = sectionIndex_.find(Fold(section));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const CIniDocument::Line* CIniDocument::FindKey(std::string_view section,
                                                std::string_view key) const {
    const SectionInfo* s = FindSection(section);
    if (!s) return nullptr;
    auto it = s->keys.find(Fold(key));
    return it == s->keys.end() ? nullptr : &lines_[it->second];
}

bool CIniDocument::HasSection(std::string_view section) const { return FindSection(section); }

bool CIniDocument::HasKey(std::string_view section, std::string_view key) const {
    return FindKey(section, key);
}

std::string CIniDocument::GetString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
    const Line* line = FindKey(section, key);
    if (!line) return std::string(TrimRight(defaultValue));
    return GbkToUtf8(Unquote(line->value));
}

std::uint32_t CIniDocument::GetString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue, std::string& out,
                                      std::uint32_t size) const {
    return CopyLimited(GetString(section, key, defaultValue), out, size);
}

int CIniDocument::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const Line* line = FindKey(section, key);
    if (!line) return defaultValue;
    std::string_view v = Unquote(line->value);
    if (v.empty()) return defaultValue;
    return ParseProfileInt(v);  // digits and signs are the same bytes in GBK
}

std::vector<std::string> CIniDocument::SectionNames() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        // Only the first of equally named sections is listed.
        if (sectionIndex_.at(Fold(sections_[i].name)) == i) names.push_back(sections_[i].name);
    }
    return names;
}

std::uint32_t CIniDocument::SectionNames(std::vector<std::string>& out, std::uint32_t size) const {
    return CopyListLimited(SectionNames(), out, size);
}

std::vector<std::string> CIniDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    const SectionInfo* s = FindSection(section);
    if (!s) return names;
    for (std::size_t i : s->items) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Key && s->keys.at(Fold(line.name)) == i) names.push_back(line.name);
    }
    return names;
}

std::uint32_t CIniDocument::KeyNames(std::string_view section, std::vector<std::string>& out,
                                     std::uint32_t size) const {
    return CopyListLimited(KeyNames(section), out, size);
}

std::vector<std::string> CIniDocument::Section(std::string_view section) const {
    std::vector<std::string> entries;
    const SectionInfo* s = FindSection(section);
    if (!s) return entries;
    for (std::size_t i : s->items) {
        const Line& line = lines_[i];
        entries.push_back(line.kind == Kind::Key ? line.name + "=" + GbkToUtf8(line.value) : line.name);
    }
    return entries;
}

std::uint32_t CIniDocument::Section(std::string_view section, std::vector<std::string>& out,
                                    std::uint32_t size) const {
    return CopyListLimited(Section(section), out, size);
}

// ---------------------------------------------------------------- writing

std::string CIniDocument::NewLineEnd() const {
    for (const Line& line : lines_)
        if (!line.eol.empty()) return line.eol;
    return "\r\n";
}

bool CIniDocument::WriteString(std::string_view section, const std::optional<std::string>& key,
                               const std::optional<std::string>& value) {
    if (HasLineBreak(section) || (key && HasLineBreak(*key)) || (value && HasLineBreak(*value)))
        return false;
    // A section name with "]" or a key that would not read back as itself.
    if (section.find(']') != std::string_view::npos || (key && IsUnreadableKey(*key))) return false;
    const SectionInfo* found = FindSection(section);

    if (!key) {  // delete the section
        if (found) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(found->header),
                         lines_.begin() + static_cast<std::ptrdiff_t>(found->end));
            Reindex();
        }
        return true;
    }

    if (found) {
        auto it = found->keys.find(Fold(*key));
        if (it != found->keys.end()) {
            std::size_t at = it->second;
            if (!value) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                Line& line = lines_[at];
                line.raw = Utf8ToGbk(line.name + "=" + *value);
                Classify(line);
            }
            Reindex();
            return true;
        }
    }
    if (!value) return true;  // nothing to delete

    const std::string eol = NewLineEnd();
    Line entry;
    entry.raw = Utf8ToGbk(*key + "=" + *value);
    Classify(entry);

    std::size_t insertAt;
    if (found) {
        // After the last non-blank line of the section.
        insertAt = found->header + 1;
        for (std::size_t i = found->end; i > found->header + 1; --i) {
            if (lines_[i - 1].kind != Kind::Blank) {
                insertAt = i;
                break;
            }
        }
    } else {
        Line header;
        header.raw = Utf8ToGbk("[" + std::string(section) + "]");
        Classify(header);
        if (!lines_.empty() && lines_.back().eol.empty()) {
            if (lines_.back().raw.empty()) lines_.pop_back();  // nothing after the last break
            else lines_.back().eol = eol;
        }
        header.eol = eol;
        lines_.push_back(std::move(header));
        insertAt = lines_.size();
    }
    entry.eol = eol;
    if (insertAt == lines_.size() && !lines_.empty() && lines_.back().eol.empty())
        lines_.back().eol = eol;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
    Reindex();
    return true;
}

// ---------------------------------------------------------------- free functions

namespace {
CIniDocument LoadDocument(const std::string& path) {
    CIniDocument doc;
    doc.Load(path);
    return doc;
}
}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path) {
    std::string bytes;
    ReadIniBytes(path, bytes);
    std::optional<std::string_view> raw = FindRawValue(bytes, section, key);
    if (!raw) return std::string(TrimRight(defaultValue));
    return GbkToUtf8(Unquote(*raw));
}

std::uint32_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue, std::string& out,
                                      std::uint32_t size, const std::string& path) {
    return CopyLimited(GetPrivateProfileString(section, key, defaultValue, path), out, size);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path) {
    std::string bytes;
    ReadIniBytes(path, bytes);
    std::optional<std::string_view> raw = FindRawValue(bytes, section, key);
    if (!raw) return defaultValue;
    std::string_view v = Unquote(*raw);
    return v.empty() ? defaultValue : ParseProfileInt(v);
}

bool WritePrivateProfileString(std::string_view section, const std::optional<std::string>& key,
                               const std::optional<std::string>& value, const std::string& path) {
    CIniDocument doc;
    if (!doc.LoadForSave(path)) return false;
    const std::string before = doc.Bytes();
    if (!doc.WriteString(section, key, value)) {
        errno = EINVAL;
        return false;
    }
    // Nothing changed (a missing file with nothing to add included).
    if (doc.Bytes() == before) return true;
    return doc.Save(path);
}

int WritePrivateProfileStrings(const std::vector<ProfileEntry>& entries, const std::string& path) {
    CIniDocument doc;
    if (!doc.LoadForSave(path)) return errno;
    const std::string before = doc.Bytes();
    int refused = 0;
    for (const ProfileEntry& e : entries)
        if (!doc.WriteString(e.section, e.key, e.value)) refused = EINVAL;
    if (doc.Bytes() != before && !doc.Save(path)) return errno ? errno : EIO;
    return refused;
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path) {
    return LoadDocument(path).SectionNames();
}

std::uint32_t GetPrivateProfileSectionNames(std::vector<std::string>& out, std::uint32_t size,
                                            const std::string& path) {
    return LoadDocument(path).SectionNames(out, size);
}

std::vector<std::string> GetPrivateProfileSection(std::string_view section,
                                                  const std::string& path) {
    return LoadDocument(path).Section(section);
}

std::uint32_t GetPrivateProfileSection(std::string_view section, std::vector<std::string>& out,
                                       std::uint32_t size, const std::string& path) {
    return LoadDocument(path).Section(section, out, size);
}

std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section,
                                                   const std::string& path) {
    return LoadDocument(path).KeyNames(section);
}

std::uint32_t GetPrivateProfileKeyNames(std::string_view section, std::vector<std::string>& out,
                                        std::uint32_t size, const std::string& path) {
    return LoadDocument(path).KeyNames(section, out, size);
}

}  // namespace tw
