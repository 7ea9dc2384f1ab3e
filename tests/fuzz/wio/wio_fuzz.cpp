// Arbitrary bytes as a whole `.WIO` file, loaded by the content manager with a pin map: the RIFF
// reader, the four light-curve chunks and the pin settings may refuse the file with a result
// code or the reader's exception, but never crash, hang or read outside the file. The first
// byte chooses whether the sound is cropped. The report names the load's result code (with the
// chunk that failed) or the exception.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "common/CipherKeys.h"
#include "ledpwm/VXLContentMgr.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "platform/MessageBox.h"
#include "tests/fuzz/FuzzReport.h"
#include "tests/ledpwm/PinMapOnlyModuleInfo.h"

namespace {

int SilentBox(platform::WindowHandle, const std::string&, const std::string&, unsigned int) { return platform::IDOK; }

// A scratch folder with a "Cipher.ini" of its own: the chunks are deciphered with a fuzzing key.
std::string ScratchFolder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/fuzz-wio-XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string path(made ? made : "/tmp");
        if (FILE* f = std::fopen((path + "/Cipher.ini").c_str(), "wb")) {
            std::fputs("[Keys]\nLedChunk=FuzzLedChunkKey\n", f);
            std::fclose(f);
        }
        SetCipherKeyFolder(path);
        return path;
    }();
    return folder;
}

// The engine's result codes as the content manager's load answers them.
std::string Meaning(int result) {
    switch (result) {
    case 0: return "loaded";
    case 1: return "refused: nothing to read, no memory or a curve that cannot be made";
    case 2: return "refused: the curves cannot attach to the sound";
    case 4: return "refused: not a sound";
    case 6: return "refused: not a version 1.00 payload or a block outside it";
    case 7: return "refused: no samples";
    case 13: return "refused: not wizard information";
    default: return "refused: code " + std::to_string(result);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    platform::SetMessageBoxHook(SilentBox);
    const std::string input = ScratchFolder() + "/input.WIO";
    const bool crop = (data[0] & 1) != 0;
    if (FILE* f = std::fopen(input.c_str(), "wb")) {
        if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    C_VexilonPinMapInfoMgr pins;
    C_PinMapOnlyModuleInfo module(&pins);
    C_VXLContentMgr mgr;
    try {
        const int result = mgr.LoadWioFile(input.c_str(), crop ? 1 : 0, data[0] >> 1, 200, &module);
        const char* failed = mgr.GetFailedChunk();
        const std::string chunk = result && failed ? failed : "";
        fuzz_report::Report(Meaning(result) + (chunk.empty() ? "" : " in " + chunk));
    } catch (const std::exception& e) {
        fuzz_report::Report(std::string("threw: ") + e.what());
    }
    mgr.GetSampleRate();
    return 0;
}
