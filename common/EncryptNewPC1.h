// The "WENC" enciphered-file container, the form every reader of enciphered files uses.
//
// Layout (little-endian): "WENC", then records, each an 8-byte record header {u16 check word,
// u16 tag, u32 payload length} enciphered on its own under the current key text (the default
// key), followed by its payload:
//   256  the plain file's name with extension (enciphered on its own like a header)
//   512  the key count, u16 ^ C_EncryptPC1::kHeaderMask (read, but keys are counted as they come)
//   513  one key entry per key, as in the old header: u16 length ^ mask, the enciphered key text
//   257  end of the header; its length field is the plain data length and the data follows
//   any other tag is skipped by its length.
// The check word makes the four 16-bit words of a record header add up to 0 modulo 65536.
// Every length is checked against the bytes left in the file, the stored name keeps only its
// last path component ("", "." and ".." are refused), and the data after record 257 must be
// exactly as long as that record says.
//
// Files with the extension ".wif" that are not in this form are read in the old form of
// C_EncryptPC1.
//
//   C_EncryptNewPC1 cipher;
//   std::string out = folder + "/";                      // keep the stored file name
//   int rc = cipher.DecryptFile(path.c_str(), out, key, nullptr);   // out: the file written
#pragma once

#include "EncryptPC1.h"

#include <array>

class C_EncryptNewPC1 : public C_EncryptPC1 {
public:
    enum E_RecordTag : uint16_t {
        TAG_NAME = 256,
        TAG_END = 257,
        TAG_KEY_COUNT = 512,
        TAG_KEY_ENTRY = 513,
    };
    static constexpr size_t kMaxNameLength = 255;

    C_EncryptNewPC1() = default;
    ~C_EncryptNewPC1() override = default;

    // The old-format object answers for a ".wif" file without this header.
    bool IsEncrypted(const char* path, int* keyCount, int* sizeFigure) override;
    // A ".wif" file without this header is deciphered in the old form (to the source path with
    // ".wmd").
    int DecryptFile(const char* source, std::string& target, const char* key, I_ProgressCallback* progress) override;
    bool ReadHeader(std::FILE* file) override;
    bool WriteHeader(std::FILE* file) override;
    bool WriteKeyCount(std::FILE* file, int count) override;
    bool WriteKeyEntry(std::FILE* file, const std::string& key) override;
    // Folder: the requested target's, else the source's (a target naming an existing folder
    // counts as that folder). Name: the target's name and extension, the stored extension when
    // the target has a name without one, the stored name and extension when it has no name.
    void MakeOutputPath(const char* source, const char* requested, std::string& output) override;

    // The name stored in the header that was read last.
    const std::string& SourceName() const { return m_sourceName; }

    // The 8 plain bytes of a record header (before enciphering): check word, tag, length.
    static std::array<uint8_t, 8> MakeRecordHeader(uint16_t tag, uint32_t length);
    // True when the four words of a plain record header add up to 0 modulo 65536.
    static bool CheckRecordHeader(const std::array<uint8_t, 8>& header);
    // The last component of a stored name (either separator); "" when nothing usable is left.
    static std::string SafeFileName(const std::string& stored);

private:
    bool WriteRecordHeader(std::FILE* file, uint16_t tag, uint32_t length);
    bool ReadRecordHeader(std::FILE* file, uint16_t& tag, uint32_t& length);

    std::string m_sourceName;
    C_EncryptPC1 m_oldFormat;
};
