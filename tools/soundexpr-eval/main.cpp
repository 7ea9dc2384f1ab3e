// soundexpr-eval [--chip NAME] [--rate N] [--mode N] "EQUATION"
// Loads soundexpr.so from the delivery folder, parses the equation and prints the parser's table.
// Exit code 0 when the equation parses, 1 when it does not, 2 for a usage error or a library that
// cannot be loaded.
#include "interfaces/EquParser.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: soundexpr-eval [--chip NAME] [--rate N] [--mode N] \"EQUATION\"\n");
    return 2;
}

// Accepts only a non-empty decimal text that strtol reads to its end and that fits an int. "12"
// and "-3" pass; "", "12x" and "3000000000" fail.
bool ReadInt(const char* text, int& value) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (!*text || *end || n < -2147483647L - 1 || n > 2147483647L) return false;
    value = static_cast<int>(n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* chip = nullptr;
    const char* equation = nullptr;
    int rate = 0, mode = 0;
    bool haveRate = false, haveMode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--chip" && i + 1 < argc) {
            chip = argv[++i];
        } else if (arg == "--rate" && i + 1 < argc) {
            if (!ReadInt(argv[++i], rate)) return Usage();
            haveRate = true;
        } else if (arg == "--mode" && i + 1 < argc) {
            if (!ReadInt(argv[++i], mode)) return Usage();
            haveMode = true;
        } else if (arg.rfind("--", 0) == 0 || equation) {
            return Usage();
        } else {
            equation = argv[i];
        }
    }
    if (!equation) return Usage();

    const std::string libPath = std::string(SOUNDEXPR_DIR) + "/soundexpr.so";
    void* lib = dlopen(libPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "soundexpr-eval: %s\n", dlerror());
        return 2;
    }
    auto create = reinterpret_cast<CreateInstanceFn>(dlsym(lib, "CreateInstance"));
    I_EquParser* parser = create ? create() : nullptr;
    if (!parser) {
        std::fprintf(stderr, "soundexpr-eval: no parser from %s\n", libPath.c_str());
        dlclose(lib);
        return 2;
    }
    // Only settings given on the command line are passed to the parser; the others are left
    // untouched.
    if (chip) parser->SetChip(chip);
    if (haveRate) parser->SetDefaultSampleRate(rate);
    if (haveMode) parser->SetDefaultMode(mode);
    const bool parsed = parser->Parse(equation);
    // The table is printed whether or not the parse succeeded, so a failed parse still shows how
    // far it got.
    parser->Print();
    if (!parsed) {
        // The stop export is looked up only on failure and may be absent. Then the message carries
        // no location and no extra space.
        auto stop = reinterpret_cast<GetEquationParseStopFn>(dlsym(lib, "GetEquationParseStop"));
        const char* where = stop ? stop(parser) : "";
        std::fprintf(stderr, "soundexpr-eval: the equation does not parse%s%s\n", *where ? " " : "", where);
    }
    parser->Release();
    // The parser is released before the library that holds its code is closed.
    dlclose(lib);
    return parsed ? 0 : 1;
}
