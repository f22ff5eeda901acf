#include "IniProfile.h"

#include "GbkText.h"

#include <algorithm>

namespace tw {
namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view Trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

std::string_view TrimRight(std::string_view s) {
    std::size_t e = s.find_last_not_of(kBlanks);
    return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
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

void CIniDocument::Classify(Line& line) {
    std::string text = GbkToUtf8(line.raw);
    std::string_view t = Trim(text);
    line.name.clear();
    line.value.clear();
    if (t.empty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == ';') {
        line.kind = Kind::Comment;
    } else if (t.front() == '[') {
        line.kind = Kind::Header;
        std::string_view inner = t.substr(1);
        std::size_t close = inner.find(']');
        if (close != std::string_view::npos) inner = inner.substr(0, close);
        line.name = Trim(inner);
    } else {
        std::size_t eq = t.find('=');
        if (eq == std::string_view::npos) {
            line.kind = Kind::Other;
            line.name = t;
        } else {
            line.kind = Kind::Key;
            line.name = Trim(t.substr(0, eq));
            line.value = Trim(t.substr(eq + 1));
        }
    }
}

void CIniDocument::Parse(std::string_view bytes) {
    lines_.clear();
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t nl = bytes.find('\n', pos);
        Line line;
        if (nl == std::string_view::npos) {
            line.raw = bytes.substr(pos);
            pos = bytes.size();
        } else {
            std::size_t end = nl;
            if (end > pos && bytes[end - 1] == '\r') {
                --end;
                line.eol = "\r\n";
            } else {
                line.eol = "\n";
            }
            line.raw = bytes.substr(pos, end - pos);
            pos = nl + 1;
        }
        Classify(line);
        lines_.push_back(std::move(line));
    }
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
    bool ok = ReadFileBytes(path, bytes);
    Parse(bytes);
    return ok;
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
    return std::string(Unquote(line->value));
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
    return ParseProfileInt(v);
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
        entries.push_back(line.kind == Kind::Key ? line.name + "=" + line.value : line.name);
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
    return LoadDocument(path).GetString(section, key, defaultValue);
}

std::uint32_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue, std::string& out,
                                      std::uint32_t size, const std::string& path) {
    return LoadDocument(path).GetString(section, key, defaultValue, out, size);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path) {
    return LoadDocument(path).GetInt(section, key, defaultValue);
}

bool WritePrivateProfileString(std::string_view section, const std::optional<std::string>& key,
                               const std::optional<std::string>& value, const std::string& path) {
    CIniDocument doc;
    bool existed = doc.Load(path);
    std::string before = doc.Bytes();
    if (!doc.WriteString(section, key, value)) return false;
    std::string after = doc.Bytes();
    if (existed && after == before) return true;
    if (!existed && after.empty()) return true;  // nothing to add to a missing file
    return doc.Save(path);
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

}  // namespace tw
