// The PC1 file and buffer cipher and its enciphered-file header.
//
// PC1 is a byte stream cipher with a 16-byte key handled as eight 16-bit words; every plain byte
// is fed back into the key bytes, so each byte depends on all bytes before it. A key text becomes
// the 16 key bytes through a fixed table of this format (every table byte exclusive-or every
// character of the text). Each buffer operation and each file stream starts from a fresh state.
//
// Old enciphered-file header (C_EncryptPC1's own file format), little-endian:
//   u16 key count ^ mask, then per key: u16 length ^ mask and the key text enciphered under the
//   current key text (the default key); then the data enciphered under key 0 (or, with no key,
//   under the current key text). Key texts are at most 36 bytes.
//
//   C_EncryptPC1 pc1;                                   // current key: "Default" of Cipher.ini
//   pc1.SetCurrentKey(ledKey);
//   pc1.DecryptBuffer(chunk, plain, length);
//
// Readers of enciphered files use C_EncryptNewPC1 (EncryptNewPC1.h), which writes and reads the
// newer "WENC" container and falls back to this format for ".wif" files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class I_ProgressCallback;

// Results of the file operations.
enum E_EncryptResult : int {
    ENC_OK = 0,
    ENC_SOURCE_OPEN = 1,     // the source cannot be opened (AddKey: new key already listed, or a
                             // file without keys was re-enciphered under the new key)
    ENC_TARGET_CREATE = 2,   // the target cannot be created or written
    ENC_TEMP_CREATE = 3,     // the temporary file beside the target cannot be created
    ENC_WRONG_KEY = 4,       // the key is not key 0 (deciphering: none of the file's keys)
    ENC_KEY_NOT_LISTED = 5,  // the key to remove is not in the list
    ENC_BAD_HEADER = 6,      // the header is not valid
    ENC_KEY_UNUSABLE = 7,    // the default key is missing from Cipher.ini, or a key is too long
};

// The bare PC1 cipher: one key, one stream.
//
// Every key byte starts as the format's table byte exclusive-or the key text's characters, and
// every plain byte is mixed into all 16 key bytes alike; so the 16 key bytes are always the table
// exclusive-or one running byte, which is all this class keeps of them (with the eight key words
// for each value of that byte computed once). The two running 16-bit words are the rest of the
// state.
class C_PC1Cipher {
public:
    // Derives the key bytes from the text and resets the running state.
    void Start(const std::string& keyText);
    uint8_t EncipherByte(uint8_t plain) {
        uint16_t inter = Assemble();
        m_mix ^= plain;
        return static_cast<uint8_t>(plain ^ (inter >> 8) ^ (inter & 0xFF));
    }
    uint8_t DecipherByte(uint8_t cipher) {
        uint16_t inter = Assemble();
        uint8_t plain = static_cast<uint8_t>(cipher ^ (inter >> 8) ^ (inter & 0xFF));
        m_mix ^= plain;
        return plain;
    }
    // Runs n bytes from src to dst; the two may be the same buffer.
    void Encipher(const uint8_t* src, uint8_t* dst, size_t n);
    void Decipher(const uint8_t* src, uint8_t* dst, size_t n);

private:
    // The eight chained code steps of one key-stream byte; answers their combined result.
    uint16_t Assemble();

    uint8_t m_mix = 0;  // what every key byte holds beyond the format's table byte
    uint16_t m_si = 0;  // the two running words
    uint16_t m_x1a2 = 0;
};

// The cipher's file and buffer operations, in their fixed order.
class I_Encrypt {
public:
    virtual void Release() = 0;
    // True when the file carries the class's header; also for a null path or a file that
    // cannot be opened. keyCount and sizeFigure (either may be null) get the number of keys
    // and 2 plus, for each key, its length plus 1.
    virtual bool IsEncrypted(const char* path, int* keyCount, int* sizeFigure) = 0;
    // The file's key texts, each followed by a zero byte, and one more zero byte at the end.
    // 0, 1 (cannot open) or 6 (bad header).
    virtual int GetKeyList(const char* path, std::string& keys) = 0;
    // Enciphers source into target under key (null: no key list, data under the current key).
    virtual int EncryptFile(const char* source, const char* target, const char* key, I_ProgressCallback* progress) = 0;
    // Deciphers source; target holds the requested output on entry and the path actually
    // written on return (once the header was read).
    virtual int DecryptFile(const char* source, std::string& target, const char* key, I_ProgressCallback* progress) = 0;
    // Enciphers or deciphers length bytes under the current key text; source and target may be
    // the same buffer. False (target untouched) when there is no current key text.
    virtual bool EncryptBuffer(const void* source, void* target, size_t length) = 0;
    virtual bool DecryptBuffer(const void* source, void* target, size_t length) = 0;
    // Adds newKey to the key list of an enciphered file; key must be its key 0.
    virtual int AddKey(const char* path, const char* key, const char* newKey) = 0;
    // Removes oldKey (never key 0) from the key list; key must be the file's key 0.
    virtual int RemoveKey(const char* path, const char* key, const char* oldKey) = 0;
    virtual ~I_Encrypt() = default;
    // Header access on an open file positioned at its start (ReadHeader) or at the start of
    // the file being written.
    virtual bool ReadHeader(std::FILE* file) = 0;
    virtual bool WriteHeader(std::FILE* file) = 0;
    virtual bool WriteKeyCount(std::FILE* file, int count) = 0;
    virtual bool WriteKeyEntry(std::FILE* file, const std::string& key) = 0;
    // The path a deciphered file is written to, from the source and the requested target.
    virtual void MakeOutputPath(const char* source, const char* requested, std::string& output) = 0;
};

class C_EncryptPC1 : public I_Encrypt {
public:
    // Longest key text a header entry holds.
    static constexpr size_t kMaxKeyLength = 36;
    // Longest current key text (the key buffer holds 255 characters and a zero).
    static constexpr size_t kMaxCurrentKeyLength = 255;
    // Mask of every count and length field of the header.
    static constexpr uint16_t kHeaderMask = 0xA55A;

    // The current key text starts as the "Default" key of Cipher.ini (empty when that is
    // missing: file operations then give ENC_KEY_UNUSABLE, buffer operations do nothing).
    C_EncryptPC1();
    ~C_EncryptPC1() override = default;

    void Release() override { delete this; }
    bool IsEncrypted(const char* path, int* keyCount, int* sizeFigure) override;
    int GetKeyList(const char* path, std::string& keys) override;
    int EncryptFile(const char* source, const char* target, const char* key, I_ProgressCallback* progress) override;
    int DecryptFile(const char* source, std::string& target, const char* key, I_ProgressCallback* progress) override;
    bool EncryptBuffer(const void* source, void* target, size_t length) override;
    bool DecryptBuffer(const void* source, void* target, size_t length) override;
    int AddKey(const char* path, const char* key, const char* newKey) override;
    int RemoveKey(const char* path, const char* key, const char* oldKey) override;
    bool ReadHeader(std::FILE* file) override;
    bool WriteHeader(std::FILE* file) override;
    bool WriteKeyCount(std::FILE* file, int count) override;
    bool WriteKeyEntry(std::FILE* file, const std::string& key) override;
    // The source path with its extension replaced by ".wmd", whatever target was requested.
    void MakeOutputPath(const char* source, const char* requested, std::string& output) override;

    // Replaces the current key text (at most 255 characters are kept; null gives "").
    void SetCurrentKey(const char* key);
    const std::string& CurrentKey() const { return m_currentKey; }
    // Why the default key could not be had; empty when it was read.
    const std::string& KeyError() const { return m_keyError; }

    const std::vector<std::string>& KeyList() const { return m_keyList; }
    // The path of the last file written by a file operation (C_EncryptNewPC1: the stored name).
    const std::string& OutputPath() const { return m_outputPath; }
    uint64_t DataLength() const { return m_dataLength; }

protected:
    // Bytes from the file's position to its end; 0 when it cannot be told.
    static uint64_t BytesLeft(std::FILE* file);
    static bool ReadExact(std::FILE* file, void* data, size_t n);
    static bool WriteExact(std::FILE* file, const void* data, size_t n);
    // Reads one masked length and the key text after it, bounded by maxLength and by the
    // bytes left in the file; false for a bad entry.
    bool ReadKeyEntry(std::FILE* file, std::string& key, size_t maxLength);
    // The enciphered form of a key entry's text, and back.
    std::vector<uint8_t> EncipherText(const std::string& text);
    std::string DecipherText(const std::vector<uint8_t>& bytes);

    // Whether deciphering with the given key (null: none) is allowed, and the key of the data.
    bool CheckKey(const char* key, std::string& dataKey) const;

    std::vector<std::string> m_keyList;
    std::string m_outputPath;
    std::string m_currentKey;
    std::string m_keyError;
    uint64_t m_dataLength = 0;
    C_PC1Cipher m_pc1;

private:
    int RunEncrypt(const char* source, const char* target, const char* key, I_ProgressCallback* progress);
    int RunDecrypt(const char* source, std::string& target, const char* key, I_ProgressCallback* progress,
                   bool& outputKnown);
    // Rewrites the file at path with the current key list in a new header: data copied as it
    // is, or re-enciphered from dataKey to newDataKey when those are given.
    int RewriteWithHeader(const std::string& path, std::FILE* source, const std::string* dataKey,
                          const std::string* newDataKey);
};
