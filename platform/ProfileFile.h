// Profile files: the "[section] / key=value" text files that settings, project and
// configuration files use, read and written by the rules below.
//
// Reading: section and key names compare without regard to case; the first section of a
// name is the one searched, and its first line for a key wins. Names and values are trimmed
// of blanks, a value wrapped in matching single or double quotes loses them, lines starting
// with ';' are comments, a line without '=' inside a section is a key with an empty value,
// and lines above the first section belong to no section. A missing file reads as empty.
//
// Writing edits the file in place: every other line, its order, its comments and the file's
// line-ending style (CRLF or LF; LF for a new file) stay as they were. A changed key keeps its
// line, a new key goes after the last entry of its section, a new section goes at the end of
// the file; a null value deletes a key, a null key deletes a whole section. The new text
// replaces the file only once it is completely written, so a failed write leaves it intact.
//
//   std::string dir = GetProfileString("/x/a.sbp", "Project", "Dir", "", 520);
//   WriteProfileString("/x/a.sbp", "Project", "Dir", "Sounds");
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One profile file held in memory as its lines, for several reads or edits in one pass.
class C_ProfileFile {
public:
    C_ProfileFile() = default;

    // Reads the file. A missing file gives an empty profile and true; a file that exists but
    // cannot be read, or is no profile text (UTF-16, binary), gives false, an empty profile and
    // LoadError.
    bool Load(const std::string& path);
    // Why the last Load gave false: "is UTF-16 text, not UTF-8", "is not a text file",
    // "cannot be read (<reason>)"; "" after a good one.
    const std::string& LoadError() const { return loadError_; }
    // Takes the text of a profile directly (for callers that deciphered it to memory).
    void LoadText(const std::string& text);
    // Writes the lines back to the file; false when it cannot be written (the file keeps
    // its old content then), and false for the file a failed Load could not read. `error`
    // gets the file and the system's reason.
    bool Save(const std::string& path, std::string* error = nullptr) const;
    // The file's text as Save writes it.
    std::string Text() const;

    // True when the file has a line for the key in the section.
    bool HasKey(const char* section, const char* key) const;
    bool HasSection(const char* section) const;
    // The value of the key, or the default (trailing blanks removed, null as "") when the key
    // is missing. A bufferChars above 0 keeps at most bufferChars - 1 bytes of the result, as a
    // fixed character buffer of that size would, without splitting a UTF-8 character.
    std::string GetString(const char* section, const char* key, const char* defaultValue, size_t bufferChars = 0) const;
    // The leading decimal integer of the value (optional blanks and sign first; 0 when it has
    // no digits), or the default when the key is missing or empty. Independent of the locale.
    int GetInt(const char* section, const char* key, int defaultValue) const;
    // The section's entries as "key=value" texts in file order (comments and blank lines left
    // out, values as read by GetString); empty when the section is missing.
    std::vector<std::string> GetSection(const char* section) const;
    // All section names in file order (each name once, as first written).
    std::vector<std::string> GetSectionNames() const;
    // The key names of a section in file order.
    std::vector<std::string> GetKeyNames(const char* section) const;

    // Sets a key (null value: deletes the key; null key: deletes the section). Section, key
    // and value must not hold line breaks, nor a key '=' or a section ']' (they would turn
    // into other lines or names when read back): false and no change then.
    bool WriteString(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key) { return WriteString(section, key, nullptr); }
    bool DeleteSection(const char* section) { return WriteString(section, nullptr, nullptr); }

private:
    enum class E_LineKind { Other, Blank, Comment, Section, Entry };
    struct S_Line {
        std::string text;  // as in the file, without its line ending
        E_LineKind kind = E_LineKind::Other;
        std::string name;  // the section name or the key name, trimmed
    };
    static S_Line ParseLine(const std::string& text);
    // One section header of the file (a name written twice has two) and its keys, so a lookup
    // never walks the lines: a key's first line is kept as its distance from the header, which an
    // edit in another section leaves alone.
    struct S_Section {
        size_t header = 0;                             // line of the header
        std::unordered_map<std::string, size_t> keys;  // folded key -> first line - header
        size_t lastEntry = 0;                          // farthest entry line - header (0: none)
        bool repeatedKeys = false;                     // a key has more than one line
    };
    // The index of the first section of the name in sections_; npos when missing.
    size_t FindSection(const char* section) const;
    // End of section s: the next header or the end of the lines.
    size_t SectionEnd(size_t s) const;
    // The line of the key in section s; npos when missing.
    size_t FindKey(size_t s, const char* key) const;
    static std::string ValueOf(const S_Line& line);
    // Builds the section and key index from the lines.
    void Reindex();
    // Keeps the index after one line was inserted at (by 1) or erased from (by -1) section s.
    void Shift(size_t s, size_t line, int by);

    std::vector<S_Line> lines_;
    std::vector<S_Section> sections_;
    std::unordered_map<std::string, size_t> sectionByName_;  // folded name -> first of sections_
    std::string eol_ = "\n";
    bool finalEol_ = true;  // the text ends with a line ending
    bool bom_ = false;      // a UTF-8 byte order mark precedes the first line
    std::string loadError_;
    std::string unreadPath_;  // the file the last Load refused
};

// Why the text of a file cannot be a profile ("is UTF-16 text, not UTF-8", "is not a text
// file"); null when it can.
const char* ProfileTextProblem(std::string_view text);

// Each call below reads the file afresh and, for writes, saves it at once.
std::string GetProfileString(const std::string& file, const char* section, const char* key, const char* defaultValue,
                             size_t bufferChars = 0);
int GetProfileInt(const std::string& file, const char* section, const char* key, int defaultValue);
std::vector<std::string> GetProfileSection(const std::string& file, const char* section);
std::vector<std::string> GetProfileSectionNames(const std::string& file);
// Null value deletes the key, null key deletes the section. Creates the file when missing
// (not its folder). False when the file cannot be read or written or the names are refused.
bool WriteProfileString(const std::string& file, const char* section, const char* key, const char* value);
// One key of WriteProfileStrings (a null value deletes it).
struct S_ProfileEntry {
    const char* section;
    const char* key;
    const char* value;
};
// Several keys written in one replace of the file: all of them or, when the file cannot be read or
// written, none. `error` gets the file and the reason (the system's, when it gave one).
bool WriteProfileStrings(const std::string& file, const std::vector<S_ProfileEntry>& entries,
                         std::string* error = nullptr);
