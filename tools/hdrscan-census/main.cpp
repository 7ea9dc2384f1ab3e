// hdrscan-census [-j N] [-I DIR]... [-v] [FOLDER|FILE]...
// For every header ("*.h") under the folders (default /usr/include, with its sub-folders), takes
// the preprocessed text hdrscan gives, then runs the header and that text through the system's C
// compiler (testkit/CompilerDirectives.h) and compares the "#define", "#undef" and "#include" directives
// each acts on in itself: what the header has and the text lacks is lost, what the text has beyond
// the header is extra, and the same directives in another order are moved. Include folders default
// to the compiler's own and the multiarch folder; both sides search the same ones.
//
// Prints one line per header that differs (with -v also the directives), then the totals. A
// header whose text hdrscan refuses (the preprocessor stopped before its end) or that the compiler
// cannot read is counted apart, not compared. Exit code 0 when nothing was lost, extra or moved,
// 1 for a usage error, 2 otherwise.
#include "common/CUStringList.h"
#include "parsers/hdrscan/QxCParser.h"
#include "parsers/hdrscan/VParser.h"
#include "testkit/CompilerDirectives.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// libmcpp keeps a few allocations for the life of the process; the leak checker leaves it alone.
extern "C" const char* __lsan_default_suppressions() { return "leak:libmcpp.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
// libmcpp compares a macro name with memcmp over the length of the name sought, past a shorter
// name's buffer; the first differing byte decides, so only the deciding bytes are checked.
extern "C" const char* __asan_default_options() { return "strict_memcmp=0"; }

namespace {

namespace fs = std::filesystem;

int Usage() {
    std::fprintf(stderr, "usage: hdrscan-census [-j N] [-I DIR]... [-v] [FOLDER|FILE]...\n");
    return 1;
}

// What one header gave: a line of tab-separated fields, as a worker hands it to the parent.
struct S_HeaderResult {
    std::string path;
    // "compared", "refused" (no text), "unreadable" (the compiler read neither side)
    std::string state;
    int defines = 0, includes = 0;
    int lostDefines = 0, lostIncludes = 0, extraDefines = 0, extraIncludes = 0;
    bool moved = false;
    std::string detail;  // the reason, or the lost and extra directives

    std::string Line() const {
        std::string clean = detail;
        std::replace(clean.begin(), clean.end(), '\t', ' ');
        std::replace(clean.begin(), clean.end(), '\n', '|');
        std::ostringstream out;
        out << path << '\t' << state << '\t' << defines << '\t' << includes << '\t' << lostDefines << '\t'
            << lostIncludes << '\t' << extraDefines << '\t' << extraIncludes << '\t' << moved << '\t' << clean;
        return out.str();
    }
    static bool Read(const std::string& line, S_HeaderResult* r) {
        std::vector<std::string> f;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) f.push_back(field);
        if (f.size() < 9) return false;
        r->path = f[0];
        r->state = f[1];
        r->defines = std::stoi(f[2]);
        r->includes = std::stoi(f[3]);
        r->lostDefines = std::stoi(f[4]);
        r->lostIncludes = std::stoi(f[5]);
        r->extraDefines = std::stoi(f[6]);
        r->extraIncludes = std::stoi(f[7]);
        r->moved = f[8] == "1";
        r->detail = f.size() > 9 ? f[9] : "";
        return true;
    }
};

// "#define" and "#undef" count as defines, the includes of both kinds as includes.
bool IsDefine(const std::string& item) { return item.rfind("#define ", 0) == 0 || item.rfind("#undef ", 0) == 0; }

S_HeaderResult Census(const std::string& header, const std::vector<std::string>& folders, const std::string& scratch) {
    S_HeaderResult r;
    r.path = header;
    C_ParserFactory factory;
    C_QxCParser* parser = new C_QxCParser(&factory);
    C_CUStringList list;
    for (const std::string& folder : folders) list.Add(folder.c_str());
    parser->SetIncludeFolders(&list);
    const char* text = nullptr;
    std::string given;
    const int ok = parser->AddFile(header.c_str()) && parser->GetPreprocessedText(header.c_str(), &text);
    if (ok) given = text;
    const std::string reason = parser->GetLastError();
    parser->Release();
    if (!ok) {
        r.state = "refused";
        r.detail = reason;
        return r;
    }
    // hdrscan searches the header's own folder after the given ones; the compiler is told the same.
    std::vector<std::string> searched = folders;
    searched.push_back(fs::path(header).parent_path().string());
    const std::string textPath = scratch + "/census-text.h";
    std::ofstream(textPath, std::ios::binary) << given;
    const testkit::S_OwnDirectives source = testkit::OwnDirectives(header, searched);
    const testkit::S_OwnDirectives fromText =
        testkit::OwnDirectives(textPath, searched, false, fs::path(header).parent_path().string());
    if (!source.ran || !fromText.ran) {
        r.state = "unreadable";
        r.detail = source.ran ? fromText.errors : source.errors;
        return r;
    }
    r.state = "compared";
    for (const std::string& item : source.items) ++(IsDefine(item) ? r.defines : r.includes);
    const testkit::S_ItemDifference difference = testkit::CompareItems(source.items, fromText.items);
    // The detail names the first few of each.
    int named = 0;
    for (const std::string& item : difference.missing) {
        ++(IsDefine(item) ? r.lostDefines : r.lostIncludes);
        if (named++ < 5) r.detail += "lost: " + item + "\n";
    }
    named = 0;
    for (const std::string& item : difference.extra) {
        ++(IsDefine(item) ? r.extraDefines : r.extraIncludes);
        if (named++ < 5) r.detail += "extra: " + item + "\n";
    }
    r.moved = difference.missing.empty() && difference.extra.empty() && source.items != fromText.items;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> folders, roots;
    int jobs = 1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-I" && i + 1 < argc) folders.push_back(argv[++i]);
        else if (arg == "-j" && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "-v") verbose = true;
        else if (!arg.empty() && arg[0] == '-') return Usage();
        else roots.push_back(arg);
    }
    if (roots.empty()) roots.push_back("/usr/include");
    if (folders.empty()) folders = testkit::SystemIncludeFolders();
    std::vector<std::string> headers;
    for (const std::string& root : roots) {
        std::error_code error;
        if (fs::is_regular_file(root, error)) {
            headers.push_back(root);
            continue;
        }
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->path().extension() == ".h" && it->is_regular_file(error)) headers.push_back(it->path().string());
    }
    std::sort(headers.begin(), headers.end());
    std::fprintf(stderr, "hdrscan-census: %zu headers, include folders:", headers.size());
    for (const std::string& folder : folders) std::fprintf(stderr, " %s", folder.c_str());
    std::fprintf(stderr, "\n");

    // Each worker takes every jobs-th header and writes its results to a file of its own.
    const fs::path scratch = fs::temp_directory_path() / ("hdrscan-census-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    std::vector<pid_t> workers;
    for (int w = 0; w < jobs; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string own = (scratch / std::to_string(w)).string();
            fs::create_directories(own);
            std::ofstream out(own + ".results");
            for (size_t i = static_cast<size_t>(w); i < headers.size(); i += static_cast<size_t>(jobs))
                out << Census(headers[i], folders, own).Line() << '\n' << std::flush;
            _exit(0);
        }
        if (pid > 0) workers.push_back(pid);
    }
    for (const pid_t pid : workers) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    std::vector<S_HeaderResult> results;
    for (int w = 0; w < jobs; ++w) {
        std::ifstream in(scratch / (std::to_string(w) + ".results"));
        for (std::string line; std::getline(in, line);) {
            S_HeaderResult r;
            if (S_HeaderResult::Read(line, &r)) results.push_back(r);
        }
    }
    fs::remove_all(scratch);
    std::sort(results.begin(), results.end(),
              [](const S_HeaderResult& a, const S_HeaderResult& b) { return a.path < b.path; });

    int compared = 0, refused = 0, unreadable = 0, differing = 0, moved = 0;
    long defines = 0, includes = 0, lostDefines = 0, lostIncludes = 0, extraDefines = 0, extraIncludes = 0;
    for (const S_HeaderResult& r : results) {
        if (r.state == "refused") {
            ++refused;
            if (verbose) std::printf("refused %s: %s\n", r.path.c_str(), r.detail.c_str());
            continue;
        }
        if (r.state != "compared") {
            ++unreadable;
            continue;
        }
        ++compared;
        defines += r.defines;
        includes += r.includes;
        lostDefines += r.lostDefines;
        lostIncludes += r.lostIncludes;
        extraDefines += r.extraDefines;
        extraIncludes += r.extraIncludes;
        moved += r.moved;
        if (r.lostDefines || r.lostIncludes || r.extraDefines || r.extraIncludes || r.moved) {
            ++differing;
            std::printf("%s: defines lost %d extra %d, includes lost %d extra %d%s\n", r.path.c_str(), r.lostDefines,
                        r.extraDefines, r.lostIncludes, r.extraIncludes, r.moved ? ", moved" : "");
            if (verbose) std::printf("  %s\n", r.detail.c_str());
        }
    }
    std::printf(
        "headers %zu: compared %d, text refused %d, unreadable by the compiler %d, no result %zu\n"
        "headers with a difference %d (moved only %d)\n"
        "defines %ld: lost %ld, extra %ld\n"
        "includes %ld: lost %ld, extra %ld\n",
        headers.size(), compared, refused, unreadable, headers.size() - results.size(), differing, moved, defines,
        lostDefines, extraDefines, includes, lostIncludes, extraIncludes);
    return differing || results.size() != headers.size() ? 2 : 0;
}
