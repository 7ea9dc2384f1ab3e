// hdrscan-dump [-b BASE] [-I DIR]... [-D NAME[=VALUE]]... [-E] FILE...
// Loads hdrscan.so from the delivery folder and, for each FILE, prints its preprocessed text (-E)
// or one line per declared symbol: kind, source line, name and text (line ends shown as "\n").
// A file's error goes to stderr as "FILE: reason", also when its text or symbols are printed.
// Exit code 0, 1 for a usage error or a library that cannot be loaded, 2 when a file fails.
#include "common/CUStringList.h"
#include "common/TextFunctions.h"
#include "interfaces/QxParser.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// libmcpp keeps a few allocations for the life of the process; the leak checker leaves it alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmcpp.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
// libmcpp compares a macro name with memcmp over the length of the name sought, past a shorter
// name's buffer; the first differing byte decides, so only the deciding bytes are checked.
extern "C" const char* __asan_default_options() { return "strict_memcmp=0"; }

namespace {

int Usage() {
    std::fprintf(stderr, "usage: hdrscan-dump [-b BASE] [-I DIR]... [-D NAME[=VALUE]]... [-E] FILE...\n");
    return 1;
}

// A text on one output line: control characters escaped, a tab as "\t".
std::string Escaped(const char* text) {
    const std::string kept = EscapeControlCharacters(text ? text : "", "\t");
    std::string out;
    for (char c : kept) out += c == '\t' ? std::string("\\t") : std::string(1, c);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string base;
    C_CUStringList folders, defines;
    std::vector<std::string> files;
    bool preprocessed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "-b" || arg == "-I" || arg == "-D") && i + 1 < argc) {
            const char* value = argv[++i];
            if (arg == "-b") base = value;
            else if (arg == "-I") folders.Add(value);
            else defines.Add(value);
        } else if (arg == "-E") {
            preprocessed = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) return Usage();

    const std::string libPath = std::string(HDRSCAN_DIR) + "/hdrscan.so";
    // Kept mapped after dlclose, so the leak checker can still name libmcpp at exit.
    void* lib = dlopen(libPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!lib) {
        std::fprintf(stderr, "hdrscan-dump: %s\n", dlerror());
        return 1;
    }
    auto create = reinterpret_cast<CreateParserFn>(dlsym(lib, "CreateParser"));
    I_QxParser* parser = nullptr;
    if (!create || !create(&parser) || !parser) {
        std::fprintf(stderr, "hdrscan-dump: no parser from %s\n", libPath.c_str());
        dlclose(lib);
        return 1;
    }
    if (!base.empty()) parser->SetBaseFolder(base.c_str());
    parser->SetIncludeFolders(&folders);
    parser->SetDefines(&defines);

    int status = 0;
    for (const std::string& file : files) {
        if (preprocessed) {
            const char* text = nullptr;
            const int given = parser->GetPreprocessedText(file.c_str(), &text);
            if (given) std::fputs(text, stdout);
            // A text given after a preprocessor error is printed with that error, and fails the file.
            if (!given || *parser->GetLastError()) {
                std::fprintf(stderr, "%s: %s\n", Escaped(file.c_str()).c_str(),
                             Escaped(parser->GetLastError()).c_str());
                status = 2;
            }
            continue;
        }
        const std::string before = parser->GetLastError();
        I_SymbolList* symbols = parser->Parse(file.c_str());
        for (I_SymbolInfo* s = symbols ? symbols->First() : nullptr; s; s = symbols->Next())
            std::printf("%d\t%d\t%s\t%s\n", s->GetKind(), s->GetValue(), Escaped(s->GetName()).c_str(),
                        Escaped(s->GetText()).c_str());
        if (!symbols || before != parser->GetLastError()) {
            std::fprintf(stderr, "%s: %s\n", Escaped(file.c_str()).c_str(), Escaped(parser->GetLastError()).c_str());
            status = 2;
        }
    }
    parser->Release();
    dlclose(lib);
    return status;
}
