/*
 * Implements the PC1 byte cipher and C_EncryptPC1's file operations on top of it. Each file
 * operation opens the source as a regular file, needs a current key text, reads the header through
 * the virtual ReadHeader and writes through WriteHeader, so a derived class can change the header
 * layout while the data path stays the same. Data is streamed in 64 KiB chunks through m_pc1, or
 * through two local ciphers when keys are added or removed, and each output goes through
 * platform::SafeReplace, ended by Commit. The header routines share m_keyList, m_outputPath and
 * m_dataLength with the operations that call them.
 */
#include "EncryptPC1.h"

#include "CipherKeys.h"
#include "LeBytes.h"
#include "ProgressCallback.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The format's key-derivation table: the key bytes before the key text is mixed in.
constexpr uint8_t kKeyTable[16] = {0x24, 0x3F, 0x6A, 0x88, 0x85, 0xA3, 0x08, 0xD3,
                                   0x13, 0x19, 0x8A, 0x2E, 0x03, 0x70, 0x73, 0x44};

// Size of each read, cipher and write step; a file of any length passes through this one buffer.
constexpr size_t kChunk = 64 * 1024;

using platform::FilePtr;

FilePtr OpenRead(const char* path) {
    // A null or empty path opens nothing, and the callers report ENC_SOURCE_OPEN.
    if (!path || !*path) return nullptr;
    // Neither a folder nor a FIFO or device is a file to decipher (a FIFO would block the open).
    return FilePtr(platform::OpenRegularFile(path));
}

bool SameFile(const std::string& a, const std::string& b) {
    // With an error_code, equivalent does not throw; a target not yet there gives false.
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Enciphers or deciphers everything from the source's position to its end into target.
// False when reading or writing fails.
bool RunStream(C_PC1Cipher& pc1, bool encipher, std::FILE* source, std::FILE* target, uint64_t length,
               I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    if (progress) agent.Begin(length);
    std::vector<uint8_t> buffer(kChunk);
    uint64_t left = length;
    bool ok = true;
    while (left > 0) {
        // The last chunk is shorter: 150000 bytes run as 65536, 65536 and 18928.
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, kChunk));
        // A short read, as from a file shorter than length, stops the stream with failure.
        if (std::fread(buffer.data(), 1, n, source) != n) {
            ok = false;
            break;
        }
        // In place: Encipher and Decipher accept the same buffer as source and target.
        if (encipher) pc1.Encipher(buffer.data(), buffer.data(), n);
        else pc1.Decipher(buffer.data(), buffer.data(), n);
        if (std::fwrite(buffer.data(), 1, n, target) != n) {
            ok = false;
            break;
        }
        if (progress) {
            // One Step per byte keeps the count in the same unit as the total given to Begin.
            for (size_t i = 0; i < n; ++i) agent.Step();
        }
        left -= n;
    }
    // Any failure, reading or writing, reaches the progress callback as ENC_TARGET_CREATE.
    if (progress) agent.Finish(ok ? ENC_OK : ENC_TARGET_CREATE);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PC1

namespace {

// The eight 16-bit key words for each running byte m (key bytes = table ^ m). The second byte of
// each word counts as a signed byte: a value of 128 or more makes the word 256 lower than the
// plain sum. Files of this format depend on it.
struct S_WordTable {
    // Filled once per running byte so that Assemble only indexes a row instead of rebuilding key
    // words for every byte.
    uint16_t words[256][8];
};

constexpr S_WordTable MakeWordTable() {
    S_WordTable t{};
    for (int m = 0; m < 256; ++m) {
        for (int k = 0; k < 8; ++k) {
            int high = kKeyTable[2 * k] ^ m;
            int low = kKeyTable[2 * k + 1] ^ m;
            // Example with made-up bytes high 0x12 and low 0x90 (144): 0x12 * 256 + 144 - 256 =
            // 4496, which is 0x1190 rather than the plain 0x1290.
            t.words[m][k] = static_cast<uint16_t>(high * 256 + (low >= 128 ? low - 256 : low));
        }
    }
    return t;
}

// Built at compile time: 256 rows of 8 words of 2 bytes is 4096 bytes.
constexpr S_WordTable kWords = MakeWordTable();

}  // namespace

void C_PC1Cipher::Start(const std::string& keyText) {
    m_mix = 0;
    // Every key byte is table ^ each character, so only the exclusive-or of all characters is
    // kept; the empty text gives 0.
    for (char c : keyText) m_mix ^= static_cast<uint8_t>(c);
    // Both running words restart at 0, so two Starts with the same text give the same key stream.
    m_si = 0;
    m_x1a2 = 0;
}

// The published code step with constants 20021 and 346, its register moves folded: for step i
// with key word w it sets si = 346 w, x1a2 = 346 w + 20021 (x1a2 + i) + old si, and the new key
// word 20021 w + 1 (which the next step chains with its own word); it yields word ^ x1a2.
uint16_t C_PC1Cipher::Assemble() {
    // m_mix is a uint8_t, so it always picks one of the 256 rows.
    const uint16_t* words = kWords.words[m_mix];
    uint32_t si = m_si;
    uint32_t x1a2 = m_x1a2;
    uint32_t chained = 0;
    uint16_t inter = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        // Step 0 uses its table word as it is; later steps fold the previous step's 20021 w + 1
        // into their word.
        uint32_t w = (i == 0 ? words[0] : (chained ^ words[i])) & 0xFFFF;
        uint32_t newSi = (346 * w) & 0xFFFF;
        // Sums are taken in 32 bits and masked to 16, giving 16-bit wraparound.
        x1a2 = (newSi + 20021 * ((x1a2 + i) & 0xFFFF) + si) & 0xFFFF;
        si = newSi;
        chained = (20021 * w + 1) & 0xFFFF;
        inter = static_cast<uint16_t>(inter ^ chained ^ x1a2);
    }
    // Only si and x1a2 carry over to the next byte; chained restarts at 0 for each byte.
    m_si = static_cast<uint16_t>(si);
    m_x1a2 = static_cast<uint16_t>(x1a2);
    return inter;
}

void C_PC1Cipher::Encipher(const uint8_t* src, uint8_t* dst, size_t n) {
    // Strictly in order, since each byte's key stream depends on all plain bytes before it; src[i]
    // is read before dst[i] is written, so the buffers may alias.
    for (size_t i = 0; i < n; ++i) dst[i] = EncipherByte(src[i]);
}

void C_PC1Cipher::Decipher(const uint8_t* src, uint8_t* dst, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = DecipherByte(src[i]);
}

// ---------------------------------------------------------------------------------------------
// C_EncryptPC1

C_EncryptPC1::C_EncryptPC1() {
    std::string key;
    // On failure m_keyError keeps the text from GetCipherKey and the current key stays empty.
    if (GetCipherKey(E_CipherKey::Default, key, &m_keyError)) SetCurrentKey(key.c_str());
}

void C_EncryptPC1::SetCurrentKey(const char* key) {
    m_currentKey.assign(key ? key : "");
    // Longer texts are cut to 255 characters, not refused.
    if (m_currentKey.size() > kMaxCurrentKeyLength) m_currentKey.resize(kMaxCurrentKeyLength);
    // A non-empty key clears the earlier default-key error; an empty one keeps it.
    if (!m_currentKey.empty()) m_keyError.clear();
}

bool C_EncryptPC1::EncryptBuffer(const void* source, void* target, size_t length) {
    // Each call restarts the cipher from the current key text, so enciphering two halves in two
    // calls differs from enciphering them in one.
    if (m_currentKey.empty()) return false;
    m_pc1.Start(m_currentKey);
    m_pc1.Encipher(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(target), length);
    return true;
}

bool C_EncryptPC1::DecryptBuffer(const void* source, void* target, size_t length) {
    if (m_currentKey.empty()) return false;
    m_pc1.Start(m_currentKey);
    m_pc1.Decipher(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(target), length);
    return true;
}

uint64_t C_EncryptPC1::BytesLeft(std::FILE* file) {
    struct stat st {};
    // The bound every header length is checked against, so a stored length can't size a buffer
    // beyond the file.
    if (fstat(fileno(file), &st) != 0) return 0;
    off_t pos = ftello(file);
    // A position past the end, or one that can't be told, counts as nothing left.
    if (pos < 0 || pos > st.st_size) return 0;
    return static_cast<uint64_t>(st.st_size - pos);
}

bool C_EncryptPC1::ReadExact(std::FILE* file, void* data, size_t n) {
    // Zero bytes always succeed, even with the null data pointer of an empty vector.
    return n == 0 || std::fread(data, 1, n, file) == n;
}

bool C_EncryptPC1::WriteExact(std::FILE* file, const void* data, size_t n) {
    return n == 0 || std::fwrite(data, 1, n, file) == n;
}

std::vector<uint8_t> C_EncryptPC1::EncipherText(const std::string& text) {
    std::vector<uint8_t> out(text.begin(), text.end());
    EncryptBuffer(out.data(), out.data(), out.size());
    return out;
}

std::string C_EncryptPC1::DecipherText(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> plain(bytes.size());
    DecryptBuffer(bytes.data(), plain.data(), bytes.size());
    return std::string(plain.begin(), plain.end());
}

bool C_EncryptPC1::ReadKeyEntry(std::FILE* file, std::string& key, size_t maxLength) {
    uint8_t field[2];
    if (BytesLeft(file) < 2 || !ReadExact(file, field, 2)) return false;
    // Unmasked before use: a stored 0xA55F means length 5.
    size_t length = static_cast<uint16_t>(le::Get16(field) ^ kHeaderMask);
    // Three bounds: the format's 36, the caller's limit (the exact record size in the container)
    // and the bytes left.
    if (length > kMaxKeyLength || length > maxLength || length > BytesLeft(file)) return false;
    std::vector<uint8_t> bytes(length);
    if (!ReadExact(file, bytes.data(), length)) return false;
    // Key entries are deciphered under the current key text, not under key 0.
    key = DecipherText(bytes);
    // A zero byte would end the key early wherever it is handed on as a C text.
    return key.find('\0') == std::string::npos;
}

bool C_EncryptPC1::ReadHeader(std::FILE* file) {
    m_keyList.clear();
    uint8_t field[2];
    if (BytesLeft(file) < 2 || !ReadExact(file, field, 2)) return false;
    // Example: a stored 0xA558 gives 2 keys.
    size_t count = static_cast<uint16_t>(le::Get16(field) ^ kHeaderMask);
    // Each entry needs at least its 2-byte length, so a count that can't fit is refused before the
    // loop.
    if (count * 2 > BytesLeft(file)) return false;
    for (size_t i = 0; i < count; ++i) {
        std::string key;
        if (!ReadKeyEntry(file, key, kMaxKeyLength)) {
            // A bad entry clears the partial list, so callers never see half a header.
            m_keyList.clear();
            return false;
        }
        m_keyList.push_back(std::move(key));
    }
    return true;
}

bool C_EncryptPC1::WriteKeyCount(std::FILE* file, int count) {
    uint8_t field[2];
    // A count above 65535 is cut to its low 16 bits by the cast.
    le::Put16(field, static_cast<uint16_t>(static_cast<uint16_t>(count) ^ kHeaderMask));
    return WriteExact(file, field, 2);
}

bool C_EncryptPC1::WriteKeyEntry(std::FILE* file, const std::string& key) {
    uint8_t field[2];
    // The length written is the plain text size; the enciphered text has the same size.
    le::Put16(field, static_cast<uint16_t>(static_cast<uint16_t>(key.size()) ^ kHeaderMask));
    std::vector<uint8_t> bytes = EncipherText(key);
    return WriteExact(file, field, 2) && WriteExact(file, bytes.data(), bytes.size());
}

bool C_EncryptPC1::WriteHeader(std::FILE* file) {
    if (!WriteKeyCount(file, static_cast<int>(m_keyList.size()))) return false;
    for (const std::string& key : m_keyList) {
        if (!WriteKeyEntry(file, key)) return false;
    }
    return true;
}

void C_EncryptPC1::MakeOutputPath(const char* source, const char*, std::string& output) {
    std::filesystem::path p(source ? source : "");
    // Example: "in/a.wif" and "in/a" both become "in/a.wmd".
    p.replace_extension(".wmd");
    output = p.string();
}

bool C_EncryptPC1::IsEncrypted(const char* path, int* keyCount, int* sizeFigure) {
    FilePtr file = OpenRead(path);
    // Without the default key no header can be read; the caller's deciphering step reports why.
    if (!file || m_currentKey.empty()) return true;
    // A header that this class's layout can't read means the file is not enciphered.
    if (!ReadHeader(file.get())) return false;
    // Example: keys "ab" and "c" give 2 + 3 + 2 = 7.
    int figure = 2;
    for (const std::string& key : m_keyList) figure += static_cast<int>(key.size()) + 1;
    if (keyCount) *keyCount = static_cast<int>(m_keyList.size());
    if (sizeFigure) *sizeFigure = figure;
    return true;
}

int C_EncryptPC1::GetKeyList(const char* path, std::string& keys) {
    FilePtr file = OpenRead(path);
    if (!file) return ENC_SOURCE_OPEN;
    if (m_currentKey.empty()) return ENC_KEY_UNUSABLE;
    if (!ReadHeader(file.get())) return ENC_BAD_HEADER;
    // On every error return above, keys is left as it was.
    keys.clear();
    for (const std::string& key : m_keyList) {
        keys += key;
        keys.push_back('\0');
    }
    // With no keys the text is two zero bytes; with "ab" and "c" it is "ab\0c\0\0".
    if (m_keyList.empty()) keys.push_back('\0');
    keys.push_back('\0');
    return ENC_OK;
}

bool C_EncryptPC1::CheckKey(const char* key, std::string& dataKey) const {
    if (m_keyList.empty()) {
        // Without a key list nothing can be checked: the given key deciphers the data, or the
        // current key text when none is given.
        dataKey = key ? key : m_currentKey;
        return true;
    }
    if (!key) return false;
    // Any listed key is accepted, but the data is always deciphered with key 0.
    if (std::find(m_keyList.begin(), m_keyList.end(), std::string(key)) == m_keyList.end()) return false;
    dataKey = m_keyList.front();
    return true;
}

int C_EncryptPC1::EncryptFile(const char* source, const char* target, const char* key, I_ProgressCallback* progress) {
    // Stored so that the container's WriteHeader can take the file name from the source path.
    m_outputPath = source ? source : "";
    return RunEncrypt(source, target, key, progress);
}

int C_EncryptPC1::RunEncrypt(const char* source, const char* target, const char* key, I_ProgressCallback* progress) {
    FilePtr in = OpenRead(source);
    if (!in) return ENC_SOURCE_OPEN;
    if (m_currentKey.empty()) return ENC_KEY_UNUSABLE;
    // A key longer than 36 bytes would not fit a header entry.
    if (key && std::strlen(key) > kMaxKeyLength) return ENC_KEY_UNUSABLE;
    std::string targetPath = target ? target : "";
    // Writing over the source would destroy data still being read.
    if (targetPath.empty() || SameFile(source, targetPath)) return ENC_TARGET_CREATE;

    m_keyList.clear();
    // A null key leaves the list empty: the header then holds count 0 and the data goes under the
    // current key text.
    if (key) m_keyList.emplace_back(key);
    // The whole rest of the source is the data; the container writes this length into its end
    // record.
    m_dataLength = BytesLeft(in.get());

    platform::SafeReplace out(targetPath);
    if (!out.Ok() || !WriteHeader(out.Stream())) return ENC_TARGET_CREATE;
    // Started only after WriteHeader, since enciphering the header through EncryptBuffer restarts
    // m_pc1 itself.
    m_pc1.Start(key ? std::string(key) : m_currentKey);
    if (!RunStream(m_pc1, true, in.get(), out.Stream(), m_dataLength, progress)) return ENC_TARGET_CREATE;
    if (!out.Commit()) return ENC_TARGET_CREATE;
    return ENC_OK;
}

int C_EncryptPC1::DecryptFile(const char* source, std::string& target, const char* key, I_ProgressCallback* progress) {
    bool outputKnown = false;
    int result = RunDecrypt(source, target, key, progress, outputKnown);
    // target is replaced once the header was read, even when a later step fails, so the caller
    // sees which file was meant.
    if (outputKnown) target = m_outputPath;
    return result;
}

int C_EncryptPC1::RunDecrypt(const char* source, std::string& target, const char* key, I_ProgressCallback* progress,
                             bool& outputKnown) {
    FilePtr in = OpenRead(source);
    if (!in) return ENC_SOURCE_OPEN;
    if (m_currentKey.empty()) return ENC_KEY_UNUSABLE;
    if (!ReadHeader(in.get())) return ENC_BAD_HEADER;
    std::string output;
    // The requested target goes in as text; the old format ignores it, the container builds on it.
    MakeOutputPath(source, target.c_str(), output);
    m_outputPath = output;
    outputKnown = true;
    std::string dataKey;
    // Checked after the path is known, so a wrong key still reports the output path.
    if (!CheckKey(key, dataKey)) return ENC_WRONG_KEY;
    // Writing the plain file over its own enciphered source would lose the source.
    if (output.empty() || SameFile(source, output)) return ENC_TARGET_CREATE;
    // Only the file the caller named may be replaced: a name made from the source or stored in
    // the header never takes the place of a file that is there.
    std::error_code ec;
    // symlink_status does not follow links, so a link at that place, even one pointing nowhere,
    // also blocks the write.
    if (output != target && std::filesystem::exists(std::filesystem::symlink_status(output, ec)))
        return ENC_TARGET_CREATE;

    platform::SafeReplace out(output);
    if (!out.Ok()) return ENC_TARGET_CREATE;
    // Started only after ReadHeader, whose key deciphering restarted m_pc1.
    m_pc1.Start(dataKey);
    // After the header, what is left is the data; the container's ReadHeader has already required
    // it to match its end record.
    if (!RunStream(m_pc1, false, in.get(), out.Stream(), BytesLeft(in.get()), progress)) return ENC_TARGET_CREATE;
    if (!out.Commit()) return ENC_TARGET_CREATE;
    return ENC_OK;
}

int C_EncryptPC1::RewriteWithHeader(const std::string& givenPath, std::FILE* source, const std::string* dataKey,
                                    const std::string* newDataKey) {
    struct stat st {};
    // The source must still answer fstat before the target is opened.
    if (fstat(fileno(source), &st) != 0) return ENC_SOURCE_OPEN;
    platform::SafeReplace out(givenPath);
    // WriteHeader writes the updated m_keyList; the data length is still the one ReadHeader
    // recorded.
    if (!out.Ok() || !WriteHeader(out.Stream())) return ENC_TEMP_CREATE;

    // The source sits right after its old header, so what remains is the data.
    uint64_t left = BytesLeft(source);
    C_PC1Cipher decipher;
    C_PC1Cipher encipher;
    // With both keys the data is re-enciphered; otherwise it is copied byte for byte and stays
    // under its key.
    bool recipher = dataKey && newDataKey;
    if (recipher) {
        decipher.Start(*dataKey);
        encipher.Start(*newDataKey);
    }
    std::vector<uint8_t> buffer(kChunk);
    while (left > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, kChunk));
        if (!ReadExact(source, buffer.data(), n)) return ENC_SOURCE_OPEN;
        if (recipher) {
            // One byte at a time from the old key to the new one: the plain data exists only here.
            for (size_t i = 0; i < n; ++i) buffer[i] = encipher.EncipherByte(decipher.DecipherByte(buffer[i]));
        }
        if (!WriteExact(out.Stream(), buffer.data(), n)) return ENC_TEMP_CREATE;
        left -= n;
    }
    // Commit is reached only after all data is copied; each earlier return skips it.
    if (!out.Commit()) return ENC_TEMP_CREATE;
    return ENC_OK;
}

int C_EncryptPC1::AddKey(const char* path, const char* key, const char* newKey) {
    FilePtr in = OpenRead(path);
    if (!in) return ENC_SOURCE_OPEN;
    if (m_currentKey.empty()) return ENC_KEY_UNUSABLE;
    if (!ReadHeader(in.get())) return ENC_BAD_HEADER;
    // Checked after the header, so a bad file is reported first.
    if (!newKey || std::strlen(newKey) > kMaxKeyLength) return ENC_KEY_UNUSABLE;
    std::string added = newKey;

    if (m_keyList.empty()) {
        // A file without keys is re-enciphered under the new key, which becomes its key 0.
        std::string dataKey = key ? std::string(key) : m_currentKey;
        m_keyList.push_back(added);
        int result = RewriteWithHeader(path, in.get(), &dataKey, &added);
        // As the result codes list, a successful rewrite here returns ENC_SOURCE_OPEN, not ENC_OK.
        return result == ENC_OK ? ENC_SOURCE_OPEN : result;
    }
    // Only key 0 may add keys; a null key is refused.
    if (!key || m_keyList.front() != key) return ENC_WRONG_KEY;
    // A key already listed gives ENC_SOURCE_OPEN and leaves the file untouched.
    if (std::find(m_keyList.begin(), m_keyList.end(), added) != m_keyList.end()) return ENC_SOURCE_OPEN;
    m_keyList.push_back(added);
    // The data stays under key 0, so only the header changes.
    return RewriteWithHeader(path, in.get(), nullptr, nullptr);
}

int C_EncryptPC1::RemoveKey(const char* path, const char* key, const char* oldKey) {
    FilePtr in = OpenRead(path);
    if (!in) return ENC_SOURCE_OPEN;
    if (m_currentKey.empty()) return ENC_KEY_UNUSABLE;
    if (!ReadHeader(in.get())) return ENC_BAD_HEADER;
    // A keyless file has nothing to remove, and that counts as success.
    if (m_keyList.empty()) return ENC_OK;
    if (!key || m_keyList.front() != key) return ENC_WRONG_KEY;
    if (!oldKey) return ENC_KEY_NOT_LISTED;
    std::string removed = oldKey;
    // The search starts after key 0, so key 0 is never removed; naming it gives
    // ENC_KEY_NOT_LISTED.
    auto it = std::find(m_keyList.begin() + 1, m_keyList.end(), removed);
    if (it == m_keyList.end()) return ENC_KEY_NOT_LISTED;
    m_keyList.erase(it);
    // The removed key only leaves the header; the data stays under key 0.
    return RewriteWithHeader(path, in.get(), nullptr, nullptr);
}
