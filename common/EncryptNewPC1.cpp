/*
 * Reads and writes the "WENC" container by overriding the header hooks of C_EncryptPC1, so the
 * base class's file operations (decipher, add key, remove key) run unchanged on the new layout.
 * Each record header is built by MakeRecordHeader and enciphered on its own with the current key
 * text, and each such call restarts the cipher. ReadHeader fills m_keyList, m_sourceName,
 * m_outputPath and m_dataLength, which MakeOutputPath, WriteHeader and the base key checks then
 * use. For ".wif" files, an ENC_BAD_HEADER from the base reader hands the work to a separate
 * C_EncryptPC1 given the same current key.
 */
#include "EncryptNewPC1.h"

#include "LeBytes.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

namespace {

// The four plain bytes every container starts with; unlike the records, they are not enciphered.
constexpr char kMagic[4] = {'W', 'E', 'N', 'C'};

// True when the file part of the path has exactly the extension ".wif" (lower case).
bool HasWifExtension(const char* path) {
    // A null path is not ".wif"; only '/' separates folders here, so a backslash stays part of the
    // name.
    if (!path) return false;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    // Case and position matter: "x.WIF" and "x.wif.bak" both give false, since only the text after
    // the last dot is compared.
    const char* dot = std::strrchr(name, '.');
    return dot && std::strcmp(dot, ".wif") == 0;
}

bool IsFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Splits "dir/name.ext" into "dir/", "name" and ".ext" (the extension from the last dot of the
// file part, so ".ext" alone has no name).
void SplitPath(const std::string& path, std::string& folder, std::string& name, std::string& ext) {
    // Example: "out/x.tar.gz" gives "out/", "x.tar" and ".gz"; "x" gives "", "x" and "".
    size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind('.');
    name = dot == std::string::npos ? file : file.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : file.substr(dot);
}

}  // namespace

std::array<uint8_t, 8> C_EncryptNewPC1::MakeRecordHeader(uint16_t tag, uint32_t length) {
    // The check word is minus the other three words: for tag 256 and length 0x00010005 it is 0 -
    // 256 - 1 - 5 = 65274, and 65274 + 256 + 5 + 1 = 65536.
    uint16_t check = static_cast<uint16_t>(0u - tag - (length >> 16) - (length & 0xFFFF));
    std::array<uint8_t, 8> header{};
    le::Put16(header.data(), check);
    le::Put16(header.data() + 2, tag);
    le::Put32(header.data() + 4, length);
    return header;
}

bool C_EncryptNewPC1::CheckRecordHeader(const std::array<uint8_t, 8>& header) {
    // The words are summed in 32 bits and only the low 16 bits are tested, so carries out of 16
    // bits don't matter; the length's halves come low then high, as Put32 wrote them.
    uint32_t sum = le::Get16(header.data()) + le::Get16(header.data() + 2) + le::Get16(header.data() + 4) +
                   le::Get16(header.data() + 6);
    return (sum & 0xFFFF) == 0;
}

std::string C_EncryptNewPC1::SafeFileName(const std::string& stored) {
    // Both '/' and '\\' count here, unlike the ".wif" test: "a/b\\c.txt" keeps "c.txt".
    size_t cut = stored.find_last_of("/\\");
    std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
    // A name ending in a separator leaves an empty part and is refused, as is any name holding a
    // zero byte.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) return {};
    return name;
}

bool C_EncryptNewPC1::WriteRecordHeader(std::FILE* file, uint16_t tag, uint32_t length) {
    std::array<uint8_t, 8> header = MakeRecordHeader(tag, length);
    // Enciphered in place; with no current key text nothing is written and the write fails.
    if (!EncryptBuffer(header.data(), header.data(), header.size())) return false;
    return WriteExact(file, header.data(), header.size());
}

bool C_EncryptNewPC1::ReadRecordHeader(std::FILE* file, uint16_t& tag, uint32_t& length) {
    std::array<uint8_t, 8> header{};
    // Fewer than 8 bytes left ends the header as invalid instead of reading past the end.
    if (BytesLeft(file) < header.size() || !ReadExact(file, header.data(), header.size())) return false;
    if (!DecryptBuffer(header.data(), header.data(), header.size())) return false;
    // Tag and length are trusted only once the four deciphered words add up to 0.
    if (!CheckRecordHeader(header)) return false;
    tag = le::Get16(header.data() + 2);
    length = le::Get32(header.data() + 4);
    return true;
}

bool C_EncryptNewPC1::ReadHeader(std::FILE* file) {
    // Results of an earlier read are cleared first, so a new read never mixes with the last
    // header.
    m_keyList.clear();
    m_sourceName.clear();
    m_outputPath.clear();
    m_dataLength = 0;
    char magic[4];
    // Without "WENC" the file is not this container; DecryptFile then sees ENC_BAD_HEADER from the
    // base reader.
    if (BytesLeft(file) < sizeof magic || !ReadExact(file, magic, sizeof magic) ||
        std::memcmp(magic, kMagic, sizeof magic) != 0) {
        return false;
    }
    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!ReadRecordHeader(file, tag, length)) break;
        uint64_t left = BytesLeft(file);
        if (tag == TAG_END) {
            // The data must be exactly as long as recorded: a shorter file was cut off.
            if (length != left) break;
            m_dataLength = length;
            return true;
        }
        // Example: a record claiming 300 bytes with 200 left is refused before any buffer is sized
        // by it.
        if (length > left) break;
        if (tag == TAG_NAME) {
            // The same 255-byte bound WriteHeader keeps.
            if (length > kMaxNameLength) break;
            std::vector<uint8_t> bytes(length);
            if (!ReadExact(file, bytes.data(), length)) break;
            // The name is deciphered from a fresh cipher state, then cut to its last path
            // component.
            m_sourceName = SafeFileName(DecipherText(bytes));
            if (m_sourceName.empty()) break;
            // The stored name is the output path until MakeOutputPath puts a folder before it.
            m_outputPath = m_sourceName;
        } else if (tag == TAG_KEY_COUNT) {
            uint8_t count[2];
            // The count's value is discarded; m_keyList grows by one per entry record instead.
            if (length != sizeof count || !ReadExact(file, count, sizeof count)) break;
        } else if (tag == TAG_KEY_ENTRY) {
            std::string key;
            // The record length is 2 plus the key text, and the text read must match it exactly: a
            // record of length 7 must hold a 5-byte key.
            if (length < 2 || !ReadKeyEntry(file, key, length - 2) || key.size() != length - 2) break;
            m_keyList.push_back(std::move(key));
        } else if (fseeko(file, static_cast<off_t>(length), SEEK_CUR) != 0) {
            break;
        }
    }
    // Reached only on failure: the caller gets false with an empty key list and name.
    m_keyList.clear();
    m_sourceName.clear();
    return false;
}

bool C_EncryptNewPC1::WriteKeyCount(std::FILE* file, int count) {
    // The count gets its own record header, always of length 2, before the base writes the masked
    // field.
    return WriteRecordHeader(file, TAG_KEY_COUNT, 2) && C_EncryptPC1::WriteKeyCount(file, count);
}

bool C_EncryptNewPC1::WriteKeyEntry(std::FILE* file, const std::string& key) {
    // Longer keys are refused before anything is written; the base reader would refuse them
    // anyway.
    if (key.size() > kMaxKeyLength) return false;
    return WriteRecordHeader(file, TAG_KEY_ENTRY, static_cast<uint32_t>(key.size() + 2)) &&
           C_EncryptPC1::WriteKeyEntry(file, key);
}

bool C_EncryptNewPC1::WriteHeader(std::FILE* file) {
    std::string name = SafeFileName(m_outputPath);
    // The name written is cut to its last component like a read one, and the data length must fit
    // the end record's 32 bits.
    if (name.empty() || name.size() > kMaxNameLength || m_dataLength > UINT32_MAX) return false;
    std::vector<uint8_t> nameBytes = EncipherText(name);
    if (!WriteExact(file, kMagic, sizeof kMagic) ||
        !WriteRecordHeader(file, TAG_NAME, static_cast<uint32_t>(nameBytes.size())) ||
        !WriteExact(file, nameBytes.data(), nameBytes.size()) ||
        !WriteKeyCount(file, static_cast<int>(m_keyList.size()))) {
        return false;
    }
    for (const std::string& key : m_keyList) {
        if (!WriteKeyEntry(file, key)) return false;
    }
    // m_dataLength is set by RunEncrypt from the source before WriteHeader, or kept from
    // ReadHeader when a key list is rewritten; the data follows this record directly.
    return WriteRecordHeader(file, TAG_END, static_cast<uint32_t>(m_dataLength));
}

void C_EncryptNewPC1::MakeOutputPath(const char* source, const char* requested, std::string& output) {
    std::string target = requested ? requested : "";
    std::string folder, name, ext;
    // An existing folder is taken whole, with or without a trailing '/'; any other target is split
    // into folder, name and extension.
    if (IsFolder(target)) {
        folder = target.back() == '/' ? target : target + "/";
    } else {
        SplitPath(target, folder, name, ext);
    }
    // A target without a folder part takes the source's folder: "in/a.wif" gives "in/".
    if (folder.empty()) {
        std::string sourceName, sourceExt;
        SplitPath(source ? source : "", folder, sourceName, sourceExt);
    }
    std::string storedFolder, storedName, storedExt;
    SplitPath(m_sourceName, storedFolder, storedName, storedExt);

    // Example: stored "data.wmd", source "in/a.wif": target "" gives "in/data.wmd", target
    // "out/report" (not a folder) gives "out/report.wmd", target "out/r.txt" gives "out/r.txt";
    // with no stored name the output is empty, which the base decrypt refuses.
    if (name.empty()) {
        output = m_sourceName.empty() ? std::string() : folder + m_sourceName;
    } else {
        output = folder + name + (ext.empty() ? storedExt : ext);
    }
}

bool C_EncryptNewPC1::IsEncrypted(const char* path, int* keyCount, int* sizeFigure) {
    // The base call reads through this class's ReadHeader, so it tests for the container; it also
    // answers true for a file that can't be opened or when there is no key.
    if (C_EncryptPC1::IsEncrypted(path, keyCount, sizeFigure)) return true;
    if (!HasWifExtension(path)) return false;
    // The old-format object keeps its own key, so it is handed this object's current key before
    // each use.
    m_oldFormat.SetCurrentKey(m_currentKey.c_str());
    return m_oldFormat.IsEncrypted(path, keyCount, sizeFigure);
}

int C_EncryptNewPC1::DecryptFile(const char* source, std::string& target, const char* key,
                                 I_ProgressCallback* progress) {
    int result = C_EncryptPC1::DecryptFile(source, target, key, progress);
    // Only a bad header on a ".wif" file falls back; a wrong key or failed write in the container
    // is returned as it is.
    if (result != ENC_BAD_HEADER || !HasWifExtension(source)) return result;
    m_oldFormat.SetCurrentKey(m_currentKey.c_str());
    result = m_oldFormat.DecryptFile(source, target, key, progress);
    // The old reader's output path (the source with ".wmd") becomes this object's, matching the
    // target it returned.
    m_outputPath = m_oldFormat.OutputPath();
    return result;
}
