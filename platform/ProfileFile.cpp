/*
 * Holds a profile as a vector of parsed lines (raw text, kind, trimmed name) plus an index: one
 * S_Section per header with its folded keys stored as offsets from the header, and a map from
 * folded section name to the first such section. LoadText splits the text and Reindex builds the
 * index; lookups go through FindSection and FindKey straight to a line, and ValueOf cuts the value
 * out of its raw text. WriteString edits lines_ and keeps the index current, with Reindex after a
 * section is removed and Shift after a single line is inserted or erased. Text rebuilds the file
 * with the remembered line end, byte order mark and final line end. The free functions each load a
 * fresh C_ProfileFile, so nothing is cached between calls.
 */
#include "ProfileFile.h"

#include "RegularFile.h"
#include "SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

const char* const kBlanks = " \t\r\n\v\f";

// Trims the kBlanks set, which includes vertical tab and form feed; an all-blank string gives "".
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

// The name as the index keeps it: names compare without regard to the case of ASCII letters.
std::string Folded(std::string_view name) {
    // Only bytes 'A' to 'Z' change, so UTF-8 letters such as "Ä" and "ä" stay different names.
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Keeps at most max bytes, backing off so a UTF-8 sequence is never cut in two.
void TruncateUtf8(std::string& s, size_t max) {
    if (s.size() <= max) return;
    // Backs off over continuation bytes (10xxxxxx); "aé" is 61 C3 A9, so with max 2 s[2] is A9, n
    // drops to 1 and only "a" is kept.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
}

// A null string counts as having no line break, so null key and value pass this check.
bool HasLineBreak(const char* s) {
    for (; s && *s; ++s)
        if (*s == '\r' || *s == '\n') return true;
    return false;
}

}  // namespace

// Other is never produced here; a non-blank line that is neither comment nor header is an Entry.
C_ProfileFile::S_Line C_ProfileFile::ParseLine(const std::string& text) {
    S_Line line;
    line.text = text;
    std::string t = Trim(text);
    if (t.empty()) {
        line.kind = E_LineKind::Blank;
    } else if (t[0] == ';') {
        line.kind = E_LineKind::Comment;
    } else if (t[0] == '[') {
        // A header without its closing bracket still names a section, the rest of the line.
        size_t close = t.find(']');
        line.kind = E_LineKind::Section;
        // "[abc" names "abc", "[a] x" names "a", and "[]" gives an empty name.
        line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else {
        line.kind = E_LineKind::Entry;
        size_t eq = t.find('=');
        // With no '=' the whole trimmed line is the key name.
        line.name = Trim(t.substr(0, eq));
    }
    return line;
}

// Resets every field first, so an empty text leaves an empty profile with LF style and a final
// line end.
void C_ProfileFile::LoadText(const std::string& textIn) {
    lines_.clear();
    sections_.clear();
    sectionByName_.clear();
    eol_ = "\n";
    finalEol_ = true;
    bom_ = false;
    std::string_view text(textIn);
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        bom_ = true;
        text.remove_prefix(3);
    }
    if (text.empty()) return;
    size_t firstLf = text.find('\n');
    // The style is taken from the first LF alone: CRLF when a CR precedes it.
    if (firstLf != std::string::npos && firstLf > 0 && text[firstLf - 1] == '\r') eol_ = "\r\n";
    // A file of CR line ends alone (an old Mac text) is read line by line too, and written so.
    const bool crOnly = firstLf == std::string::npos && text.find('\r') != std::string::npos;
    const char lineEnd = crOnly ? '\r' : '\n';
    if (crOnly) eol_ = "\r";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find(lineEnd, pos);
        size_t end = lf == std::string::npos ? text.size() : lf;
        size_t cut = end;
        // A CR before the line end is dropped from each line; Text adds eol_ back.
        if (cut > pos && text[cut - 1] == '\r') --cut;
        lines_.push_back(ParseLine(std::string(text.substr(pos, cut - pos))));
        // "a\nb" gives lines a and b with finalEol_ false; "a\n" gives one line and keeps it true,
        // so no empty last line is made.
        if (lf == std::string::npos) {
            finalEol_ = false;
            break;
        }
        pos = lf + 1;
    }
    Reindex();
}

// Every header gets its own S_Section, but sectionByName_ keeps the first index of a folded name
// because emplace ignores later ones. Entries above the first header are indexed nowhere.
void C_ProfileFile::Reindex() {
    sections_.clear();
    sectionByName_.clear();
    for (size_t i = 0; i < lines_.size(); ++i) {
        const S_Line& line = lines_[i];
        if (line.kind == E_LineKind::Section) {
            sectionByName_.emplace(Folded(line.name), sections_.size());
            sections_.push_back({i, {}, 0, false});
        } else if (line.kind == E_LineKind::Entry && !sections_.empty()) {
            S_Section& section = sections_.back();
            // emplace keeps the first line of a key; a second one only sets repeatedKeys.
            if (!section.keys.emplace(Folded(line.name), i - section.header).second) section.repeatedKeys = true;
            section.lastEntry = i - section.header;
        }
    }
}

void C_ProfileFile::Shift(size_t s, size_t line, int by) {
    // Adding the size_t cast of -1 wraps, which subtracts one from every later header.
    for (size_t t = s + 1; t < sections_.size(); ++t) sections_[t].header += static_cast<size_t>(by);
    S_Section& section = sections_[s];
    const size_t offset = line - section.header;
    if (offset > section.lastEntry) return;  // nothing of the section's entries moved
    for (auto& [name, at] : section.keys)
        if (at >= offset + (by < 0 ? 1 : 0)) at += static_cast<size_t>(by);
    if (by > 0 || offset < section.lastEntry) {
        section.lastEntry += static_cast<size_t>(by);
        return;
    }
    // The last entry went: the one before it is the last now.
    size_t last = offset - 1;
    while (last > 0 && lines_[section.header + last].kind != E_LineKind::Entry) --last;
    section.lastEntry = last;
}

const char* ProfileTextProblem(std::string_view text) {
    if (text.size() >= 2 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF"))
        return "is UTF-16 text, not UTF-8";
    size_t zeros[2] = {0, 0};
    bool control = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // NUL bytes are counted separately at even and odd positions to spot UTF-16 without its
        // mark.
        if (c == 0) ++zeros[i % 2];
        else if (c < 0x20 && !std::strchr("\t\n\r\v\f\x1A\x1B", c)) control = true;
    }
    // Latin text in UTF-16 without its mark: every other byte is zero.
    const size_t half = text.size() / 2;
    // "A\0B\0" has 4 bytes, half 2 and two zeros at odd positions, so it reads as UTF-16; any
    // other NUL, or a control byte outside the listed set, makes the text binary.
    if (half > 0 && (zeros[0] == half || zeros[1] == half) && zeros[0] + zeros[1] == half)
        return "is UTF-16 text, not UTF-8";
    if (zeros[0] + zeros[1] > 0 || control) return "is not a text file";
    return nullptr;
}

bool C_ProfileFile::Load(const std::string& path) {
    // Emptied first, so every false result below leaves an empty profile.
    LoadText({});
    loadError_.clear();
    unreadPath_.clear();
    std::error_code ec;
    // A missing file is an empty profile and true; when the existence check itself fails the
    // answer is false with LoadError empty and no refused path.
    if (!std::filesystem::exists(path, ec)) return !ec;
    // A folder, device or pipe is no profile (and a pipe could block for ever).
    std::string text, why;
    // unreadPath_ records the refused file so Save will not overwrite it with the empty profile.
    if (!platform::ReadRegularFile(path, &text, &why)) {
        loadError_ = "cannot be read (" + why + ")";
        unreadPath_ = path;
        return false;
    }
    // Editing a file of another kind line by line would corrupt it: it reads as empty and is never written.
    if (const char* problem = ProfileTextProblem(text)) {
        loadError_ = problem;
        unreadPath_ = path;
        return false;
    }
    LoadText(text);
    return true;
}

std::string C_ProfileFile::Text() const {
    std::string out;
    if (bom_) out = "\xEF\xBB\xBF";
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].text;
        // The last line gets eol_ only when the loaded text ended with one or a write set
        // finalEol_.
        if (i + 1 < lines_.size() || finalEol_) out += eol_;
    }
    return out;
}

bool C_ProfileFile::Save(const std::string& path, std::string* error) const {
    // The empty profile of a file that could not be read never replaces that file.
    if (!unreadPath_.empty() && path == unreadPath_) {
        if (error) *error = path + " " + loadError_ + "; it is kept as it is";
        return false;
    }
    const std::string text = Text();
    return platform::ReplaceFile(path, text.data(), text.size(), error);
}

size_t C_ProfileFile::FindSection(const char* section) const {
    if (!section) return std::string::npos;
    // The name is folded but not trimmed before the lookup.
    const auto found = sectionByName_.find(Folded(section));
    return found == sectionByName_.end() ? std::string::npos : found->second;
}

size_t C_ProfileFile::SectionEnd(size_t s) const {
    return s + 1 < sections_.size() ? sections_[s + 1].header : lines_.size();
}

size_t C_ProfileFile::FindKey(size_t s, const char* key) const {
    if (s == std::string::npos || !key) return std::string::npos;
    const S_Section& section = sections_[s];
    const auto found = section.keys.find(Folded(key));
    // The stored offset plus the header gives the absolute line in lines_.
    return found == section.keys.end() ? std::string::npos : section.header + found->second;
}

std::string C_ProfileFile::ValueOf(const S_Line& line) {
    size_t eq = line.text.find('=');
    if (eq == std::string::npos) return {};
    std::string v = Trim(line.text.substr(eq + 1));
    // Quotes go only when both ends match: "abc" gives abc, "abc' stays as written, and a lone
    // quote is kept.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

bool C_ProfileFile::HasSection(const char* section) const { return FindSection(section) != std::string::npos; }

bool C_ProfileFile::HasKey(const char* section, const char* key) const {
    return FindKey(FindSection(section), key) != std::string::npos;
}

std::string C_ProfileFile::GetString(const char* section, const char* key, const char* defaultValue,
                                     size_t bufferChars) const {
    size_t at = FindKey(FindSection(section), key);
    std::string result;
    if (at != std::string::npos) {
        result = ValueOf(lines_[at]);
    } else if (defaultValue) {
        result = defaultValue;
        // Only trailing spaces and tabs of the default are removed; leading ones stay.
        size_t e = result.find_last_not_of(" \t");
        result.resize(e == std::string::npos ? 0 : e + 1);
    }
    // bufferChars 4 keeps at most 3 bytes; bufferChars 1 gives "".
    if (bufferChars > 0) TruncateUtf8(result, bufferChars - 1);
    return result;
}

int C_ProfileFile::GetInt(const char* section, const char* key, int defaultValue) const {
    size_t at = FindKey(FindSection(section), key);
    if (at == std::string::npos) return defaultValue;
    std::string v = ValueOf(lines_[at]);
    // Only an empty value gives the default; "abc" or "-" gives 0.
    if (v.empty()) return defaultValue;
    size_t i = 0;
    bool negative = false;
    if (v[i] == '+' || v[i] == '-') negative = v[i++] == '-';
    // Wraps like the 32-bit conversion of the classic functions.
    unsigned int u = 0;
    // Overflow wraps modulo 2^32: "4294967297" gives 1.
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) u = u * 10u + static_cast<unsigned int>(v[i] - '0');
    if (negative) u = 0u - u;
    return static_cast<int>(u);
}

std::vector<std::string> C_ProfileFile::GetSection(const char* section) const {
    std::vector<std::string> out;
    const size_t s = FindSection(section);
    if (s == std::string::npos) return out;
    const size_t end = SectionEnd(s);
    // Walks only the first section of the name, so a repeated key appears once per line while a
    // later section of the same name is left out.
    for (size_t i = sections_[s].header + 1; i < end; ++i)
        if (lines_[i].kind == E_LineKind::Entry) out.push_back(lines_[i].name + "=" + ValueOf(lines_[i]));
    return out;
}

std::vector<std::string> C_ProfileFile::GetSectionNames() const {
    std::vector<std::string> out;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const std::string& name = lines_[sections_[s].header].name;
        // A header is listed only when it is the first of its folded name, spelled as that header
        // writes it.
        if (sectionByName_.at(Folded(name)) == s) out.push_back(name);
    }
    return out;
}

std::vector<std::string> C_ProfileFile::GetKeyNames(const char* section) const {
    std::vector<std::string> out;
    const size_t s = FindSection(section);
    if (s == std::string::npos) return out;
    const size_t end = SectionEnd(s);
    for (size_t i = sections_[s].header + 1; i < end; ++i)
        if (lines_[i].kind == E_LineKind::Entry) out.push_back(lines_[i].name);
    return out;
}

bool C_ProfileFile::WriteString(const char* section, const char* key, const char* value) {
    if (!section || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
    std::string sectionName = Trim(section);
    // The section name is checked after trimming; a ']' would end the header early when read back.
    if (sectionName.find(']') != std::string::npos) return false;
    std::string keyName = key ? Trim(key) : std::string();
    // A key starting with ';' or '[' would read back as a comment or a header; '=' in the value is
    // allowed since only the first '=' splits.
    if (key && (keyName.empty() || keyName.find('=') != std::string::npos || keyName[0] == ';' || keyName[0] == '['))
        return false;

    const size_t s = FindSection(section);
    if (!key) {
        if (s != std::string::npos) {
            // Removes the first section of the name from its header to the next header, comments
            // and blanks included; Reindex may then make a later section of that name the first.
            lines_.erase(lines_.begin() + static_cast<long>(sections_[s].header),
                         lines_.begin() + static_cast<long>(SectionEnd(s)));
            Reindex();
        }
        return true;
    }
    const size_t at = FindKey(s, key);
    if (!value) {
        if (at != std::string::npos) {
            S_Section& found = sections_[s];
            const std::string folded = Folded(lines_[at].name);
            found.keys.erase(folded);
            lines_.erase(lines_.begin() + static_cast<long>(at));
            Shift(s, at, -1);
            // A later line of the same key is the one read now.
            if (found.repeatedKeys) {
                const size_t end = SectionEnd(s);
                for (size_t i = at; i < end; ++i) {
                    if (lines_[i].kind == E_LineKind::Entry && Folded(lines_[i].name) == folded) {
                        found.keys.emplace(folded, i - found.header);
                        break;
                    }
                }
            }
        }
        return true;
    }
    if (at != std::string::npos) {
        // Keep the key as the file spells it.
        lines_[at] = ParseLine(lines_[at].name + "=" + value);
        return true;
    }
    S_Line entry = ParseLine(keyName + "=" + value);
    const std::string folded = Folded(entry.name);
    if (s == std::string::npos) {
        // Appending makes the old last line end with eol_, and the new entry ends with one too.
        finalEol_ = true;
        lines_.push_back(ParseLine("[" + sectionName + "]"));
        sectionByName_.emplace(Folded(lines_.back().name), sections_.size());
        // The new key sits one line under its header, which is also the last entry.
        sections_.push_back({lines_.size() - 1, {{folded, 1}}, 1, false});
        lines_.push_back(entry);
        return true;
    }
    const size_t header = sections_[s].header;
    // After the last entry, or straight under the header when the section has none, so blanks and
    // comments that follow stay below it.
    const size_t insertAt = sections_[s].lastEntry ? header + sections_[s].lastEntry + 1 : header + 1;
    if (insertAt == lines_.size()) finalEol_ = true;
    lines_.insert(lines_.begin() + static_cast<long>(insertAt), entry);
    // Inserting past lastEntry only moves later headers; the key and lastEntry are set just below.
    Shift(s, insertAt, 1);
    S_Section& into = sections_[s];
    into.keys.emplace(folded, insertAt - header);
    into.lastEntry = insertAt - header;
    return true;
}

std::string GetProfileString(const std::string& file, const char* section, const char* key, const char* defaultValue,
                             size_t bufferChars) {
    C_ProfileFile profile;
    // Load's result is ignored: an unreadable file reads as empty and the default comes back.
    profile.Load(file);
    return profile.GetString(section, key, defaultValue, bufferChars);
}

int GetProfileInt(const std::string& file, const char* section, const char* key, int defaultValue) {
    C_ProfileFile profile;
    profile.Load(file);
    return profile.GetInt(section, key, defaultValue);
}

std::vector<std::string> GetProfileSection(const std::string& file, const char* section) {
    C_ProfileFile profile;
    profile.Load(file);
    return profile.GetSection(section);
}

std::vector<std::string> GetProfileSectionNames(const std::string& file) {
    C_ProfileFile profile;
    profile.Load(file);
    return profile.GetSectionNames();
}

bool WriteProfileString(const std::string& file, const char* section, const char* key, const char* value) {
    return WriteProfileStrings(file, {{section, key, value}});
}

bool WriteProfileStrings(const std::string& file, const std::vector<S_ProfileEntry>& entries, std::string* error) {
    C_ProfileFile profile;
    if (!profile.Load(file)) {
        if (error) *error = file + " " + profile.LoadError();
        return false;
    }
    const std::string before = profile.Text();
    bool deletesOnly = true;
    // Entries apply in order to one copy; the first refused one returns before anything is saved,
    // so the file stays untouched.
    for (const S_ProfileEntry& entry : entries) {
        if (!profile.WriteString(entry.section, entry.key, entry.value)) {
            if (error) *error = file + ": the key " + (entry.key ? entry.key : "") + " cannot be written as a line";
            return false;
        }
        deletesOnly = deletesOnly && !entry.value;
    }
    std::error_code ec;
    // Deleting from a file that is not there creates nothing.
    if (profile.Text() == before && (deletesOnly || std::filesystem::exists(file, ec))) return true;
    return profile.Save(file, error);
}
