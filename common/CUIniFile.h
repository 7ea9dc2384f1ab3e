// C_CUIniFile: an INI text file read into memory and answered by typed questions: texts, numbered
// text lists, integers, doubles, and paths resolved against the file's own folder and tested for
// existence. Changes (set, clear, delete) stay in memory; there is no save.
//
// The file: "[Section]" lines open (or reopen) a section; "key = value" lines fill it, a later key
// replacing an earlier one; ";" starts a comment anywhere on a line; lines are trimmed; section and
// key names compare without regard to case; lines before the first section and lines without "="
// are ignored; CRLF and LF files read alike. A file enciphered in the "WENC" form is read through
// a private deciphered copy (key "Settings" of Cipher.ini) that is removed before Open returns.
//
// Path values are stored as "relative,absolute" (DualPath); read with a tested path type, the
// relative form, resolved against the INI file's folder, wins when it exists.
//
//   C_CUIniFile ini("/proj/set.ini");
//   if (!ini.Open()) report(ini.GetErrorText());
//   const char* wav = ini.GetString("Sound", "File", INI_PATH_FILE_MUST_EXIST, 0);
//   int rate = ini.GetInt("Sound", "Rate", 16000);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "CUString.h"
#include "CUStringList.h"
#include "IniStore.h"

// Path types of the get operations.
enum : int {
    INI_PATH_NONE = 0,               // the text as stored
    INI_PATH_FILE_SHOULD_EXIST = 3,  // resolved and tested; a missing file is reported, the value kept
    INI_PATH_DIR_SHOULD_EXIST = 4,   // as 3, for a folder
    INI_PATH_FILE_MUST_EXIST = 5,    // resolved and tested; a missing file is error 3
    INI_PATH_DIR_MUST_EXIST = 6,     // resolved and tested; a missing folder is error 4
};

// Error codes.
enum : int {
    INI_OK = 0,
    INI_NO_SECTION = 1,
    INI_NO_KEY = 2,
    INI_NOT_A_FILE = 3,
    INI_NOT_A_FOLDER = 4,
};

class I_CUIniFile {
public:
    virtual const char* GetFileName() = 0;
    // The value (resolved for path types other than 0), valid until the next GetString of this
    // object; null on failure. msgMode: 0 silent, 1 message box, 2 message record, 3 console.
    virtual const char* GetString(const char* section, const char* key, int pathType, int msgMode) = 0;
    // The values of keyPrefix1, keyPrefix2, ... up to the first missing number, in the object's
    // result list (valid until the next GetStringList).
    virtual I_CUStringList* GetStringList(const char* section, const char* keyPrefix, int pathType, int msgMode) = 0;
    // The leading integer of the value, held within int (a longer one reads as INT_MAX or INT_MIN),
    // or the default when the section or key is missing.
    virtual int GetInt(const char* section, const char* key, int defaultValue) = 0;
    // The leading number of the value (C notation whatever the locale), or the default.
    virtual double GetDouble(const char* section, const char* key, double defaultValue) = 0;
    // Sets a key; a missing section or key is created only with `create`. With `storeRelative`
    // the value is stored as "relative,absolute". 1 on success.
    virtual int SetString(const char* section, const char* key, const char* value, int create, int storeRelative,
                          int reserved) = 0;
    // Writes keyPrefix1..N from the list, then empties keyPrefixN+1, ... as long as they exist.
    virtual int SetStringList(const char* section, const char* keyPrefix, I_CUStringList* list, int create,
                              int storeRelative, int reserved) = 0;
    virtual int SetInt(const char* section, const char* key, int value, int create) = 0;
    // Stores the value as "%e" (C notation whatever the locale).
    virtual int SetDouble(const char* section, const char* key, double value, int create) = 0;
    virtual int GetErrorCode() = 0;
    virtual const char* GetErrorText() = 0;
    virtual int GetSectionCount() = 0;
    // Name of the section at an index in creation order, or null.
    virtual const char* GetSectionName(int index) = 0;
    // Frees the key's value (the key stays and reads as ""); 1 when the key existed.
    virtual int ClearKey(const char* section, const char* key) = 0;
    // Removes a section with its keys (later sections move down one index); 1 when it existed.
    virtual int DeleteSection(const char* section) = 0;
    // Name of a key of the section at sectionIndex, in the order the keys were added (file order).
    virtual const char* GetKeyName(int sectionIndex, int keyIndex) = 0;
    // Index of the section, or -1 with error code 1.
    virtual int FindSection(const char* section) = 0;
    virtual ~I_CUIniFile() = default;
};

class C_CUIniFile : public I_CUIniFile {
public:
    C_CUIniFile();
    explicit C_CUIniFile(const char* path);
    ~C_CUIniFile() override;
    C_CUIniFile(const C_CUIniFile&) = delete;
    C_CUIniFile& operator=(const C_CUIniFile&) = delete;

    // Sets the path (null gives ""); nothing is read.
    void SetFileName(const char* path);
    // Reads the file at the path; 1 on success, 0 with an error text on failure. A UTF-8 mark
    // before the first line is passed over; UTF-16 or binary content is refused, the error text
    // saying what it is ("Unable to open ini file!! (it is UTF-16 text, not UTF-8)").
    int Open();
    // Reads INI text directly (the file path still names the base folder of path values); a
    // UTF-8 mark at its start is passed over.
    void LoadText(const std::string& text);
    // Number of keys of the section, -1 when it is missing.
    int GetKeyCount(const char* section);

    const char* GetFileName() override;
    const char* GetString(const char* section, const char* key, int pathType, int msgMode) override;
    I_CUStringList* GetStringList(const char* section, const char* keyPrefix, int pathType, int msgMode) override;
    int GetInt(const char* section, const char* key, int defaultValue) override;
    double GetDouble(const char* section, const char* key, double defaultValue) override;
    int SetString(const char* section, const char* key, const char* value, int create, int storeRelative,
                  int reserved) override;
    int SetStringList(const char* section, const char* keyPrefix, I_CUStringList* list, int create, int storeRelative,
                      int reserved) override;
    int SetInt(const char* section, const char* key, int value, int create) override;
    int SetDouble(const char* section, const char* key, double value, int create) override;
    int GetErrorCode() override;
    const char* GetErrorText() override;
    int GetSectionCount() override;
    const char* GetSectionName(int index) override;
    int ClearKey(const char* section, const char* key) override;
    int DeleteSection(const char* section) override;
    const char* GetKeyName(int sectionIndex, int keyIndex) override;
    int FindSection(const char* section) override;

    // The folder against which relative path values resolve: the file's folder with a "/".
    std::string BaseFolder() const;
    // Resolves a path value against a base folder ("\" read as "/", "." and ".." folded; an empty
    // path is the base folder itself; an absolute path stays) and tests it as the path type asks,
    // reporting a failed test in msgMode. Answers false when the test fails.
    static bool ResolvePathValue(const std::string& baseFolder, const std::string& path, int pathType, int msgMode,
                                 std::string& resolved);
    // The DualPath form of a path for an INI file in baseFolder: "./sub/a.wav,/base/sub/a.wav".
    static std::string MakeDualPath(const std::string& baseFolder, const std::string& path);

private:
    // The section's id in the store, or C_IniStore::kNone.
    uint32_t LookupSection(const char* section) const;
    // The core of the get operations: the stored or resolved value into `out`.
    bool Lookup(const char* section, const char* key, int pathType, int msgMode, std::string& out);
    void SetError(int code, const char* section, const char* key, const std::string& value);
    void Clear();
    // The file's text into the store; false with why not (a read error, or no profile text).
    bool ReadFile(const std::string& path, std::string& why);
    // Reads one line into the store; `current` is the section the line is in (kNone before the first).
    void ParseLine(std::string_view line, uint32_t& current);

    int m_errorCode = INI_OK;
    C_CUString m_errorText;
    C_CUString m_errorSection, m_errorKey, m_errorValue;
    // Set by a failed Open and cleared by the next operation that sets an error code, so the
    // error text tells why Open failed.
    C_CUString m_openError;
    C_CUString m_path;
    C_IniStore m_store;
    C_CUString m_result;
    C_CUStringList m_resultList;
};
