// What the system's C compiler makes of a C file's own directives: the "#define", "#undef",
// "#include" and "#include_next" directives it acted on in that file (not in the files it
// includes), in order, and optionally the file's other lines as tokens, so that the preprocessed
// text hdrscan gives for a file can be checked against the file itself: both go through the
// compiler ("gcc -E -dD -dI"), and what each says of its own file must be the same list.
//
// The compiler is told to judge conditionals as hdrscan's preprocessor does (kPreprocessorView:
// none of its own predefined macros, the preprocessor's instead, and its C version), so that a directive in
// a block only one of them reads does not count as lost. The header tests, the header census tool
// and its benchmark share this.
//
//   const testkit::S_OwnDirectives source = testkit::OwnDirectives("/src/a.h", folders);
//   const testkit::S_OwnDirectives text = testkit::OwnDirectives("/tmp/a-text.h", folders);
//   if (source.ran && text.ran && source.items != text.items) ...
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testkit {

// The compiler the checks run (on PATH).
inline constexpr char kCompiler[] = "gcc";

// The options that make the compiler judge conditionals as hdrscan's preprocessor does.
inline const std::vector<std::string>& PreprocessorView() {
    static const std::vector<std::string> options = {
        // C99 for its "//" comments, which the preprocessor reads, but with its C95 version.
        "-undef",
        "-std=c99",
        "-Wno-builtin-macro-redefined",
        "-D__STDC_VERSION__=199409L",
        "-D__MCPP=2",
        "-D__unix=1",
        "-D__unix__=1",
        "-D__linux__=1",
        "-D__amd64__=1",
        "-D__x86_64__=1",
        "-nostdinc",
        // The compiler's own operators and counter, which the preprocessor does not know.
        "-U__has_attribute",
        "-U__has_builtin",
        "-U__has_include",
        "-U__has_include_next",
        "-U__has_c_attribute",
        "-U__has_cpp_attribute",
        "-U__COUNTER__",
    };
    return options;
}

struct S_OwnDirectives {
    // Whether the compiler ran and wrote its output (it may still have reported errors).
    bool ran = false;
    // What it wrote on its error stream (the first lines), "" when nothing.
    std::string errors;
    // "#define NAME BODY", "#undef NAME", "#include <name>" and "#include_next <name>" as the
    // compiler writes them, and with `withText`
    // every other non-empty line of the file as "text: " and its tokens without blanks.
    std::vector<std::string> items;
};

// Runs a program (args[0] on PATH) with its standard output into the file `out` and its error
// stream's first lines into `errors`; the exit status, -1 when it could not be run.
inline int RunToFile(const std::vector<std::string>& args, const char* out, std::string* errors) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(out, O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) _exit(127);
        dup2(fd, 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string text;
    char block[4096];
    for (ssize_t got; (got = read(pipeFds[0], block, sizeof block)) > 0;)
        if (text.size() < 4096) text.append(block, static_cast<size_t>(got));
    close(pipeFds[0]);
    if (child < 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    *errors = text.substr(0, 1000);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the compiler can be run at all.
inline bool CompilerFound() {
    std::string errors;
    return RunToFile({kCompiler, "--version"}, "/dev/null", &errors) == 0;
}

// The folders a header of the system needs, those that exist: the multiarch folder and
// "/usr/include" first, then the compiler's own. The compiler's own headers ("limits.h",
// "stdint.h") wrap the system's with "#include_next", which the preprocessor does not know; behind
// the system's folders only those found nowhere else ("stddef.h", "stdarg.h") are taken from it,
// alike by both.
inline std::vector<std::string> SystemIncludeFolders() {
    std::vector<std::string> folders;
    for (const char* option : {"-print-multiarch", "", "-print-file-name=include"}) {
        if (!*option) {
            folders.push_back("/usr/include");
            continue;
        }
        char name[] = "/tmp/compilersaysXXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) continue;
        close(fd);
        std::string errors;
        RunToFile({kCompiler, option}, name, &errors);
        std::ifstream in(name);
        std::string folder;
        std::getline(in, folder);
        std::remove(name);
        if (!folder.empty() && folder[0] != '/') folder = "/usr/include/" + folder;
        if (!folder.empty() && access(folder.c_str(), X_OK) == 0) folders.push_back(folder);
    }
    return folders;
}

// The directives the compiler acted on in `path` itself; include folders are searched in order
// before "/usr/local/include" and "/usr/include", as hdrscan's preprocessor searches them, and a
// quoted include first in quoteFolder when one is given.
inline S_OwnDirectives OwnDirectives(const std::string& path, const std::vector<std::string>& includeFolders,
                                     bool withText = false, const std::string& quoteFolder = {}) {
    S_OwnDirectives result;
    char outName[] = "/tmp/owndirectivesXXXXXX";
    const int fd = mkstemp(outName);
    if (fd < 0) return result;
    close(fd);
    std::vector<std::string> args = {kCompiler, "-E", "-dD", "-dI", "-x", "c"};
    args.insert(args.end(), PreprocessorView().begin(), PreprocessorView().end());
    // A text standing in for a file elsewhere finds its quoted includes where that file would.
    if (!quoteFolder.empty()) args.push_back("-iquote" + quoteFolder);
    for (const std::string& folder : includeFolders) args.push_back("-I" + folder);
    args.insert(args.end(), {"-I/usr/local/include", "-I/usr/include", path});
    // The output goes to a file of ours: after an error the compiler removes a file it was told
    // to write with -o, but what it wrote to its standard output stays.
    const int status = RunToFile(args, outName, &result.errors);
    if (status >= 0) {
        std::ifstream in(outName, std::ios::binary);
        const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        result.ran = !output.empty();
        // Line markers ("# 12 \"file\" 1") say whose lines follow: flag 1 enters an include, 2
        // returns from one. Only the file's own level counts (a file may include itself).
        const std::string own = "\"" + path + "\"";
        bool inOwn = false;
        int depth = 0;
        size_t start = 0;
        while (start < output.size()) {
            size_t end = output.find('\n', start);
            if (end == std::string::npos) end = output.size();
            std::string text = output.substr(start, end - start);
            start = end + 1;
            while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
            if (text.rfind("# ", 0) == 0 && text.size() > 2 && text[2] >= '0' && text[2] <= '9') {
                const size_t quote = text.find('"');
                const size_t close = quote == std::string::npos ? quote : text.find('"', quote + 1);
                const std::string flags = close == std::string::npos ? std::string() : text.substr(close + 1) + " ";
                if (flags.find(" 1 ") != std::string::npos) ++depth;
                if (flags.find(" 2 ") != std::string::npos) --depth;
                inOwn = depth == 0 && close != std::string::npos && text.compare(quote, close - quote + 1, own) == 0;
                continue;
            }
            if (!inOwn || text.empty()) continue;
            if (text.rfind("#define ", 0) == 0 || text.rfind("#undef ", 0) == 0 || text.rfind("#include ", 0) == 0 ||
                text.rfind("#include_next ", 0) == 0) {
                result.items.push_back(text);
            } else if (withText && text[0] != '#') {
                std::string tokens;
                for (char c : text)
                    if (c != ' ' && c != '\t') tokens += c;
                if (!tokens.empty()) result.items.push_back("text: " + tokens);
            }
        }
    }
    std::remove(outName);
    return result;
}

// The items of `expected` missing from `got` and those `got` has beyond `expected` (each counted
// as often as it is missing or extra).
struct S_ItemDifference {
    std::vector<std::string> missing;
    std::vector<std::string> extra;
};
inline S_ItemDifference CompareItems(std::vector<std::string> expected, std::vector<std::string> got) {
    S_ItemDifference difference;
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                        std::back_inserter(difference.missing));
    std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(difference.extra));
    return difference;
}

}  // namespace testkit
