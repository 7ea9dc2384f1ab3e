/*
 * Reads an INI text into an in-memory C_IniStore, answers typed lookups and edits that store,
 * keeping the last error for GetErrorText. Open clears the store and loads either the plain file
 * or, when the file starts with the 'WENC' tag, a deciphered copy held in a temporary file. Path
 * values are resolved against the folder of the file name: the first comma field is tried, then
 * the second. Each Lookup and SetString records a code, section and key through SetError, which
 * GetErrorText formats later. Returned strings and lists live in members and are replaced by the
 * next call.
 */
#include "CUIniFile.h"

#include <locale.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CUDllFile.h"
#include "CUMessage.h"
#include "CipherKeys.h"
#include "TextNumbers.h"
#include "EncryptNewPC1.h"
#include "TextFunctions.h"
#include "platform/ProfileFile.h"
#include "platform/RegularFile.h"
#include "platform/TempFile.h"

namespace {

const char* const kOpenFailed = "Unable to open ini file!!";
const char* const kDecipherFailed = "Unable to decipher ini file!!";

// The texts GetErrorText composes, by error code; the arguments follow each text's order.
enum class E_ErrorArgs { None, SectionFile, KeySectionFile, FileSectionKeyValue };
struct S_ErrorText {
    const char* format;
    E_ErrorArgs args;
};
// The entry at index code is the text for that code, so the order must follow the INI_ codes.
// GetErrorText chooses the arguments by the args tag, and a code outside the table gives an empty
// text.
constexpr S_ErrorText kErrorTexts[] = {
    {"No error.", E_ErrorArgs::None},
    {"Unable to locate specified section [%s]\nin file '%s'", E_ErrorArgs::SectionFile},
    {"Unable to locate specified label '%s' of section [%s]\nin file '%s'", E_ErrorArgs::KeySectionFile},
    {"Key value is not an existing file: '%s:[%s][%s]=%s'", E_ErrorArgs::FileSectionKeyValue},
    {"Key value is not an existing directory: '%s:[%s][%s]=%s'", E_ErrorArgs::FileSectionKeyValue},
};

std::string ForwardSlashes(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// "/x" or a drive ("C:/x", "C:x"): left as it stands, never joined to the base folder.
bool IsAbsolutePath(const std::string& p) {
    if (!p.empty() && p[0] == '/') return true;
    // Example: 'C:/x', 'c:x' and 'x:/y' are absolute; '1:/y' and 'ab/c' are not.
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// The C locale, for numbers read and written the same way whatever locale the program set.
locale_t CLocale() {
    // Made once on the first call and kept for the rest of the process.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

C_CUIniFile::C_CUIniFile() = default;

C_CUIniFile::C_CUIniFile(const char* path) : m_path(path) {}

C_CUIniFile::~C_CUIniFile() = default;

void C_CUIniFile::SetFileName(const char* path) { m_path.Assign(path); }

const char* C_CUIniFile::GetFileName() { return m_path.c_str(); }

void C_CUIniFile::Clear() { m_store.Clear(); }

int C_CUIniFile::Open() {
    Clear();
    m_openError.clear();
    // Only a regular file (or a link to one) is read: a folder fails, and a device or pipe
    // could block or never end.
    std::error_code ec;
    // The error_code overload turns a missing or unreadable path into a failed test instead of an
    // exception.
    if (!std::filesystem::is_regular_file(m_path.c_str(), ec)) {
        m_openError = kOpenFailed;
        return 0;
    }
    std::ifstream probe(m_path, std::ios::binary);
    if (!probe) {
        m_openError = kOpenFailed;
        return 0;
    }
    // Enciphered settings files are "WENC" containers; the tag alone decides, so a plain file
    // reads without any key at hand.
    char tag[4] = {};
    probe.read(tag, sizeof tag);
    // A file shorter than four bytes, an empty one included, counts as plain.
    bool enciphered = probe.gcount() == 4 && std::string(tag, 4) == "WENC";
    probe.close();

    if (!enciphered) {
        std::string why;
        if (!ReadFile(m_path, why)) {
            Clear();
            // Example: a UTF-16 file gives the open-failure text followed by ' (it ...)', carrying
            // the description ProfileTextProblem returned.
            m_openError = why.empty() ? std::string(kOpenFailed) : std::string(kOpenFailed) + " (" + why + ")";
            return 0;
        }
        return 1;
    }

    // The deciphered text lives only in a private temporary file that goes on every path.
    std::string key, keyError;
    if (!GetCipherKey(E_CipherKey::Settings, key, &keyError)) {
        // The key's own error text becomes the open error.
        m_openError = keyError;
        return 0;
    }
    auto plain = platform::TempFile::Create("DecCi");
    if (!plain) {
        m_openError = kDecipherFailed;
        return 0;
    }
    std::string written = plain->path();
    C_EncryptNewPC1 cipher;
    int rc = cipher.DecryptFile(m_path.c_str(), written, key.c_str(), nullptr);
    std::string why;
    // The decipher counts only if it returned 0, kept its output at the temporary's path, and that
    // text read cleanly.
    bool ok = rc == 0 && written == plain->path() && ReadFile(plain->path(), why);
    // An output file under any other name is deleted here, and the open then fails.
    if (!written.empty() && written != plain->path()) std::remove(written.c_str());
    if (!ok) {
        Clear();
        m_openError = kDecipherFailed;
        return 0;
    }
    return 1;
}

bool C_CUIniFile::ReadFile(const std::string& path, std::string& why) {
    // Read by the same rule as every profile reader: a UTF-8 mark is passed over, and a text of
    // another kind (UTF-16, binary) is refused with what it is rather than read as empty.
    std::string text;
    if (!platform::ReadRegularFile(path, &text, &why)) return false;
    if (const char* problem = ProfileTextProblem(text)) {
        why = std::string("it ") + problem;
        return false;
    }
    LoadText(text);
    return true;
}

void C_CUIniFile::LoadText(const std::string& text) {
    Clear();
    uint32_t current = C_IniStore::kNone;
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // the UTF-8 mark
    while (pos < text.size()) {
        // Lines end at '\n'; a '\r' before it is trimmed with the blanks in ParseLine.
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        ParseLine(std::string_view(text).substr(pos, end - pos), current);
        pos = end + 1;
    }
}

void C_CUIniFile::ParseLine(std::string_view line, uint32_t& current) {
    // Everything from the first ';' on is dropped, even inside a value, so a value cannot hold
    // ';'.
    line = line.substr(0, line.find(';'));
    const char* const blanks = " \t\r\n";
    size_t b = line.find_first_not_of(blanks);
    if (b == std::string_view::npos) return;
    line = line.substr(b, line.find_last_not_of(blanks) - b + 1);

    // Repeated brackets are stripped: '[[a]]' names section 'a', and '[]' or '[[]]' names the
    // empty section. A section name seen again reopens that section, so the keys of both parts
    // land in one section.
    if (line.front() == '[' && line.back() == ']') {
        size_t first = line.find_first_not_of('[');
        size_t last = line.find_last_not_of(']');
        const std::string name(first == std::string_view::npos || last == std::string_view::npos || last < first
                                   ? std::string_view()
                                   : line.substr(first, last - first + 1));
        current = m_store.FindSection(name.c_str());
        if (current == C_IniStore::kNone) current = m_store.AddSection(name);
        return;
    }
    size_t eq = line.find('=');
    // A line without '=', or a key line before any section header, is ignored.
    if (eq == std::string_view::npos || current == C_IniStore::kNone) return;
    std::string_view key = line.substr(0, eq);
    size_t keyEnd = key.find_last_not_of(" \t");
    // Only the key's trailing blanks are cut here, because the line is already trimmed; 'a b = 1'
    // gives key 'a b' and value '1'.
    key = key.substr(0, keyEnd == std::string_view::npos ? 0 : keyEnd + 1);
    size_t valueStart = line.find_first_not_of(" \t", eq + 1);
    std::string_view value = valueStart == std::string_view::npos ? std::string_view() : line.substr(valueStart);
    const std::string keyName(key);
    uint32_t entry = m_store.FindKey(current, keyName.c_str());
    // A repeated key reuses its existing entry, and SetValue is called again with the later value.
    if (entry == C_IniStore::kNone) entry = m_store.AddKey(current, keyName);
    // An empty default string_view has null data, so an empty string is passed in its place.
    m_store.SetValue(entry, value.data() ? value.data() : "", value.size());
}

uint32_t C_CUIniFile::LookupSection(const char* section) const { return m_store.FindSection(section ? section : ""); }

void C_CUIniFile::SetError(int code, const char* section, const char* key, const std::string& value) {
    // Clearing the open text makes GetErrorText report this code instead of an earlier open
    // failure.
    m_openError.clear();
    m_errorCode = code;
    m_errorSection.Assign(section);
    m_errorKey.Assign(key);
    m_errorValue = value;
}

int C_CUIniFile::GetErrorCode() { return m_errorCode; }

const char* C_CUIniFile::GetErrorText() {
    if (!m_openError.empty()) return m_openError.c_str();
    if (m_errorCode < 0 || m_errorCode >= static_cast<int>(std::size(kErrorTexts))) {
        m_errorText.clear();
        return m_errorText.c_str();
    }
    const S_ErrorText& e = kErrorTexts[m_errorCode];
    const char* file = m_path.c_str();
    const char* section = m_errorSection.c_str();
    const char* key = m_errorKey.c_str();
    switch (e.args) {
    case E_ErrorArgs::None: m_errorText = e.format; break;
    case E_ErrorArgs::SectionFile: m_errorText = StringFormat(e.format, section, file); break;
    case E_ErrorArgs::KeySectionFile: m_errorText = StringFormat(e.format, key, section, file); break;
    case E_ErrorArgs::FileSectionKeyValue:
        m_errorText = StringFormat(e.format, file, section, key, m_errorValue.c_str());
        break;
    }
    return m_errorText.c_str();
}

std::string C_CUIniFile::BaseFolder() const {
    std::string path = ForwardSlashes(m_path);
    size_t slash = path.rfind('/');
    // Example: 'cfg\app.ini' gives 'cfg/', and a bare 'app.ini' gives './'.
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool C_CUIniFile::ResolvePathValue(const std::string& baseFolder, const std::string& path, int pathType, int msgMode,
                                   std::string& resolved) {
    std::string p = ForwardSlashes(path);
    if (IsAbsolutePath(p)) {
        resolved = p;
    } else {
        std::string joined = ForwardSlashes(baseFolder);
        if (!joined.empty() && joined.back() != '/') joined += '/';
        // lexically_normal folds '.' and '..' without touching the disk: base '/etc/app/' with
        // '../x' gives '/etc/x'.
        resolved = std::filesystem::path(joined + p).lexically_normal().generic_string();
    }
    // Any other path type skips the existence test and succeeds.
    bool ok = true;
    unsigned int missingText = 0;
    if (pathType == INI_PATH_FILE_SHOULD_EXIST || pathType == INI_PATH_FILE_MUST_EXIST) {
        ok = FileExists(resolved) != 0;
        missingText = IDS_CU_FILE_MISSING;
    } else if (pathType == INI_PATH_DIR_SHOULD_EXIST || pathType == INI_PATH_DIR_MUST_EXIST) {
        ok = DirectoryExists(resolved) != 0;
        missingText = IDS_CU_FOLDER_MISSING;
    }
    // The message goes out in msgMode; Lookup passes 0 for its silent first try.
    if (!ok) g_CUMsgHandler.ResMessage(msgMode, IDS_CU_ERROR_PREFIX, missingText, platform::MB_OK, resolved.c_str());
    return ok;
}

std::string C_CUIniFile::MakeDualPath(const std::string& baseFolder, const std::string& path) {
    namespace fs = std::filesystem;
    std::string p = ForwardSlashes(path);
    std::string base = ForwardSlashes(baseFolder);
    std::string relative;
    // A relative form is made only when both paths start with '/'; otherwise the first field
    // repeats the given path.
    if (!p.empty() && p[0] == '/' && !base.empty() && base[0] == '/') {
        relative =
            fs::path(p).lexically_normal().lexically_relative(fs::path(base).lexically_normal()).generic_string();
        // Example: base '/etc/app/' with '/etc/app/data/x' gives './data/x,/etc/app/data/x', and
        // with '/etc/y' gives '../y,/etc/y', with no './' added in front of '..'.
        if (relative == ".") relative = "./";
        else if (!relative.empty() && relative.rfind("..", 0) != 0) relative = "./" + relative;
    }
    if (relative.empty()) relative = path;
    return relative + "," + path;
}

bool C_CUIniFile::Lookup(const char* section, const char* key, int pathType, int msgMode, std::string& out) {
    out.clear();
    const char* sectionName = section ? section : "";
    const char* keyName = key ? key : "";
    const uint32_t s = LookupSection(sectionName);
    if (s == C_IniStore::kNone) {
        // Only a missing section raises a message; a missing key is recorded without one.
        g_CUMsgHandler.Message(msgMode, "Error", "No section [%s] found!%s:%d", platform::MB_OK, sectionName,
                               "CUIniFile", 305);
        SetError(INI_NO_SECTION, sectionName, keyName, {});
        return false;
    }
    const uint32_t entry = m_store.FindKey(s, keyName);
    if (entry == C_IniStore::kNone) {
        SetError(INI_NO_KEY, sectionName, keyName, {});
        return false;
    }
    const char* stored = m_store.Value(entry);
    // A null stored value reads as empty.
    std::string value = stored ? stored : "";
    if (pathType == INI_PATH_NONE) {
        out = value;
        SetError(INI_OK, sectionName, keyName, {});
        return true;
    }

    std::string base = BaseFolder();
    S_FieldTokenizer fields(value.c_str());
    std::string relativeField = fields.GetField(1);
    std::string absoluteField = fields.GetField(2);
    std::string resolved;
    // The first field is tried silently (mode 0); only the fallback reports through the caller's
    // msgMode.
    if (ResolvePathValue(base, relativeField, pathType, 0, resolved)) {
        out = resolved;
        SetError(INI_OK, sectionName, keyName, {});
        return true;
    }
    bool mustExist = pathType == INI_PATH_FILE_MUST_EXIST || pathType == INI_PATH_DIR_MUST_EXIST;
    // failure is used only when mustExist holds, so DIR_MUST_EXIST gets INI_NOT_A_FOLDER.
    int failure = pathType == INI_PATH_FILE_MUST_EXIST ? INI_NOT_A_FILE : INI_NOT_A_FOLDER;
    if (mustExist && absoluteField.empty()) {
        // A plain value is its only candidate: an empty second field must not turn into the INI
        // file's own folder and pass.
        ResolvePathValue(base, relativeField, pathType, msgMode, resolved);
        SetError(failure, sectionName, keyName, resolved);
        return false;
    }
    // For the SHOULD_EXIST types a missing second candidate is reported, but the lookup still
    // succeeds with that resolved path.
    bool passed = ResolvePathValue(base, absoluteField, pathType, msgMode, resolved);
    if (!passed && mustExist) {
        SetError(failure, sectionName, keyName, resolved);
        return false;
    }
    out = resolved;
    SetError(INI_OK, sectionName, keyName, {});
    return true;
}

const char* C_CUIniFile::GetString(const char* section, const char* key, int pathType, int msgMode) {
    std::string value;
    if (!Lookup(section, key, pathType, msgMode, value)) return nullptr;
    // Held in m_result, so the pointer stays valid only until the next GetString on this object.
    m_result = value;
    return m_result.c_str();
}

I_CUStringList* C_CUIniFile::GetStringList(const char* section, const char* keyPrefix, int pathType, int msgMode) {
    m_resultList.RemoveAll();
    std::string prefix = keyPrefix ? keyPrefix : "";
    // Keys prefix1, prefix2, ... are read up to the first missing key or section. A key that
    // exists but fails its path test is reported with msgMode and skipped, and the numbering goes
    // on after it.
    for (int n = 1; n < INT_MAX; ++n) {
        std::string key = prefix + std::to_string(n);
        std::string value;
        if (Lookup(section, key.c_str(), pathType, 0, value)) {
            m_resultList.Add(value.c_str());
        } else if (m_errorCode == INI_NO_SECTION || m_errorCode == INI_NO_KEY) {
            break;
        } else {
            g_CUMsgHandler.Message(msgMode, "Error", "%s", platform::MB_OK, GetErrorText());
        }
    }
    return &m_resultList;
}

int C_CUIniFile::GetInt(const char* section, const char* key, int defaultValue) {
    std::string value;
    if (!Lookup(section, key, INI_PATH_NONE, 0, value)) return defaultValue;
    // Held within int, never wrapped: 4294967296 reads as 2147483647, so a reader that checks a
    // range sees a value past it.
    return static_cast<int>(LeadingInteger(value, INT_MIN, INT_MAX));
}

double C_CUIniFile::GetDouble(const char* section, const char* key, double defaultValue) {
    std::string value;
    if (!Lookup(section, key, INI_PATH_NONE, 0, value)) return defaultValue;
    return LeadingReal(value);
}

int C_CUIniFile::SetString(const char* section, const char* key, const char* value, int create, int storeRelative,
                           int /*reserved*/) {
    const char* sectionName = section ? section : "";
    const char* keyName = key ? key : "";
    uint32_t s = LookupSection(sectionName);
    if (s == C_IniStore::kNone) {
        if (!create) {
            SetError(INI_NO_SECTION, sectionName, keyName, {});
            return 0;
        }
        // With create, a missing section is made and its key is then created as well.
        s = m_store.AddSection(sectionName);
    }
    std::string text = value ? value : "";
    // The value is stored in the 'relative,absolute' form that Lookup splits for path types.
    if (storeRelative) text = MakeDualPath(BaseFolder(), text);
    uint32_t entry = m_store.FindKey(s, keyName);
    if (entry == C_IniStore::kNone) {
        if (!create) {
            SetError(INI_NO_KEY, sectionName, keyName, {});
            return 0;
        }
        entry = m_store.AddKey(s, keyName);
    }
    m_store.SetValue(entry, text.c_str(), text.size());
    SetError(INI_OK, sectionName, keyName, {});
    return 1;
}

int C_CUIniFile::SetStringList(const char* section, const char* keyPrefix, I_CUStringList* list, int create,
                               int storeRelative, int reserved) {
    std::string prefix = keyPrefix ? keyPrefix : "";
    int result = 1;
    int n = 1;
    // A null list writes nothing but still empties the numbered keys from 1 on.
    int count = list ? list->GetCount() : 0;
    for (int i = 0; i < count; ++i, ++n) {
        std::string key = prefix + std::to_string(n);
        // A failed key sets the result to 0, but the keys after it are still written.
        if (!SetString(section, key.c_str(), list->GetAt(i), create, storeRelative, reserved)) result = 0;
    }
    // Later numbers left from a longer list are emptied.
    const uint32_t s = LookupSection(section);
    // Stops at the first number that has no key, and does nothing when the section does not exist.
    for (; s != C_IniStore::kNone && n < INT_MAX; ++n) {
        std::string key = prefix + std::to_string(n);
        const uint32_t entry = m_store.FindKey(s, key.c_str());
        if (entry == C_IniStore::kNone) break;
        // Emptied keys still exist, so GetStringList with INI_PATH_NONE goes on reading them as
        // empty values.
        m_store.SetValue(entry, "", 0);
    }
    return result;
}

int C_CUIniFile::SetInt(const char* section, const char* key, int value, int create) {
    return SetString(section, key, std::to_string(value).c_str(), create, 0, 0);
}

int C_CUIniFile::SetDouble(const char* section, const char* key, double value, int create) {
    // Formatting under the C locale keeps '.' as the decimal point, e.g. 1.5 becomes
    // '1.500000e+00'. The thread's previous locale is restored before the store is touched.
    locale_t previous = uselocale(CLocale());
    std::string text = StringFormat("%e", value);
    uselocale(previous);
    return SetString(section, key, text.c_str(), create, 0, 0);
}

int C_CUIniFile::GetSectionCount() { return static_cast<int>(m_store.SectionCount()); }

const char* C_CUIniFile::GetSectionName(int index) {
    if (index < 0 || index >= GetSectionCount()) return nullptr;
    return m_store.SectionName(m_store.SectionAt(static_cast<size_t>(index)));
}

int C_CUIniFile::ClearKey(const char* section, const char* key) {
    const uint32_t s = LookupSection(section);
    const uint32_t entry = s == C_IniStore::kNone ? C_IniStore::kNone : m_store.FindKey(s, key ? key : "");
    if (entry == C_IniStore::kNone) return 0;
    // The value is set to null with length 0, unlike SetStringList's empty string; the key itself
    // stays in the section.
    m_store.SetValue(entry, nullptr, 0);
    return 1;
}

int C_CUIniFile::DeleteSection(const char* section) {
    const uint32_t s = LookupSection(section);
    if (s == C_IniStore::kNone) return 0;
    m_store.DeleteSection(s);
    return 1;
}

const char* C_CUIniFile::GetKeyName(int sectionIndex, int keyIndex) {
    if (sectionIndex < 0 || sectionIndex >= GetSectionCount()) {
        // The index goes into the section text, e.g. 'Section Index(7)', so GetErrorText shows
        // which index failed.
        SetError(INI_NO_SECTION, StringFormat("Section Index(%d)", sectionIndex).c_str(), "", {});
        return nullptr;
    }
    // A negative key index returns null without recording an error.
    if (keyIndex < 0) return nullptr;
    const uint32_t key =
        m_store.KeyAt(m_store.SectionAt(static_cast<size_t>(sectionIndex)), static_cast<uint32_t>(keyIndex));
    return key == C_IniStore::kNone ? nullptr : m_store.KeyName(key);
}

int C_CUIniFile::FindSection(const char* section) {
    const uint32_t s = LookupSection(section);
    if (s == C_IniStore::kNone) {
        SetError(INI_NO_SECTION, section ? section : "", "", {});
        return -1;
    }
    return m_store.SectionIndex(s);
}

int C_CUIniFile::GetKeyCount(const char* section) {
    const uint32_t s = LookupSection(section);
    // A missing section gives -1 and, unlike FindSection and GetKeyName, records no error.
    return s == C_IniStore::kNone ? -1 : static_cast<int>(m_store.KeyCount(s));
}
