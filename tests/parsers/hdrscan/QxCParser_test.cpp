// The parser object and its file parsers on a small source tree, with libmcpp preprocessing for
// real: registration and path resolution, the preprocessed text a host reads, the symbols of a
// parse, caching, and every error text.
#include "HdrscanFixture.h"
#include "parsers/hdrscan/LongLines.h"
#include "parsers/hdrscan/QxCParser.h"
#include "parsers/hdrscan/VParser.h"
#include "common/CUStringList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

using testing_support::WriteFileText;

namespace {

C_CUStringList& Fill(C_CUStringList& list, std::initializer_list<const char*> texts) {
    list.RemoveAll();
    for (const char* text : texts) list.Add(text);
    return list;
}

bool Contains(const std::vector<std::string>& v, const std::string& text) {
    return std::find(v.begin(), v.end(), text) != v.end();
}

// A parser object whose file-parser creation or registration can be made to fail.
class C_SeamParser : public C_QxCParser {
public:
    using C_QxCParser::C_QxCParser;
    bool failCreate = false;
    bool dropRegistration = false;

protected:
    I_VParser* CreateFileParser() override { return failCreate ? nullptr : C_QxCParser::CreateFileParser(); }
    void Register(const std::string& path, I_VParser* parser) override {
        if (dropRegistration) parser->Release();
        else C_QxCParser::Register(path, parser);
    }
};

class QxCParser : public HdrscanTree {
protected:
    void SetUp() override {
        HdrscanTree::SetUp();
        parser_ = new C_SeamParser(&factory_);
        parser_->SetBaseFolder(Base().c_str());
        C_CUStringList folders;
        parser_->SetIncludeFolders(&Fill(folders, {"sub\\inc", "missing"}));
    }
    void TearDown() override {
        if (parser_) parser_->Release();
        HdrscanTree::TearDown();
    }
    C_VParser* File(const std::string& path) { return static_cast<C_VParser*>(parser_->FileParser(path)); }

    C_ParserFactory factory_;
    C_SeamParser* parser_ = nullptr;
};

}  // namespace

TEST_F(QxCParser, PreprocessedTextOfTheTree) {
    const std::string main = Base("main.c");
    ASSERT_EQ(parser_->AddFile(main.c_str()), 1);
    const char* text = nullptr;
    ASSERT_EQ(parser_->GetPreprocessedText(main.c_str(), &text), 1) << parser_->GetLastError();
    EXPECT_EQ(text, Golden("main_text.golden"));
    const std::string out(text);
    EXPECT_EQ(out.find("#line"), std::string::npos);
    EXPECT_EQ(out.rfind("#include \"inc1.h\"", 0), 0u);  // an include on line 1 comes back as itself
    EXPECT_NE(out.find("#define TWICE(x) \\\n    ((x) * \\\n     2)\n"), std::string::npos);
    EXPECT_EQ(out.find("HIDDEN"), std::string::npos);

    // Folders go to the preprocessor with "/" only; a missing one is left out.
    const std::vector<std::string>& args = File(main)->LastArguments();
    EXPECT_TRUE(Contains(args, "-I" + Base() + "/sub/inc"));
    EXPECT_TRUE(Contains(args, "-I" + Base()));
    for (const std::string& arg : args) EXPECT_EQ(arg.find("missing"), std::string::npos) << arg;
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(args[0], "");
    EXPECT_EQ(args[1], "-z");
    EXPECT_EQ(args[2], "-C");
    EXPECT_EQ(args[3], "-2");
    EXPECT_EQ(args.back(), File(main)->TempPath());
}

TEST_F(QxCParser, SymbolsOfTheTree) {
    const std::string main = Base("main.c");
    ASSERT_EQ(parser_->AddFile(main.c_str()), 1);
    I_SymbolList* symbols = parser_->Parse(main.c_str());
    EXPECT_EQ(DumpSymbols(symbols), Golden("main_symbols.golden"));
    EXPECT_STREQ(parser_->GetLastError(), "");
    const std::vector<std::string>& args = File(main)->LastArguments();
    EXPECT_EQ(args[2], "-2") << "no mode option in a parse";
}

TEST_F(QxCParser, AddFileTextNeedsAnExistingAbsolutePath) {
    EXPECT_EQ(parser_->AddFileText("main.c", "int a;\n"), 0);
    EXPECT_EQ(parser_->AddFileText(Base("nothere.c").c_str(), "int a;\n"), 0);
    EXPECT_EQ(parser_->AddFileText(nullptr, "int a;\n"), 0);
    EXPECT_EQ(parser_->AddFileText(Base("main.c").c_str(), nullptr), 0);
    C_CUStringList files;
    EXPECT_EQ(parser_->GetFileList(&files), 1);
    EXPECT_EQ(files.GetCount(), 0);

    // The registered text is the one in memory, not the file's.
    ASSERT_EQ(parser_->AddFileText(Base("main.c").c_str(), "int fromMemory;\n"), 1);
    EXPECT_EQ(DumpSymbols(parser_->Parse(Base("main.c").c_str())), "2 1 fromMemory int fromMemory;\n");
}

TEST_F(QxCParser, SameTextIsNotPreprocessedAgain) {
    const std::string path = Base("main.c");
    ASSERT_EQ(parser_->AddFileText(path.c_str(), "int a;\n"), 1);
    I_SymbolList* first = parser_->Parse(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(File(path)->PreprocessCount(), 1);
    EXPECT_EQ(parser_->Parse(path.c_str()), first);  // nothing changed: the same list
    EXPECT_EQ(parser_->AddFileText(path.c_str(), "int a;\n"), 1);
    EXPECT_EQ(parser_->Parse(path.c_str()), first);
    EXPECT_EQ(File(path)->PreprocessCount(), 1);

    EXPECT_EQ(parser_->AddFileText(path.c_str(), "int b;\n"), 1);
    EXPECT_EQ(DumpSymbols(parser_->Parse(path.c_str())), "2 1 b int b;\n");
    EXPECT_EQ(File(path)->PreprocessCount(), 2);
}

TEST_F(QxCParser, TextAndParseShareOneCacheSlot) {
    const std::string path = Base("main.c");
    ASSERT_EQ(parser_->AddFile(path.c_str()), 1);
    const char* text = nullptr;
    ASSERT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1);
    I_SymbolList* symbols = parser_->Parse(path.c_str());
    ASSERT_NE(symbols, nullptr);
    ASSERT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1);
    EXPECT_EQ(File(path)->PreprocessCount(), 3);
    ASSERT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1);
    EXPECT_EQ(File(path)->PreprocessCount(), 3);
    // The list of the earlier parse is still the answer: nothing changed since.
    EXPECT_EQ(parser_->Parse(path.c_str()), symbols);
    EXPECT_EQ(File(path)->PreprocessCount(), 3);
    // After a change each call preprocesses for its own mode again.
    ASSERT_EQ(parser_->AddFileText(path.c_str(), "int changed;\n"), 1);
    ASSERT_NE(parser_->Parse(path.c_str()), nullptr);
    ASSERT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1);
    ASSERT_NE(parser_->Parse(path.c_str()), nullptr);
    EXPECT_EQ(File(path)->PreprocessCount(), 5);
}

TEST_F(QxCParser, UnregisteredNameFoundInAnIncludeFolder) {
    I_SymbolList* symbols = parser_->Parse("inc1.h");
    ASSERT_NE(symbols, nullptr) << parser_->GetLastError();
    EXPECT_EQ(symbols->Count(), 0);  // a braced typedef makes no symbol
    C_CUStringList files;
    ASSERT_EQ(parser_->GetFileList(&files), 1);
    ASSERT_EQ(files.GetCount(), 1);
    EXPECT_EQ(std::string(files.GetAt(0)), Base("sub/inc/inc1.h"));
    EXPECT_EQ(parser_->GetFileList(nullptr), 0);
}

TEST_F(QxCParser, RejectedSourceGivesThePartialListAndAnError) {
    const std::string path = Base("main.c");
    ASSERT_EQ(parser_->AddFileText(path.c_str(), "int a;\nint f(void);\ntypedef int T;\nint late;\n"), 1);
    I_SymbolList* symbols = parser_->Parse(path.c_str());
    EXPECT_EQ(DumpSymbols(symbols), "2 1 a int a;\n0 2 f int f(void);\n");
    EXPECT_STREQ(parser_->GetLastError(), "Fail to parse file");
    EXPECT_STREQ(parser_->FileParser(path)->GetLastError(), "Fail to parse file");

    // A runtime error of the scanner keeps its own message.
    ASSERT_EQ(parser_->AddFileText(path.c_str(), "int a;\n@\n"), 1);
    symbols = parser_->Parse(path.c_str());
    EXPECT_EQ(DumpSymbols(symbols), "2 1 a int a;\n");
    EXPECT_STREQ(parser_->GetLastError(), "Invalid token '@' at line 3 (lexer state 0)");
}

TEST_F(QxCParser, ErrorTexts) {
    const char* text = "x";
    EXPECT_EQ(parser_->GetPreprocessedText("nothere.c", &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_STREQ(parser_->GetLastError(), "The path nothere.c can't be found!");
    EXPECT_EQ(parser_->Parse("nothere.h"), nullptr);
    EXPECT_STREQ(parser_->GetLastError(), "The path nothere.h can't be found!");
    C_CUStringList list;
    EXPECT_EQ(parser_->SetFileDefines("gone.c", &list), 0);
    EXPECT_STREQ(parser_->GetLastError(), "The path gone.c can't be found!");

    parser_->failCreate = true;
    EXPECT_EQ(parser_->Parse("main.c"), nullptr);
    EXPECT_EQ(parser_->GetLastError(),
              "The file " + Base("main.c") + " not yet be added to parser. And fail to add to parser");
    parser_->failCreate = false;
    parser_->dropRegistration = true;
    EXPECT_EQ(parser_->SetFileIncludeFolders("main.c", &list), 0);
    EXPECT_EQ(parser_->GetLastError(), "The file " + Base("main.c") + " cannot be added to parser");
    parser_->dropRegistration = false;

    ASSERT_EQ(parser_->AddFile(Base("main.c").c_str()), 1);
    EXPECT_EQ(parser_->GetPreprocessedText(Base("main.c").c_str(), nullptr), 0);
    EXPECT_STREQ(parser_->GetLastError(), "Invalid argument : GetPreprocessedText(LPCTSTR* pResult) : pResult is NULL");
}

TEST_F(QxCParser, TemporaryFileThatCannotBeWritten) {
    const std::string path = Base("main.c");
    ASSERT_EQ(parser_->AddFileText(path.c_str(), "int first;\n"), 1);
    const char* text = nullptr;
    ASSERT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1);
    const std::string temp = File(path)->TempPath();
    ASSERT_EQ(TempFiles(), std::vector<std::string>{temp});

    // The "vps" file replaced by a folder of its name: the run fails and says which file.
    std::filesystem::remove(temp);
    std::filesystem::create_directory(temp);
    ASSERT_EQ(parser_->AddFileText(path.c_str(), "int second;\n"), 1);
    EXPECT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 0);
    EXPECT_EQ(parser_->GetLastError(), "Error saving temporarily file : " + temp);
    EXPECT_EQ(parser_->Parse(path.c_str()), nullptr);
    EXPECT_EQ(parser_->GetLastError(), "Error saving temporarily file : " + temp);

    // The failed run left the file parser stale: once the file can be written, the new text is used.
    std::filesystem::remove(temp);
    ASSERT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1);
    EXPECT_NE(std::string(text).find("int second;"), std::string::npos) << text;
    EXPECT_EQ(DumpSymbols(parser_->Parse(path.c_str())), "2 1 second int second;\n");
}

TEST_F(QxCParser, DefinesAndFolders) {
    const std::string path = Base("main.c");
    ASSERT_EQ(parser_->AddFileText(path.c_str(), "#if SHARED && OWN\nint both;\n#endif\n"), 1);
    C_CUStringList shared, own;
    ASSERT_EQ(parser_->SetDefines(&Fill(shared, {"SHARED=1", ""})), 1);
    ASSERT_EQ(parser_->SetFileDefines(path.c_str(), &Fill(own, {"OWN"})), 1);
    EXPECT_EQ(DumpSymbols(parser_->Parse(path.c_str())), "2 2 both int both;\n");
    // Parser-wide definitions first, then the file's; an empty one is never passed on.
    const std::vector<std::string>& args = File(path)->LastArguments();
    const auto sharedAt = std::find(args.begin(), args.end(), "-DSHARED=1");
    const auto ownAt = std::find(args.begin(), args.end(), "-DOWN");
    ASSERT_NE(sharedAt, args.end());
    ASSERT_NE(ownAt, args.end());
    EXPECT_LT(sharedAt, ownAt);
    EXPECT_FALSE(Contains(args, "-D"));

    // The same set again changes nothing; another set resets the file.
    I_SymbolList* before = parser_->Parse(path.c_str());
    EXPECT_EQ(parser_->SetFileDefines(path.c_str(), &Fill(own, {"OWN"})), 1);
    EXPECT_EQ(parser_->Parse(path.c_str()), before);
    EXPECT_EQ(File(path)->PreprocessCount(), 1);
    EXPECT_EQ(parser_->SetDefines(&Fill(shared, {"OTHER"})), 1);
    EXPECT_EQ(DumpSymbols(parser_->Parse(path.c_str())), "");
    EXPECT_EQ(File(path)->PreprocessCount(), 2);

    // Include folders resolving to the same set keep the file; folders of the file come after the
    // parser's, then the base folder.
    C_CUStringList folders;
    EXPECT_EQ(parser_->SetIncludeFolders(&Fill(folders, {"missing", "sub/inc"})), 1);
    EXPECT_EQ(parser_->Parse(path.c_str()), parser_->Parse(path.c_str()));
    EXPECT_EQ(File(path)->PreprocessCount(), 2);
    EXPECT_EQ(parser_->SetFileIncludeFolders(path.c_str(), &Fill(folders, {"sub"})), 1);
    parser_->Parse(path.c_str());
    const std::vector<std::string>& again = File(path)->LastArguments();
    std::vector<std::string> includes;
    for (const std::string& arg : again)
        if (arg.rfind("-I", 0) == 0) includes.push_back(arg);
    EXPECT_EQ(includes, (std::vector<std::string>{"-I" + Base("sub/inc"), "-I" + Base("sub"), "-I" + Base()}));
}

TEST_F(QxCParser, NullArgumentsAnswerZero) {
    const char* text = nullptr;
    EXPECT_EQ(parser_->SetBaseFolder(nullptr), 0);
    EXPECT_EQ(parser_->SetIncludeFolders(nullptr), 0);
    EXPECT_EQ(parser_->SetDefines(nullptr), 0);
    EXPECT_EQ(parser_->AddFile(nullptr), 0);
    EXPECT_EQ(parser_->AddFile(Base("main.c").c_str(), nullptr), 0);
    EXPECT_EQ(parser_->AddFile(Base("main.c").c_str(), Base("gone.c").c_str()), 0);
    EXPECT_EQ(parser_->SetFileIncludeFolders(nullptr, nullptr), 0);
    EXPECT_EQ(parser_->SetFileDefines(nullptr, nullptr), 0);
    EXPECT_EQ(parser_->GetPreprocessedText(nullptr, &text), 0);
    EXPECT_EQ(parser_->Parse(nullptr), nullptr);
    EXPECT_EQ(parser_->GetFileList(nullptr), 0);
    ASSERT_EQ(parser_->AddFile(Base("main.c").c_str()), 1);
    EXPECT_EQ(parser_->SetFileDefines(Base("main.c").c_str(), nullptr), 0);
    EXPECT_EQ(parser_->SetFileIncludeFolders(Base("main.c").c_str(), nullptr), 0);
}

TEST_F(QxCParser, ReleaseRemovesEveryTemporaryFile) {
    ASSERT_EQ(parser_->AddFile(Base("main.c").c_str()), 1);
    ASSERT_NE(parser_->Parse(Base("main.c").c_str()), nullptr);
    ASSERT_NE(parser_->Parse("inc1.h"), nullptr);
    const std::vector<std::string> files = TempFiles();
    ASSERT_EQ(files.size(), 2u);
    // Both copies in the one folder of the process's copies.
    const std::filesystem::path folder = std::filesystem::path(files[0]).parent_path();
    EXPECT_EQ(std::filesystem::path(files[1]).parent_path(), folder);
    EXPECT_EQ(folder.filename().string().rfind(kScratchFolderPrefix + std::to_string(::getpid()) + "-", 0), 0u)
        << folder;
    parser_->Release();
    parser_ = nullptr;
    EXPECT_TRUE(TempEntries().empty());
}

TEST_F(QxCParser, RelativeBaseFolderIsTakenFromTheModuleFolder) {
    // In a test program the library's module is the program itself, whose folder has no main.c.
    EXPECT_EQ(parser_->SetBaseFolder("."), 1);
    EXPECT_EQ(parser_->Parse("main.c"), nullptr);
    EXPECT_STREQ(parser_->GetLastError(), "The path main.c can't be found!");
    EXPECT_EQ(parser_->SetBaseFolder(Base().c_str()), 1);
    EXPECT_NE(parser_->Parse("main.c"), nullptr) << parser_->GetLastError();
}

// What the preprocessor refuses takes the failure road of a rejected text: the partial list, and
// "Fail to parse file" with the preprocessor's reason. The preprocessed text is still given (a host
// shows a text being written) when the preprocessor read to the end, with the reason as the last
// error; where it stopped early, the text is refused with the same reason.
TEST_F(QxCParser, PreprocessorErrorsFailTheParse) {
    const std::string path = Base("main.c");
    const std::string deepIf = [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += "#if 1\n";
        s += "int deep;\n";
        for (int i = 0; i < 300; ++i) s += "#endif\n";
        return s;
    }();
    // Short lines whose macro expands to a line of about 92 KB, which the preprocessor cuts.
    const std::string longExpansion = [] {
        std::string s = "#define A v";
        for (int i = 0; i < 300; ++i) s += " + v";
        s += "\n#define B";
        for (int i = 0; i < 150; ++i) s += " A";
        return s + "\nint x;\nint a = B;\nint y;\n";
    }();
    struct Case {
        std::string text;
        const char* symbols;
        const char* reason;
        bool readToTheEnd;
    };
    const Case cases[] = {
        {"int a;\n#error stop here\nint b;\n", "2 1 a int a;\n2 3 b int b;\n", "line 2: error: #error stop here", true},
        {longExpansion, nullptr,
         "line 4: a macro expansion makes it longer than the preprocessor takes (lines of at most 65000 bytes), "
         "and the preprocessor cut it",
         true},
        {"#include \"nothere.h\"\nint b;\n", "2 2 b int b;\n", "line 1: error: Can't open include file \"nothere.h\"",
         true},
        {"#include \"main.c\"\nint c;\n", "", "More than 256 nesting of #include", false},
        {deepIf, "", "More than 256 nesting of #if", false},
        {"#define A 1\n#if 0\n#define B 2\n", "", "End of input within #if", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        WriteFileText(path, c.text);
        ASSERT_EQ(parser_->AddFile(path.c_str()), 1);
        I_SymbolList* symbols = parser_->Parse(path.c_str());
        ASSERT_NE(symbols, nullptr);
        // What a cut expansion declares is the preprocessor's affair: only the refusal is checked.
        if (c.symbols) {
            EXPECT_EQ(DumpSymbols(symbols), c.symbols);
        }
        EXPECT_TRUE(File(path)->ParseFailed());
        EXPECT_NE(std::string(parser_->GetLastError()).find(std::string("Fail to parse file: ")), std::string::npos);
        EXPECT_NE(std::string(parser_->GetLastError()).find(c.reason), std::string::npos) << parser_->GetLastError();
        const char* text = nullptr;
        EXPECT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), c.readToTheEnd ? 1 : 0);
        EXPECT_NE(std::string(parser_->GetLastError()).find(c.reason), std::string::npos) << parser_->GetLastError();
    }
}

// A line the preprocessor refuses costs none of the definitions around it in the text a host
// reads: they all stand as the source writes them, the refused one included, and the parse of
// the same text fails with the preprocessor's reason.
TEST_F(QxCParser, PreprocessorErrorsKeepEveryDefinition) {
    const std::string path = Base("main.c");
    const struct {
        const char* line;
        const char* kept;  // what stands for it in the text
        const char* reason;
    } cases[] = {
        {"#define BAD(a, rest...) a", "#define BAD(a, rest...) a\n",
         "line 2: error: Missing \",\" or \")\" in parameter list"},
        {"#error stop", "\n", "line 2: error: #error stop"},
        {"#include \"nothere.h\"", "#include \"nothere.h\"\n", "line 2: error: Can't open include file \"nothere.h\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string source = std::string("#define GOOD 1\n") + c.line + "\nint x;\n#define AFTER \\\n  2\n";
        ASSERT_EQ(parser_->AddFileText(path.c_str(), source.c_str()), 1);
        const char* text = nullptr;
        ASSERT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1) << parser_->GetLastError();
        std::string got = text;
        for (size_t at; (at = got.find('\r')) != std::string::npos;) got.erase(at, 1);
        EXPECT_EQ(got, std::string("#define GOOD 1\n") + c.kept + "int x;\n#define AFTER \\\n  2\n");
        EXPECT_NE(std::string(parser_->GetLastError()).find(c.reason), std::string::npos) << parser_->GetLastError();

        I_SymbolList* symbols = parser_->Parse(path.c_str());
        ASSERT_NE(symbols, nullptr);
        EXPECT_EQ(DumpSymbols(symbols), "2 3 x int x;\n");
        EXPECT_TRUE(File(path)->ParseFailed());
        EXPECT_NE(std::string(parser_->GetLastError()).find(c.reason), std::string::npos) << parser_->GetLastError();
    }
}

// A line the preprocessor cannot hold never reaches it, in the file or in a file it includes; a
// line at the limit still does.
TEST_F(QxCParser, OverlongLinesAreRefusedWithTheirLine) {
    const std::string path = Base("main.c");
    const std::string atLimit = "int " + std::string(kLongestPreprocessedLine - 5, 'a') + ";";
    const std::string over = "int " + std::string(65536, 'b') + ";";
    ASSERT_EQ(atLimit.size(), kLongestPreprocessedLine);

    ASSERT_EQ(parser_->AddFileText(path.c_str(), ("int x;\n" + atLimit + "\n").c_str()), 1);
    I_SymbolList* symbols = parser_->Parse(path.c_str());
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(symbols->Count(), 2);
    EXPECT_FALSE(File(path)->ParseFailed());

    ASSERT_EQ(parser_->AddFileText(path.c_str(), ("int x;\n" + over + "\nint y;\n").c_str()), 1);
    symbols = parser_->Parse(path.c_str());
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(symbols->Count(), 0);
    EXPECT_EQ(std::string(parser_->GetLastError()),
              "Fail to parse file: line 2 is 65541 bytes long; the preprocessor takes lines of at most 65000 bytes");

    // The same line in a header found through an include folder, included from an included file.
    WriteFileText(Base("sub/inc/long.h"), "int z;\n" + over + "\n");
    WriteFileText(Base("sub/inc/outer.h"), "#include <long.h>\n");
    ASSERT_EQ(parser_->AddFileText(path.c_str(), "#include \"outer.h\"\nint y;\n"), 1);
    symbols = parser_->Parse(path.c_str());
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(std::string(parser_->GetLastError()),
              "Fail to parse file: line 2 of " + std::filesystem::weakly_canonical(Base("sub/inc/long.h")).string() +
                  " is 65541 bytes long; the preprocessor takes lines of at most 65000 bytes");
    const char* text = nullptr;
    EXPECT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_NE(std::string(parser_->GetLastError()).find("is 65541 bytes long"), std::string::npos);

    // A device named by an include would feed the preprocessor without end; comments may stand
    // between the '#' and the name.
    for (const char* spelling : {"#include", "#/**/include", "# /* a */ /* b */ include"}) {
        SCOPED_TRACE(spelling);
        ASSERT_EQ(parser_->AddFileText(path.c_str(), (std::string(spelling) + " \"/dev/zero\"\nint y;\n").c_str()), 1);
        EXPECT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 0);
        EXPECT_STREQ(parser_->GetLastError(), "the included /dev/zero is not a regular file");
    }
}

// The preprocessor reads logical lines: short lines joined by backslashes, a string literal
// continued over many lines, and such a line in a header named by a macro are refused with the
// line where they start, before the preprocessor sees them.
TEST_F(QxCParser, JoinedLinesAreRefusedWhereTheyStart) {
    const std::string path = Base("main.c");
    std::string joined;
    for (int i = 0; i < 20000; ++i) joined += "int a = 1 \\\n";
    std::string literal = "char s[] = \"";
    for (int i = 0; i < 7000; ++i) literal += "0123456789\\\r\n";
    literal += "\";\n";
    WriteFileText(Base("sub/inc/long.h"), "int z;\n" + joined + ";\n");
    WriteFileText(Base("sub/inc/bom.h"), "\xEF\xBB\xBF#include <long.h>\n");
    const std::string header = std::filesystem::weakly_canonical(Base("sub/inc/long.h")).string();
    const struct {
        std::string text;
        std::string refusal;
    } cases[] = {
        {"int x;\n" + joined + ";\n",
         "line 2 (joined by backslashes with the 20000 lines after it) is 200001 bytes long"},
        {"int x;\n\n" + literal, "line 3 (joined by backslashes with the 7000 lines after it) is 70014 bytes long"},
        {"#define H \"long.h\"\n#include H\n",
         "line 2 of " + header + " (joined by backslashes with the 20000 lines after it)"},
        {"#define H2 <long.h>\n#define H1 H2\n#include H1\n", "line 2 of " + header},
        {"#define H \\\n  \"long.h\"\n#include H\n", "line 2 of " + header},
        // A name defined after its use in the text is still followed.
        {"#ifdef LATER\n#include LATE\n#endif\n#define LATE \"long.h\"\n", "line 2 of " + header},
        // Includes are read as the preprocessor reads them: past a byte-order mark, in the text or
        // in an included file, and spelled with the digraph.
        {"\xEF\xBB\xBF#include \"long.h\"\n", "line 2 of " + header},
        {"#include <bom.h>\n", "line 2 of " + header},
        {"%:include \"long.h\"\n", "line 2 of " + header},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        ASSERT_EQ(parser_->AddFileText(path.c_str(), c.text.c_str()), 1);
        const char* text = nullptr;
        EXPECT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 0);
        EXPECT_NE(std::string(parser_->GetLastError()).find(c.refusal), std::string::npos) << parser_->GetLastError();
        EXPECT_NE(std::string(parser_->GetLastError()).find("the preprocessor takes lines of at most 65000 bytes"),
                  std::string::npos);
        I_SymbolList* symbols = parser_->Parse(path.c_str());
        ASSERT_NE(symbols, nullptr);
        EXPECT_EQ(symbols->Count(), 0);
        EXPECT_TRUE(File(path)->ParseFailed());
    }

    // Joined lines that stay within the limit, and a macro-named header with short lines, read.
    std::string fits;
    for (int i = 0; i < 6000; ++i) fits += "int b = 1 \\\n";
    WriteFileText(Base("sub/inc/short.h"), "int z;\n");
    ASSERT_EQ(parser_->AddFileText(path.c_str(), ("#define H \"short.h\"\n#include H\n" + fits + ";\n").c_str()), 1);
    const char* text = nullptr;
    EXPECT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1) << parser_->GetLastError();
    // An include inside a comment that runs over lines is not one.
    ASSERT_EQ(parser_->AddFileText(path.c_str(), "/* old:\n#include \"long.h\"\n*/\nint q;\n"), 1);
    EXPECT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1) << parser_->GetLastError();
    I_SymbolList* symbols = parser_->Parse(path.c_str());
    ASSERT_NE(symbols, nullptr);
    EXPECT_FALSE(File(path)->ParseFailed()) << parser_->GetLastError();
}

// A name the check cannot follow (built by a function-like macro) reaches the preprocessor, which
// runs apart from this process: whatever the long line does to it, this process goes on and the
// text gets a refusal or the preprocessor's own answer.
TEST_F(QxCParser, APreprocessorFaultStaysOutOfTheHost) {
    std::string joined;
    for (int i = 0; i < 20000; ++i) joined += "int a = 1 \\\n";
    WriteFileText(Base("sub/inc/long.h"), joined + ";\n");
    const std::string path = Base("main.c");
    ASSERT_EQ(parser_->AddFileText(path.c_str(),
                                   "#define STR(x) #x\n#define NAME(x) STR(x)\n#include NAME(long.h)\nint y;\n"),
              1);
    const char* text = nullptr;
    if (parser_->GetPreprocessedText(path.c_str(), &text) == 0) {
        EXPECT_STRNE(parser_->GetLastError(), "");
    }
    ASSERT_NE(parser_->Parse(path.c_str()), nullptr);
    // The process and the preprocessor still serve the next text.
    ASSERT_EQ(parser_->AddFileText(path.c_str(), "int after;\n"), 1);
    I_SymbolList* symbols = parser_->Parse(path.c_str());
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(symbols->Count(), 1);
    EXPECT_FALSE(File(path)->ParseFailed());
}

// A NUL byte is read past as compilers do: a blank outside literals, the same value in a
// literal; the text and the symbols come with a warning that names the first one, and nothing after
// it is lost.
TEST_F(QxCParser, NulBytesAreReadPastWithAWarning) {
    using namespace std::string_literals;
    const std::string path = Base("nul.h");
    WriteFileText(path, "int\0a;\nconst char* s = \"x\0y\";\nchar c = '\0';\nint after(void);\n"s);
    ASSERT_EQ(parser_->AddFile(path.c_str()), 1);
    const char* text = nullptr;
    ASSERT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1);
    EXPECT_STREQ(text, "int a;\r\nconst char* s = \"x\\000y\";\r\nchar c = '\\000';\r\nint after(void);\r\n");
    const std::string warning = "line 1: warning: NUL byte at offset 3 read as a blank (3 in the file)";
    EXPECT_EQ(parser_->GetLastError(), warning);
    I_SymbolList* symbols = parser_->Parse(path.c_str());
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(DumpSymbols(symbols),
              "2 1 a int a;\n2 2 s const char* s = \"x\\000y\";\n2 3 c char c = '\\000';\n"
              "0 4 after int after(void);\n");
    EXPECT_EQ(parser_->GetLastError(), warning);
    // The same file without the NUL bytes has nothing to warn of.
    WriteFileText(path, "int after(void);\n");
    ASSERT_EQ(parser_->AddFile(path.c_str()), 1);
    ASSERT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1);
    EXPECT_STREQ(parser_->GetLastError(), "");
}

// The preprocessor names the text after its source, never after the temporary copy: a file by the
// path it was read from, a registered text by the path it was registered under.
TEST_F(QxCParser, FileNameIsTheSourcesPath) {
    const std::string path = Base("named \"odd\\name.h");
    WriteFileText(path, "const char* f = __FILE__;\nint l = __LINE__;\n");
    ASSERT_EQ(parser_->AddFile(path.c_str()), 1);
    const char* text = nullptr;
    ASSERT_EQ(parser_->GetPreprocessedText(path.c_str(), &text), 1) << parser_->GetLastError();
    const std::string literal = "\"" + Base() + "/named \\\"odd\\\\name.h\"";
    EXPECT_EQ(std::string(text), "const char* f =  " + literal + " ;\r\nint l =  2 ;\r\n");
    EXPECT_EQ(DumpSymbols(parser_->Parse(path.c_str())),
              "2 1 f const char* f =  " + literal + " ;\n2 2 l int l =  2 ;\n");

    const std::string other = Base("main.c");
    ASSERT_EQ(parser_->AddFileText(other.c_str(), "const char* g = __FILE__;\n"), 1);
    ASSERT_EQ(parser_->GetPreprocessedText(other.c_str(), &text), 1) << parser_->GetLastError();
    EXPECT_EQ(std::string(text), "const char* g =  \"" + other + "\" ;\r\n");
}
