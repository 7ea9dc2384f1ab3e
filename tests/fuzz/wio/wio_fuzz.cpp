// Arbitrary bytes as a whole `.WIO` file, loaded by the content manager with a pin map: the RIFF
// reader, the four light-curve chunks and the pin settings may refuse the file with a result
// code or the reader's exception, but never crash, hang or read outside the file. The first
// byte chooses whether the sound is cropped.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "common/CipherKeys.h"
#include "ledpwm/VXLContentMgr.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "platform/MessageBox.h"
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
        mgr.LoadWioFile(input.c_str(), crop ? 1 : 0, data[0] >> 1, 200, &module);
    } catch (const std::exception&) {
    }
    mgr.GetSampleRate();
    return 0;
}
