// Feeds arbitrary bytes to the enciphered-file readers: the "WENC" header, the old header of
// ".wif" files and the full deciphering road into a scratch folder.
#include "common/EncryptNewPC1.h"
#include "tests/fuzz/FuzzReport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string ScratchFolder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/fuzz-wenc-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string folder = ScratchFolder();
    std::string input = folder + "/input.wif";
    if (FILE* f = std::fopen(input.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    C_EncryptNewPC1 cipher;
    cipher.SetCurrentKey("FuzzDefault");
    int count = 0, figure = 0;
    fuzz_report::Report(cipher.IsEncrypted(input.c_str(), &count, &figure) ? "enciphered" : "not enciphered");
    std::string keys;
    cipher.GetKeyList(input.c_str(), keys);
    std::string target = folder + "/out/";
    std::filesystem::create_directories(target);
    static const char* const kResults[] = {"deciphered", "source not opened", "target not written", "no temporary file",
                                           "wrong key",  "key not listed",    "bad header",         "key unusable"};
    const int result = cipher.DecryptFile(input.c_str(), target, nullptr, nullptr);
    fuzz_report::Report(result >= 0 && result <= ENC_KEY_UNUSABLE ? kResults[result]
                                                                  : "result " + std::to_string(result));
    // Whatever the header said, nothing may appear outside the scratch folder's "out" and input.
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (name != "input.wif" && name != "out" && name != "input.wmd") __builtin_trap();
    }
    std::filesystem::remove_all(target);
    std::filesystem::remove(folder + "/input.wmd");
    return 0;
}
