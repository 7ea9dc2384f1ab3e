// hdrscan.so as a host uses it: loaded with dlopen and driven through CreateParser and I_QxParser;
// its one export, the dump tool over it, and the prefixes of a real header through the whole road.
#include "HdrscanFixture.h"
#include "common/CUStringList.h"
#include "parsers/hdrscan/McppRunner.h"
#include "parsers/hdrscan/VParser.h"
#include "platform/PipedProcess.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using testing_support::BinDir;
using testing_support::HaveProgram;
using testing_support::ReadFileText;
using testing_support::RunProgram;
using testing_support::SourceDir;
using testing_support::WriteFileText;

namespace {

CreateParserFn LoadCreateParser() {
    // Kept mapped, so the leak checker can still name libmcpp when the program ends.
    static void* lib = dlopen((BinDir() + "/hdrscan.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    return lib ? reinterpret_cast<CreateParserFn>(dlsym(lib, "CreateParser")) : nullptr;
}

class HdrscanLibrary : public HdrscanTree {
protected:
    void SetUp() override {
        HdrscanTree::SetUp();
        CreateParserFn create = LoadCreateParser();
        ASSERT_NE(create, nullptr) << dlerror();
        ASSERT_EQ(create(&parser_), 1);
        ASSERT_NE(parser_, nullptr);
        parser_->SetBaseFolder(Base().c_str());
        C_CUStringList folders;
        folders.Add("sub\\inc");
        folders.Add("missing");
        parser_->SetIncludeFolders(&folders);
    }
    void TearDown() override {
        if (parser_) parser_->Release();
        HdrscanTree::TearDown();
    }
    I_QxParser* parser_ = nullptr;
};

// The processes whose parent is `parent`, each with its start time (field 22 of its stat line),
// which tells it from a later process given the same id.
std::vector<std::pair<pid_t, std::string>> ChildrenOf(pid_t parent) {
    std::vector<std::pair<pid_t, std::string>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        // After the name in parentheses: state, parent, and further fields.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        if (f.size() > 19 && f[1] == std::to_string(parent)) children.emplace_back(std::stoi(name), f[19]);
    }
    return children;
}

// Whether the process is gone (or a zombie, ended and not yet reaped).
bool Ended(const std::pair<pid_t, std::string>& process) {
    std::ifstream in("/proc/" + std::to_string(process.first) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return true;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
    return f.size() <= 19 || f[19] != process.second || f[0] == "Z" || f[0] == "X";
}

// The prefix lengths of a C text that end where its reader can tell them apart: before and after
// every punctuation mark and line end, at both ends of every word and blank run, one letter into a
// word and wherever the part of a word read so far is a word of its own (a name of the text or a
// keyword: "#if" inside "#ifndef", "channel" inside "channels"). Inside a comment or a string
// literal only the marks that end or escape it count, and one letter into its text stands for the
// rest of it. A cut inside a run of letters or blanks that none of these names reads as the cut one
// letter into that run, so it shows nothing new.
std::vector<size_t> BoundaryCuts(const std::string& text) {
    enum class E_Kind { Word, Blank, Mark, Body };
    static constexpr std::string_view kKeywords[] = {
        "auto",     "break", "case",     "char",   "const",  "continue", "default", "do",      "double",
        "else",     "enum",  "extern",   "float",  "for",    "goto",     "if",      "int",     "long",
        "return",   "short", "signed",   "sizeof", "static", "struct",   "switch",  "typedef", "union",
        "unsigned", "void",  "volatile", "while",  "define", "undef",    "include", "ifdef",   "ifndef",
        "elif",     "endif", "line",     "error",  "pragma", "defined"};
    const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const size_t n = text.size();
    std::vector<E_Kind> kind(n, E_Kind::Mark);
    std::set<std::string, std::less<>> words(std::begin(kKeywords), std::end(kKeywords));
    // Where the reader is: in code, or inside a block comment, a line comment, or a literal
    // ending at this quote.
    enum class E_In { Code, Block, Line, Quoted } in = E_In::Code;
    char quote = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        switch (in) {
        case E_In::Code:
            if (c == '/' && (next == '*' || next == '/')) {
                in = next == '*' ? E_In::Block : E_In::Line;
                ++i;  // both marks stay Mark
            } else if (c == '"' || c == '\'') {
                in = E_In::Quoted;
                quote = c;
            } else if (isWordChar(c)) {
                kind[i] = E_Kind::Word;
                if (i == 0 || !isWordChar(text[i - 1])) {
                    size_t end = i;
                    while (end < n && isWordChar(text[end])) ++end;
                    words.emplace(text.substr(i, end - i));
                }
            } else if (c == ' ' || c == '\t') {
                kind[i] = E_Kind::Blank;
            }
            break;
        case E_In::Block:
            if (c == '*' && next == '/') {
                in = E_In::Code;
                ++i;
            } else if (c != '*' && c != '/' && c != '\\' && c != '\n') {
                kind[i] = E_Kind::Body;
            }
            break;
        case E_In::Line:
            if (c == '\n') in = E_In::Code;
            else if (c != '\\') kind[i] = E_Kind::Body;
            break;
        case E_In::Quoted:
            if (c == '\\') ++i;  // the escape and what it escapes stay Mark
            else if (c == quote || c == '\n') in = E_In::Code;
            else if (c != '/' && c != '*') kind[i] = E_Kind::Body;
            break;
        }
    }
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut <= n; ++cut) {
        const bool keep = [&] {
            if (cut == 0 || cut == n) return true;
            const E_Kind before = kind[cut - 1];
            if (before != kind[cut] || before == E_Kind::Mark) return true;
            if (before == E_Kind::Blank) return false;
            if (cut == 1 || kind[cut - 2] != before) return true;
            if (before == E_Kind::Body) return false;
            size_t start = cut - 1;
            while (start > 0 && kind[start - 1] == E_Kind::Word) --start;
            return words.count(std::string_view(text).substr(start, cut - start)) > 0;
        }();
        if (keep) cuts.push_back(cut);
    }
    return cuts;
}
}  // namespace

TEST(HdrscanExports, OnlyCreateParser) {
    if (!HaveProgram("nm")) GTEST_SKIP() << "nm is not installed";
    EXPECT_EQ(testing_support::DefinedDynamicSymbols(BinDir() + "/hdrscan.so"), "CreateParser ");
}

TEST_F(HdrscanLibrary, TheTreeEndToEnd) {
    const std::string main = Base("main.c");
    ASSERT_EQ(parser_->AddFile(main.c_str()), 1);
    const char* text = nullptr;
    ASSERT_EQ(parser_->GetPreprocessedText(main.c_str(), &text), 1) << parser_->GetLastError();
    EXPECT_EQ(text, Golden("main_text.golden"));
    EXPECT_EQ(DumpSymbols(parser_->Parse(main.c_str())), Golden("main_symbols.golden"));

    EXPECT_EQ(parser_->AddFileText("main.c", "int a;\n"), 0);
    EXPECT_EQ(parser_->Parse("nothere.c"), nullptr);
    EXPECT_STREQ(parser_->GetLastError(), "The path nothere.c can't be found!");
    ASSERT_NE(parser_->Parse("inc1.h"), nullptr);
    C_CUStringList files;
    ASSERT_EQ(parser_->GetFileList(&files), 1);
    ASSERT_EQ(files.GetCount(), 2);
    EXPECT_EQ(std::string(files.GetAt(0)), main);
    EXPECT_EQ(std::string(files.GetAt(1)), Base("sub/inc/inc1.h"));

    ASSERT_EQ(parser_->AddFileText(main.c_str(), "int a;\nstruct S s;\n"), 1);
    EXPECT_EQ(DumpSymbols(parser_->Parse(main.c_str())), "2 1 a int a;\n");
    EXPECT_STREQ(parser_->GetLastError(), "Fail to parse file");

    EXPECT_EQ(TempFiles().size(), 2u);
    parser_->Release();
    parser_ = nullptr;
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(HdrscanLibrary, EveryBoundaryPrefixOfARealHeader) {
    const std::string header = ReadFileText(SourceDir() + "/tests/parsers/hdrscan/data/engine.h");
    ASSERT_FALSE(header.empty());
    const std::string path = Base("engine.h");
    WriteFileText(path, header);
    int accepted = 0;
    // Two preprocessor runs (each a child process) per prefix: only the prefixes that end at a
    // boundary, a cut elsewhere reading as one of them.
    for (const size_t length : BoundaryCuts(header)) {
        ASSERT_EQ(parser_->AddFileText(path.c_str(), header.substr(0, length).c_str()), 1);
        // A prefix the preprocessor stops reading in (inside an "#if" without its condition) has no
        // text, and says why.
        const char* text = nullptr;
        if (!parser_->GetPreprocessedText(path.c_str(), &text)) {
            ASSERT_STRNE(parser_->GetLastError(), "") << length;
        }
        I_SymbolList* symbols = parser_->Parse(path.c_str());
        ASSERT_NE(symbols, nullptr) << length;
        for (I_SymbolInfo* s = symbols->First(); s; s = symbols->Next()) ASSERT_NE(s->GetText(), nullptr);
        if (std::string(parser_->GetLastError()).empty()) ++accepted;
    }
    EXPECT_GT(accepted, 0);
    // The whole header parses, with every declaration it makes.
    ASSERT_EQ(parser_->AddFileText(path.c_str(), (header + " ").c_str()), 1);
    const std::string before = parser_->GetLastError();
    I_SymbolList* symbols = parser_->Parse(path.c_str());
    EXPECT_EQ(parser_->GetLastError(), before);
    EXPECT_EQ(DumpSymbols(symbols), Golden("engine_symbols.golden"));
}

TEST_F(HdrscanLibrary, DumpTool) {
    const std::string tool = std::string(TEST_BUILD_DIR) + "/tools/bin/hdrscan-dump";
    const auto run = RunProgram(tool, {"-I", Base("sub/inc"), "-D", "X=1", Base("main.c")});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output,
              "2\t11\tvalues\tint values[ 4 ];\n"
              "0\t12\ttwice\textern int twice(int x);\n"
              "1\t13\ttwice\tint twice(int x) { return  ((x) * 2) ; }\n"
              "2\t14\tnames\tstatic const char *names[] = { \"a\", \"b\" }, *other;\n"
              "2\t14\tother\tstatic const char *names[] = { \"a\", \"b\" }, *other;\n");
    const auto text = RunProgram(tool, {"-b", Base(), "-I", "sub\\inc", "-E", "main.c"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.output, Golden("main_text.golden"));
    EXPECT_EQ(RunProgram(tool, {"-b", Base(), "nothere.c"}).output, "nothere.c: The path nothere.c can't be found!\n");
    EXPECT_EQ(RunProgram(tool, {}).exitCode, 1);
    // A FIFO is refused at once instead of holding the preprocessor for ever.
    ASSERT_EQ(mkfifo(Base("pipe.c").c_str(), 0600), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-b", Base(), "pipe.c"}, std::vector<std::string>{"-b", Base(), "-E", "pipe.c"}}) {
        const auto fifo = RunProgram(tool, args);
        EXPECT_EQ(fifo.exitCode, 2);
        EXPECT_EQ(fifo.output, "pipe.c: The file " + Base("pipe.c") + " is not a regular file\n");
    }
}

// A host ended while its parser's copy of the source is in the temporary folder (it says "parsed"
// only then): by a signal it leaves at its default action, it takes the copy and its folder with
// it; killed outright, it leaves them, and the next host to make its folder removes them.
TEST_F(HdrscanLibrary, AnEndedHostLeavesNoCopyBehind) {
    constexpr int kDeadlineMs = 120000;
    const std::string host = testing_support::HelperProgram("hdrscan_host");
    const std::vector<std::string> env = {"TMPDIR=" + tmp_};
    struct S_Host {
        platform::PipedProcess process;
        ~S_Host() {
            if (process.Started()) process.Terminate(SIGKILL);
            process.Wait();
        }
    };
    const auto start = [&](S_Host& h) {
        std::string error, line;
        ASSERT_TRUE(h.process.Start(host, {Base("main.c")}, {{}, env, true}, &error)) << error;
        ASSERT_EQ(h.process.ReadLine(&line, kDeadlineMs), platform::PipedRead::Line)
            << "no line from the host within " << kDeadlineMs << " ms";
        ASSERT_EQ(line, "parsed") << line;
    };
    const auto end = [&](S_Host& h, int signal) {
        ASSERT_TRUE(h.process.Terminate(signal));
        platform::ProcessExit exit;
        ASSERT_TRUE(h.process.WaitFor(kDeadlineMs, &exit)) << "the host did not end within " << kDeadlineMs << " ms";
        EXPECT_FALSE(exit.exited);
        EXPECT_EQ(exit.signal, signal);
    };
    const auto copiesOf = [&](const platform::PipedProcess& p) {
        std::vector<std::string> copies;
        const std::string folder = kScratchFolderPrefix + std::to_string(p.Pid()) + "-";
        for (const std::string& file : TempFiles())
            if (std::filesystem::path(file).parent_path().filename().string().rfind(folder, 0) == 0)
                copies.push_back(file);
        return copies;
    };

    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        S_Host h;
        ASSERT_NO_FATAL_FAILURE(start(h));
        EXPECT_EQ(copiesOf(h.process).size(), 1u);
        ASSERT_NO_FATAL_FAILURE(end(h, signal));
        EXPECT_TRUE(TempEntries().empty());
    }

    S_Host killed;
    ASSERT_NO_FATAL_FAILURE(start(killed));
    ASSERT_NO_FATAL_FAILURE(end(killed, SIGKILL));
    const std::vector<std::string> left = copiesOf(killed.process);
    ASSERT_EQ(left.size(), 1u);
    S_Host next;
    ASSERT_NO_FATAL_FAILURE(start(next));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(left[0]).parent_path()));
    EXPECT_EQ(TempFiles(), copiesOf(next.process));
}

// A host killed while the preprocessor works on its text takes the preprocessor with it, long
// before the run's own time limit would end it.
TEST_F(HdrscanLibrary, TheRunEndsWithAKilledHost) {
    // How long the test waits for the host to start its run, and for the run's end once the host is
    // killed: well within the time the run would still take by itself.
    constexpr int kStartMs = 120000;
    constexpr int kDeadlineMs = 20000;
    static_assert(kDeadlineMs * 2 < static_cast<int>(kMcppSeconds) * 1000);
    // Each line costs the preprocessor a large fraction of a second: the run takes many minutes.
    std::string slow = "#define A(x) x+x+x+x+x+x+x+x\n";
    for (int i = 0; i < 1000; ++i) slow += "#if A(A(A(A(1)))) == 0\n#endif\n";
    WriteFileText(Base("slow.h"), slow);
    platform::PipedProcess host;
    std::string error;
    // The host alone is killed, not a group it leads.
    ASSERT_TRUE(host.Start(testing_support::HelperProgram("hdrscan_host"), {Base("slow.h")},
                           {{}, {"TMPDIR=" + tmp_}, false}, &error))
        << error;
    const auto waitUntil = [](int ms, const auto& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    };
    std::vector<std::pair<pid_t, std::string>> children;
    const bool started = waitUntil(kStartMs, [&] { return !(children = ChildrenOf(host.Pid())).empty(); });
    if (!started) host.Terminate(SIGKILL);
    ASSERT_TRUE(started) << "no preprocessor run within " << kStartMs << " ms";
    ASSERT_EQ(children.size(), 1u);
    ASSERT_FALSE(Ended(children[0])) << "the run ended before its host";
    ASSERT_TRUE(host.Terminate(SIGKILL));
    platform::ProcessExit exit;
    ASSERT_TRUE(host.WaitFor(kDeadlineMs, &exit));
    const bool ended = waitUntil(kDeadlineMs, [&] { return Ended(children[0]); });
    EXPECT_TRUE(ended) << "the preprocessor (process " << children[0].first << ") still runs " << kDeadlineMs
                       << " ms after its host was killed";
    if (!ended) kill(children[0].first, SIGKILL);
}
