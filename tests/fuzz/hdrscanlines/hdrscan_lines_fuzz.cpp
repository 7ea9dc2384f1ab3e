// Texts built from the input out of the shapes that make the preprocessor's lines long: runs of
// lines continued by a backslash, string literals continued over many lines, plain long lines,
// and a header named through object-like macros (directly, through a chain, defined after its
// use) that may hold the same shapes. The preprocessor must never be handed a line it cannot hold:
// a text whose joined lines, or whose named header's, are too long is refused naming that line
// (counted here apart from the reader's own count), and every other text reaches the preprocessor
// and comes back whole, never with the preprocessor stopped.
#include "tests/fuzz/FuzzReport.h"
#include "parsers/hdrscan/LongLines.h"
#include "parsers/hdrscan/VParser.h"
#include "common/CUStringList.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// libmcpp keeps a few allocations of every run for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmcpp.so\n"; }
// See hdrscan_pp_fuzz.cpp: libmcpp's macro lookup compares past a shorter name's end.
extern "C" const char* __asan_default_options() { return "strict_memcmp=0"; }

namespace {

// The scratch folder of the run, holding the header the texts may name; removed at exit.
struct ScratchFolder {
    ScratchFolder() {
        char name[] = "/tmp/hdrscanlinesXXXXXX";
        if (!mkdtemp(name)) std::abort();
        path = name;
    }
    ~ScratchFolder() {
        std::remove((path + "/inc.h").c_str());
        rmdir(path.c_str());
    }
    std::string path;
};

const std::string& Folder() {
    static const ScratchFolder folder;
    return folder.path;
}

// Blanks, names and punctuation, a backslash and a line end among them: no '#', so no directive
// but the ones the shapes write.
std::string Filler(FuzzedDataProvider& in, size_t most) {
    static const char kAlphabet[] = "abcXYZ019_ \t;=,{}()*/\"'\\\n";
    std::string out;
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, most);
    for (size_t i = 0; i < length && in.remaining_bytes(); ++i)
        out += kAlphabet[in.ConsumeIntegralInRange<size_t>(0, sizeof kAlphabet - 2)];
    return out;
}

std::string Repeated(const std::string& unit, size_t count) {
    std::string out;
    out.reserve(unit.size() * count);
    for (size_t i = 0; i < count; ++i) out += unit;
    return out;
}

// Appends one shape; true when it names the header.
bool AddShape(FuzzedDataProvider& in, std::string* text, bool mayNameHeader, int* macros) {
    // A directive starts on a line of its own whatever the text before it continued.
    const std::string fresh = "\n\n";
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: {  // a run of continued lines
        const std::string unit = Filler(in, 12) + (in.ConsumeBool() ? "\\\r\n" : "\\\n");
        *text += Repeated(unit, in.ConsumeIntegralInRange<size_t>(0, 9000)) + ";\n";
        return false;
    }
    case 1: {  // a string literal continued over many lines
        std::string unit = in.ConsumeBool() ? "0123456789" : "a\\\"b";
        unit += in.ConsumeBool() ? "\\\r\n" : "\\\n";
        *text += "char s[] = \"" + Repeated(unit, in.ConsumeIntegralInRange<size_t>(0, 8000)) + "\";\n";
        return false;
    }
    case 2:  // one plain line
        *text += "int " + std::string(in.ConsumeIntegralInRange<size_t>(0, 70000), 'x') + ";\n";
        return false;
    case 3: {
        if (!mayNameHeader) return false;
        const std::string macro = "H" + std::to_string((*macros)++);
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: *text += fresh + "#define " + macro + " \"inc.h\"\n#include " + macro + "\n"; break;
        case 1:
            *text += fresh + "#define " + macro + "x <inc.h>\n#define " + macro + " " + macro + "x\n#include " + macro +
                     "\n";
            break;
        case 2: *text += fresh + "#define " + macro + " \\\n \"inc.h\"\n#  include " + macro + "\n"; break;
        default: *text += fresh + "#if 0\n#include " + macro + "\n#endif\n#define " + macro + " \"inc.h\"\n"; break;
        }
        return true;
    }
    default: *text += Filler(in, 64); return false;
    }
}

// The first logical line over the limit, counted on its own: 1-based first physical line, 0 for none.
int FirstLongLine(const std::string& text) {
    int line = 1, first = 1;
    size_t length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool splice =
            text[i] == '\\' && (text.compare(i + 1, 1, "\n") == 0 || text.compare(i + 1, 2, "\r\n") == 0);
        if (splice) {
            i += text[i + 1] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        if (text[i] == '\n') {
            if (length > kLongestPreprocessedLine) return first;
            length = 0;
            first = ++line;
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // part of the line end
        ++length;
    }
    return length > kLongestPreprocessedLine ? first : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string header, text;
    int macros = 0;
    bool named = false;
    for (int shapes = in.ConsumeIntegralInRange(0, 4); shapes > 0; --shapes) AddShape(in, &header, false, &macros);
    while (in.remaining_bytes()) named = AddShape(in, &text, true, &macros) || named;
    const std::string headerPath = Folder() + "/inc.h";
    {
        std::FILE* f = std::fopen(headerPath.c_str(), "wb");
        if (!f || std::fwrite(header.data(), 1, header.size(), f) != header.size() || std::fclose(f) != 0) std::abort();
    }

    C_VParser parser;
    C_CUStringList folders;
    folders.Add(Folder().c_str());
    parser.SetIncludeFolders(&folders);
    parser.SetText(text.c_str());
    const char* out = nullptr;
    const int got = parser.GetPreprocessedText(&out);
    const std::string error = parser.GetLastError();
    const int own = FirstLongLine(text);
    const int included = named ? FirstLongLine(header) : 0;
    if (own || included) {
        const std::string where =
            own ? "line " + std::to_string(own) + " " : "line " + std::to_string(included) + " of " + headerPath;
        if (got != 0 || error.rfind(where, 0) != 0 ||
            error.find("bytes long; the preprocessor takes lines of at most") == std::string::npos)
            std::abort();
        fuzz_report::Report(own ? "refused: a line of the text" : "refused: a line of the named header");
    } else {
        // The preprocessor saw the text and answered it, with its text or its own error (a text it
        // stopped early in is refused with that error).
        if ((got != 1 && error.empty()) || error.find("the preprocessor stopped") != std::string::npos ||
            error.find("the preprocessor did not finish") != std::string::npos)
            std::abort();
        fuzz_report::Report(got == 1 ? "preprocessed" : "refused by the preprocessor");
    }
    I_SymbolList* symbols = parser.Parse();
    if (!symbols) std::abort();
    if (std::string(parser.GetLastError()).find("the preprocessor stopped") != std::string::npos) std::abort();
    return 0;
}
