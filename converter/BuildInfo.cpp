/*
 * Reads the build tool's binary word file into the caller's encoder record and output integers,
 * and reads the builder's ini settings through C_ProfileFile. Binary words are decoded
 * little-endian with LeReader and dispatched by their index. Encoder words are copied bitwise into
 * the record at fixed byte offsets.
 */
#include "BuildInfo.h"

#include <cstring>
#include <fstream>

#include "common/LeBytes.h"
#include "platform/ProfileFile.h"
#include "platform/RegularFile.h"

namespace {

// Writes four raw bytes at a byte offset inside the record; ReadBuildInfo's index mapping chooses
// the offset.
void StoreWord(S_EncoderParams* encoder, size_t offset, uint32_t word) {
    // The float fields take the word's bits unchanged, as the tool wrote them.
    std::memcpy(reinterpret_cast<uint8_t*>(encoder) + offset, &word, sizeof word);
}

}  // namespace

int ReadBuildInfo(S_EncoderParams* encoder, const std::string& path, int32_t* silencePcmRange,
                  int32_t* silenceLimitLength, int32_t* reservedWord, int32_t* wioPinSource, int32_t* tempListChoice) {
    // A pipe or device in the project's folder would block or never end: only a file is read.
    if (!platform::IsRegularFile(path)) return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    uint8_t bytes[kBuildInfoWords * 4] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // A short read keeps only whole words: a 10-byte file gives two words, and its last two bytes
    // are dropped.
    const size_t words = static_cast<size_t>(in.gcount()) / 4;

    LeReader reader(bytes, words * 4);
    for (size_t i = 0; i < words; ++i) {
        uint32_t word = 0;
        reader.U32(word);
        const auto value = static_cast<int32_t>(word);
        // Example: word 5 goes to encoder offset (5 - 3) * 4 = 8, and word 13 goes to offset 28 +
        // 4 = 32.
        if (i <= 1) *silencePcmRange = value;
        else if (i == 2) *silenceLimitLength = value;
        else if (i <= 9) StoreWord(encoder, (i - 3) * 4, word);
        else if (i == 10) *reservedWord = value;
        else if (i == 11) *wioPinSource = value;
        else if (i <= 14) StoreWord(encoder, 28 + (i - 12) * 4, word);
        else *tempListChoice = value;
    }
    return 1;
}

S_BuilderSettings ReadBuilderSettings(const std::string& folder) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kBuilderSettingsFileName;
    C_ProfileFile profile;
    S_BuilderSettings settings;
    if (!profile.Load(path)) return settings;
    settings.skipPreemphasize = profile.GetInt("Setting", "SkipPreemphasize", 0);
    settings.shift12PCM = profile.GetInt("Setting", "Shift12PCM", 0);
    return settings;
}
