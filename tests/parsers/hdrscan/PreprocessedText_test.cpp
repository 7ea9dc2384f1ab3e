// The text a host reads: the marking of a source's directives, the line filter on hand-made
// preprocessor output, and the whole road (libmcpp for real) checked through the system's C
// compiler: every directive the preprocessor acted on comes back once and in its place.
#include "parsers/hdrscan/PreprocessedText.h"

#include "parsers/hdrscan/Directives.h"
#include "parsers/hdrscan/QxCParser.h"
#include "parsers/hdrscan/SymbolList.h"
#include "parsers/hdrscan/VParser.h"
#include "common/CUStringList.h"
#include "test_support.h"
#include "testkit/CompilerDirectives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using testing_support::WriteFileText;
using namespace std::string_literals;

namespace {

std::vector<std::pair<int, int>> DirectiveLines(const S_MarkedSource& marked) {
    std::vector<std::pair<int, int>> lines;
    for (const S_DirectiveExtent& d : marked.directives) lines.emplace_back(d.firstLine, d.lastLine);
    return lines;
}

// The functions a parse lists, as "NAME LINE", sorted.
std::vector<std::string> Functions(I_SymbolList* list) {
    std::vector<std::string> names;
    // A parse that gave no list yields an empty vector, so the comparison against the compiler's
    // list fails instead of the walk dereferencing null.
    if (!list) return names;
    // The list is walked through its First/Next cursor, and only function declarations and
    // definitions are kept, so variables and macros in the same header do not count.
    for (I_SymbolInfo* symbol = list->First(); symbol; symbol = list->Next())
        if (symbol->GetKind() == kSymbolFunctionDeclaration || symbol->GetKind() == kSymbolFunctionDefinition)
            names.push_back(std::string(symbol->GetName()) + " " + std::to_string(symbol->GetValue()));
    // Sorting makes the comparison independent of the order in which the parser and the compiler
    // list the functions.
    std::sort(names.begin(), names.end());
    return names;
}

// The functions the system's C compiler declares in `path` itself ("-aux-info", as the
// preprocessor judges conditionals), as "NAME LINE", sorted.
std::vector<std::string> CompilerFunctions(const std::string& path, const std::string& folder) {
    // The aux file sits next to the source and is removed once it has been read, so each case
    // starts without an old one.
    const std::string aux = path + ".aux";
    // "-fsyntax-only" checks without producing output, "-aux-info" has the compiler write one line
    // per declared function, and "-x c" makes it read a ".h" path as C.
    std::vector<std::string> args = {testkit::kCompiler, "-fsyntax-only", "-aux-info", aux, "-x", "c"};
    args.insert(args.end(), testkit::PreprocessorView().begin(), testkit::PreprocessorView().end());
    // The case's folder goes on the include path so the quoted and angled includes of one.h, two.h
    // and bom.h are found.
    args.insert(args.end(), {"-I" + folder, path});
    std::string errors;
    // A failed run is reported without stopping the test; the names are then read from whatever
    // the aux file holds.
    EXPECT_EQ(testkit::RunToFile(args, "/dev/null", &errors), 0) << errors;
    std::vector<std::string> names;
    // Each aux line opens with a comment naming the file and line of the declaration; this prefix
    // keeps only the lines for `path`, so functions declared in included headers are left out.
    const std::string own = "/* " + path + ":";
    std::istringstream lines(testing_support::ReadFileText(aux));
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 only matches at the start, which makes it a prefix test.
        if (line.rfind(own, 0) != 0) continue;
        // atoi reads the digits right after "path:" and stops at the next colon, giving the
        // declaration's line.
        const int number = std::atoi(line.c_str() + own.size());
        const size_t open = line.find(" (", line.find("*/"));
        // The name starts just after the last blank or '*' before that parenthesis: in "extern int
        // *big (void);" the search lands on the '*', so the name is "big".
        const size_t start = line.find_last_of(" *", open - 1) + 1;
        names.push_back(line.substr(start, open - start) + " " + std::to_string(number));
    }
    std::remove(aux.c_str());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(PreprocessedText, MarksEachDirectiveWholeAndKeepsTheLineNumbers) {
    const struct {
        const char* name;
        const char* source;
        const char* marked;
        std::vector<std::pair<int, int>> lines;
    } cases[] = {
        {"consecutive includes",
         "#include <a.h>\n#  include \"b.h\"\nint x;\n",
         "__hdrscan_begin_0__\n#line 1\n#include <a.h>\n__hdrscan_after_0__\n"
         "__hdrscan_begin_1__\n#line 2\n#  include \"b.h\"\n__hdrscan_after_1__\n#line 3\nint x;\n__hdrscan_end__\n",
         {{1, 1}, {2, 2}}},
        {"a comment that runs on carries the directive to its end; a continued line too",
         "int a;\n#define A 1 /* first\n   second */\n#define B(x) \\\n  (x)\n",
         "int a;\n__hdrscan_begin_0__\n#line 2\n#define A 1 /* first\n   second */\n__hdrscan_after_0__\n"
         "__hdrscan_begin_1__\n#line 4\n#define B(x) \\\n  (x)\n__hdrscan_after_1__\n__hdrscan_end__\n",
         {{2, 3}, {4, 5}}},
        {"no directive inside a comment, after a joined line, or in a string's continuation",
         "/*\n#define NOT1 1\n*/ int a; \\\n#define NOT2\nconst char* s = \"\\\n#include <x.h>\";\n#defined\n",
         "/*\n#define NOT1 1\n*/ int a; \\\n#define NOT2\nconst char* s = \"\\\n#include <x.h>\";\n#defined\n"
         "__hdrscan_end__\n",
         {}},
        {"a comment before the '#' belongs to the directive's line",
         "/* a */ # define C 3\n",
         "__hdrscan_begin_0__\n#line 1\n/* a */ # define C 3\n__hdrscan_after_0__\n__hdrscan_end__\n",
         {{1, 1}}},
        {"after a block that may have been skipped, the count is set again",
         "#if 0\n#define A\n#endif\nint a;\n#if 1\n#endif\nint b;\n",
         "#if 0\n__hdrscan_begin_0__\n#line 2\n#define A\n__hdrscan_after_0__\n#line 3\n#endif\n#line 4\nint a;\n"
         "#if 1\n#endif\nint b;\n__hdrscan_end__\n",
         {{2, 2}}},
        {"only a group that may have been skipped with insertions in it needs the count set",
         "#if A\n#if B\n#include <a.h>\n#endif\n#else\nint a;\n#endif\nint b;\n",
         "#if A\n#if B\n__hdrscan_begin_0__\n#line 3\n#include <a.h>\n__hdrscan_after_0__\n#line 4\n#endif\n"
         "#line 5\n#else\n#line 6\nint a;\n#endif\n#line 8\nint b;\n__hdrscan_end__\n",
         {{3, 3}}},
        {"a last line continued by a backslash keeps the markers out",
         "#define Z \\",
         "__hdrscan_begin_0__\n#line 1\n#define Z \\\n\n__hdrscan_after_0__\n__hdrscan_end__\n",
         {{1, 1}}},
        {"#undef is marked; #include_next is marked and goes to the preprocessor as its line ends",
         "#undef A\n#include_next <b.h> /* runs\n on */\nint c;\n",
         "__hdrscan_begin_0__\n#line 1\n#undef A\n__hdrscan_after_0__\n__hdrscan_begin_1__\n#line 2\n\n\n"
         "__hdrscan_after_1__\n#line 4\nint c;\n__hdrscan_end__\n",
         {{1, 1}, {2, 3}}},
        {"comments between the '#' and the name, one over two lines; a '//' after the '#' names nothing",
         "#/* c */define A 1\n# /* a\n b */ include <x.h>\n#// undef A\n",
         "__hdrscan_begin_0__\n#line 1\n#/* c */define A 1\n__hdrscan_after_0__\n__hdrscan_begin_1__\n#line 2\n"
         "# /* a\n b */ include <x.h>\n__hdrscan_after_1__\n#line 4\n#// undef A\n__hdrscan_end__\n",
         {{1, 1}, {2, 3}}},
        {"CR LF lines",
         "#define W 1\r\nint w;\r\n",
         "__hdrscan_begin_0__\n#line 1\n#define W 1\r\n__hdrscan_after_0__\n#line 2\nint w;\r\n__hdrscan_end__\n",
         {{1, 1}}},
    };
    // An empty tag gives the plain "__hdrscan_begin_N__" markers the table spells out; each
    // directive is wrapped in begin and after markers with a "#line" naming its own first line,
    // and a later "#line" only appears where the inserted lines would otherwise shift the count.
    for (const auto& c : cases) {
        const S_MarkedSource marked = MarkDirectives(c.source, "");
        EXPECT_EQ(marked.text, c.marked) << c.name;
        EXPECT_EQ(DirectiveLines(marked), c.lines) << c.name;
    }
    // Even an empty source yields the end marker, so the filter can still tell that the output was
    // read to its end.
    EXPECT_EQ(MarkDirectives("", "").text, "__hdrscan_end__\n");
}

// A source's own "#line" counts as the preprocessor took it: the number it gave (a macro's value
// too), nothing for one it skipped; without the numbers no line is restored after a "#line".
TEST(PreprocessedText, SourceLineDirectivesCountAsThePreprocessorTookThem) {
    const std::vector<long long> hundred = {100}, skipped = {0}, fifty = {50};
    const struct {
        const char* name;
        const char* source;
        const std::vector<long long>* numbers;
        const char* marked;
    } cases[] = {
        {"a #line acted on", "#line 100\n#include <a.h>\nint a;\n", &hundred,
         "#line 100\n__hdrscan_begin_0__\n#line 100\n#include <a.h>\n__hdrscan_after_0__\n#line 101\nint a;\n"
         "__hdrscan_end__\n"},
        {"a #line in a skipped group", "#if 0\n#line 1000\n#endif\n#include <a.h>\nint a;\n", &skipped,
         "#if 0\n#line 1000\n#endif\n__hdrscan_begin_0__\n#line 4\n#include <a.h>\n__hdrscan_after_0__\n#line 5\n"
         "int a;\n__hdrscan_end__\n"},
        {"a #line naming a macro", "#line LN\nint a;\n#define X 1\nint b;\n", &fifty,
         "#line LN\nint a;\n__hdrscan_begin_0__\n#line 51\n#define X 1\n__hdrscan_after_0__\n#line 52\nint b;\n"
         "__hdrscan_end__\n"},
        {"numbers unknown", "#line 100\n#include <a.h>\nint a;\n", nullptr,
         "#line 100\n__hdrscan_begin_0__\n#include <a.h>\n__hdrscan_after_0__\nint a;\n__hdrscan_end__\n"},
    };
    // The null-pointer case shows that without the numbers no "#line" is written after markers
    // that follow a source "#line"; the directive itself is still wrapped.
    for (const auto& c : cases) EXPECT_EQ(MarkDirectives(c.source, "", c.numbers).text, c.marked) << c.name;

    // The probes: one after each "#line" (a continued last line ended first), read back by index;
    // one inside other text (a macro's arguments) or missing counts as not acted on.
    EXPECT_EQ(ProbeLineDirectives("#if 0\n#line 9\n#endif\n#line 5 \\", "_t"),
              "#if 0\n#line 9\n__hdrscan_t_line_0__ __LINE__\n#endif\n#line 5 \\\n\n"
              "__hdrscan_t_line_1__ __LINE__\n");
    // A source with no "#line" gets no probes at all, not even an empty probe line.
    EXPECT_EQ(ProbeLineDirectives("int a;\n", "_t"), "");
    // Probes are read back by the index in their names: index 2 gives 5 and index 1 gives 77,
    // while index 0 follows other text on its line and so counts as not acted on, 0. The result
    // runs up to the highest index, with CR LF endings accepted.
    EXPECT_EQ(ReadLineProbes("__hdrscan_t_line_2__ 5\r\nx __hdrscan_t_line_0__ 3\r\n  __hdrscan_t_line_1__ 77\n", "_t"),
              (std::vector<long long>{0, 77, 5}));
}

TEST(PreprocessedText, LineFilter) {
    // Each case pairs a source with output written by hand in the preprocessor's manner: CR LF
    // lines and "#line N \"f\"" markers.
    struct Case {
        const char* name;
        const char* source;
        const char* preprocessed;
        const char* expected;
        bool readToTheEnd;
        // The source line of a directive whose markers turned up inside a macro call; 0 when there
        // is none.
        int swallowedLine = 0;
    };
    const Case cases[] = {
        {"line directives go, with the empty line before them", "int a;\nint b;\n",
         "#line 1 \"f\"\r\nint a;\r\n\r\n#line 2 \"f\"\r\nint b;\r\n__hdrscan_end__\r\n", "int a;\r\nint b;\r\n", true},
        {"what the preprocessor wrote for a directive gives way to the source's text",
         "#include <h.h> /* c\n more */\nint a;\n",
         "#line 1 \"f\"\r\n__hdrscan_begin_0__\r\n/* c\r\n more */\r\n\r\n#include \"/inc/h.h\"\r\n\r\n"
         "__hdrscan_after_0__\r\n\r\n\r\n#line 3 \"f\"\r\nint a;\r\n__hdrscan_end__\r\n",
         "#include <h.h> /* c\n more */\nint a;\r\n", true},
        {"a directive in a skipped block leaves no trace", "#if 0\n#define A 1\n#endif\nint a;\n",
         "#line 1 \"f\"\r\n\r\n#line 4 \"f\"\r\nint a;\r\n__hdrscan_end__\r\n", "int a;\r\n", true},
        {"a marker met inside a macro call is taken out of the line; its directive was not acted on",
         "F(a,\n#define X 1\nb);\n",
         "#line 1 \"f\"\r\na+__hdrscan_begin_0__ #define X 1 __hdrscan_after_0__ b;\r\n__hdrscan_end__\r\n",
         "a+ #define X 1  b;\r\n", true, 2},
        {"a comment's lines stay, whatever they start with; the preprocessor's own #line goes",
         "/* a\n#define A 1\n#line 9\n#include <x.h>\n*/\nint a;\n",
         "#line 1 \"f\"\r\n/* a\r\n#define A 1\r\n#line 9\r\n#include <x.h>\r\n*/\r\n\r\n\r\n#line 6 \"f\"\r\nint "
         "a;\r\n"
         "__hdrscan_end__\r\n",
         "/* a\r\n#define A 1\r\n#line 9\r\n#include <x.h>\r\n*/\r\n\r\nint a;\r\n", true},
        {"a directive's text without a line end ends its line", "#define Z 1",
         "__hdrscan_begin_0__\r\n\r\n__hdrscan_after_0__\r\n__hdrscan_end__\r\n", "#define Z 1\r\n", true},
        {"an empty line right after a comment line is dropped", "// c\n\nint a;\n",
         "#line 1 \"f\"\r\n// c\r\n\r\nint a;\r\n__hdrscan_end__\r\n", "// c\r\nint a;\r\n", true},
        {"an output without the end marker was not read to its end", "int a;\nint b;\n", "#line 1 \"f\"\r\nint a;\r\n",
         "int a;\r\n", false},
    };
    // The marking is made again with the empty tag so its markers match the "__hdrscan_begin_0__"
    // spellings written into the hand-made outputs.
    for (const Case& c : cases) {
        // Between a begin and an after marker, whatever the preprocessor wrote is replaced by the
        // directive's own source text with its LF endings. Everywhere else the output's CR LF
        // lines stay, without the "#line" markers.
        const S_FilteredText filtered = FilterPreprocessedText(c.source, MarkDirectives(c.source, ""), c.preprocessed);
        EXPECT_EQ(filtered.text, c.expected) << c.name;
        // False only when the end marker never appeared, as in the last case, whose output stops
        // after "int a;".
        EXPECT_EQ(filtered.readToTheEnd, c.readToTheEnd) << c.name;
        EXPECT_EQ(filtered.swallowedLine, c.swallowedLine) << c.name;
    }
}

TEST(PreprocessedText, MarkersHoldTheRunsTag) {
    const std::string source = "int __hdrscan_begin_0__;\n#define M __hdrscan_after_0__\n";
    // A fresh tag is asked for with a source that already spells look-alike marker names, so the
    // tag must avoid them.
    const std::string tag = NewMarkerTag(source);
    // The tag is 33 characters drawn from '_', digits and lowercase hex; two calls differ, and
    // neither occurs in the source.
    EXPECT_EQ(tag.size(), 33u);
    EXPECT_EQ(tag.find_first_not_of("_0123456789abcdef"), std::string::npos) << tag;
    EXPECT_NE(NewMarkerTag(source), tag);
    EXPECT_EQ(source.find(tag), std::string::npos);

    // The fixed tag "_t7" keeps the expected text stable; the source's own "__hdrscan_begin_0__"
    // and "__hdrscan_after_0__" are left as they are and are not counted as directives.
    const S_MarkedSource marked = MarkDirectives(source, "_t7");
    EXPECT_EQ(marked.text,
              "int __hdrscan_begin_0__;\n__hdrscan_t7_begin_0__\n#line 2\n#define M __hdrscan_after_0__\n"
              "__hdrscan_t7_after_0__\n__hdrscan_t7_end__\n");
    // Only the run's markers count and are taken out; the source's look-alikes stay as they are.
    const S_FilteredText filtered = FilterPreprocessedText(
        source, marked,
        "int __hdrscan_begin_0__;\r\n__hdrscan_t7_begin_0__\r\n\r\n__hdrscan_t7_after_0__\r\n"
        "x __hdrscan_t7_begin_5__ __hdrscan_after_0__ __hdrscan_t7_after_x__;\r\n__hdrscan_end__\r\n"
        "__hdrscan_t7_end__\r\n");
    // The tagged "begin_5" marker is removed, leaving two blanks; "__hdrscan_t7_after_x__" and the
    // untagged names stay, and the untagged "__hdrscan_end__" stays as text. Only
    // "__hdrscan_t7_end__" counts as the end, which sets readToTheEnd.
    EXPECT_EQ(filtered.text,
              "int __hdrscan_begin_0__;\r\n#define M __hdrscan_after_0__\n"
              "x  __hdrscan_after_0__ __hdrscan_t7_after_x__;\r\n__hdrscan_end__\r\n");
    EXPECT_TRUE(filtered.readToTheEnd);
}

// The text of each header goes through the system's C compiler next to the header itself: the
// "#define" and "#include" directives it acts on in each, and the other lines' tokens, must be
// the same list in the same order.
TEST(PreprocessedText, EveryActiveDirectiveOnceAndInPlaceByTheCompiler) {
    // Without the system's C compiler there is nothing to check against, so the test is skipped
    // instead of failing.
    if (!testkit::CompilerFound()) GTEST_SKIP() << "no " << testkit::kCompiler << " to check the text with";
    testing_support::TempDir dir;
    const std::string folder = dir.file("src");
    // The text is written under text/ with the same file name, and both runs get the folder as an
    // include path, so the copy still finds one.h, two.h and three.h.
    std::filesystem::create_directories(folder + "/text");
    WriteFileText(folder + "/one.h", "#define ONE 1\n");
    WriteFileText(folder + "/two.h", "#define TWO 2\n");
    WriteFileText(folder + "/three.h", "#define THREE 3\n");
    // bom.h starts with a byte-order mark, so a mark met in an included file is covered and not
    // only one in the file given.
    WriteFileText(folder + "/bom.h", "\xEF\xBB\xBF#define INC_VAL 7\nint inc(void);\n");
    const struct {
        const char* name;
        std::string source;
        // An empty reason means the last error must be empty: find("") always succeeds, so the
        // check after it demands the empty string.
        std::string reason;    // what the last error holds after the text is given
        // The same holds for an empty `contains`, which any text holds. The block-comment case
        // expects CR LF because lines outside directives come through as the preprocessor wrote
        // them.
        std::string contains;  // what the text holds as written
        bool parse = false;    // whether the parse is checked against the compiler's list of functions
    } cases[] = {
        {"a byte-order mark before the first directive",
         "\xEF\xBB\xBF#define M 7\n#if M > 5\nint big(void);\n#endif\nint v = M;\n", "", "", true},
        {"a byte-order mark in an included file",
         "#include \"bom.h\"\n#if INC_VAL > 5\nint big(void);\n#endif\nint v = INC_VAL;\n", "", "", true},
        {"a byte-order mark before a guard", "\xEF\xBB\xBF#ifndef G_H\n#define G_H\nint g(void);\n#endif\n", "", "",
         true},
        {"a byte-order mark before a comment", "\xEF\xBB\xBF/* c */\nint c(void);\n", "", "/* c */", true},
        {"#line in #if 0", "#if 0\n#line 1000\n#endif\nint a = __LINE__;\nint f(void);\n", "", "", true},
        {"#line in #if 0, a marked directive after it",
         "#if 0\n#line 1000\n#endif\n#define X 1\nint a = __LINE__ + X;\nint f(void);\n", "", "", true},
        {"#line in an untaken #ifdef and #elif",
         "#ifdef NOPE\n#line 500\n#elif 0\n#line 600\n#else\nint e = __LINE__;\n#endif\nint a = __LINE__;\nint "
         "f(void);\n",
         "", "", true},
        {"#line in an untaken #ifdef and #elif, a marked directive after it",
         "#ifdef NOPE\n#line 500\n#elif 0\n#line 600\n#else\nint e = __LINE__;\n#endif\n#include \"one.h\"\n"
         "int a = __LINE__ + ONE;\nint f(void);\n",
         "", "", true},
        {"#line naming a macro", "#define LN 50\n#line LN\nint a = __LINE__;\nint f(void);\nint b = __LINE__;\n", "",
         "", true},
        {"#line naming a macro, a marked directive after it",
         "#define LN 50\n#line LN\nint a = __LINE__;\n#define X 1\nint f(void);\nint b = __LINE__ + X;\n", "", "",
         true},
        {"a block comment holding #define and #include lines",
         "/* note\n#define NOTE 1\n#include \"one.h\" is needed\n*/\nint n = __LINE__;\nint f(void);\n", "",
         "/* note\r\n#define NOTE 1\r\n#include \"one.h\" is needed\r\n*/\r\n", true},
        {"digraph directives", "%:define X 1\n%: include \"one.h\"\nint a = X + ONE;\nint f(void);\n", "",
         "%:define X 1\n%: include \"one.h\"\n", true},
        {"consecutive includes", "#include \"one.h\"\n#include <two.h>\n#include \"three.h\"\nint x = ONE + TWO;\n", "",
         "", false},
        {"an include with a trailing comment",
         "#include \"one.h\" /* for ONE */\n#include \"two.h\"\n#define AFTER 3\nint y = AFTER + TWO;\n", "", "",
         false},
        {"a define whose comment runs on to the next line",
         "#define A 1 /* first line\n   second line */\n#define B 2\nint z = A + B;\n", "", "", false},
        {"an include as the only line", "#include \"one.h\"\n", "", "", false},
        {"an include as the only line, without a line end", "#include \"two.h\"", "", "", false},
        {"an unclosed #if 1", "#if 1\n#define X 1\n#include \"one.h\"\nint w = X + ONE;\n", "End of input within #if",
         "", false},
        {"directives in comments and skipped blocks stay out",
         "/* a comment\n#define NOT 1\n*/\n#if 0\n#define HIDDEN 1\n#include \"two.h\"\n#endif\n#define SHOWN 2 "
         "// shown\nint s = SHOWN;\n#define LONG(x) \\\n    ((x) + \\\n     1)\nint t = LONG(s);\n",
         "", "", false},
        {"#undef between a macro's use and a function of its name",
         "#define twice(x) ((x)*2)\nint a = twice(1);\n#undef twice\nint twice(int);\n#undef NEVER_DEFINED\n", "", "",
         false},
        {"comments between the '#' and the name",
         "#/* c */define A 1\n# /* a */ define B 2\n#/**/include \"one.h\"\n#/* over\n two lines */ undef B\n"
         "int x = A + ONE;\n#define B 3\nint y = B;\n",
         "", "", false},
        {"#include_next is kept as written and named",
         "#if 0\n#include_next <one.h>\n#endif\nint before;\n#include_next <two.h>\nint n = TWO;\n",
         "line 5: #include_next is kept as written, not followed", "", false},
        {"NUL bytes are read as blanks, with a warning naming the first",
         "int a;\nint b\0c;\n#define N 1\0 2\nint d = N;\n"s,
         "line 2: warning: NUL byte at offset 12 read as a blank (2 in the file)", "", false},
        {"names that spell markers of other runs",
         "int __hdrscan_begin_0__;\n__hdrscan_after_0__\n#define M __hdrscan_after_3__\nint M;\n#define P(a, b) "
         "a##b\nint P(__hdrscan_, end__);\n"
         "int __hdrscan_end__x;\n",
         "", "", false},
        {"__FILE__ is the source's path", "const char* f = __FILE__;\nint l = __LINE__;\n", "", "", false},
    };
    // One factory serves every parser in the loop.
    C_ParserFactory factory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same path, so the compiler's aux file and the text copy are
        // overwritten case by case.
        const std::string path = folder + "/case.h";
        WriteFileText(path, c.source);
        C_QxCParser* parser = new C_QxCParser(&factory);
        ASSERT_EQ(parser->AddFile(path.c_str()), 1);
        const char* text = nullptr;
        // The text pointer is read before the parser is released; the test takes a copy into
        // `given` before Release.
        ASSERT_EQ(parser->GetPreprocessedText(path.c_str(), &text), 1) << parser->GetLastError();
        EXPECT_NE(std::string(parser->GetLastError()).find(c.reason), std::string::npos) << parser->GetLastError();
        if (c.reason.empty()) {
            EXPECT_STREQ(parser->GetLastError(), "");
        }
        const std::string given = text;
        EXPECT_NE(given.find(c.contains), std::string::npos) << given;
        // When the source itself never spells "__hdrscan", nothing of the marking may reach the
        // host.
        if (c.source.find("__hdrscan") == std::string::npos) {
            EXPECT_EQ(given.find("__hdrscan"), std::string::npos) << given;
        }
        if (c.parse) {
            // The parse is compared only on cases whose functions the compiler can list from the
            // file alone, and Parse must leave no error behind.
            EXPECT_EQ(Functions(parser->Parse(path.c_str())), CompilerFunctions(path, folder));
            EXPECT_STREQ(parser->GetLastError(), "");
        }
        parser->Release();
        // The text the host was given is written as a header of its own, so the compiler can read
        // the directives it acts on in it.
        const std::string textPath = folder + "/text/case.h";
        WriteFileText(textPath, given);

        const testkit::S_OwnDirectives source = testkit::OwnDirectives(path, {folder}, true);
        const testkit::S_OwnDirectives fromText = testkit::OwnDirectives(textPath, {folder}, true);
        ASSERT_TRUE(source.ran) << source.errors;
        ASSERT_TRUE(fromText.ran) << fromText.errors;
        // The source's list must not be empty, so an equal pair of empty lists cannot pass
        // unnoticed.
        EXPECT_FALSE(source.items.empty());
        // The text must hold the same directives and tokens, in the same order, as the compiler
        // finds in the source.
        EXPECT_EQ(fromText.items, source.items) << "the text: " << testing::PrintToString(given);
    }
}

// A directive the preprocessor would read as text inside a macro's arguments is refused on both
// roads, naming the directive, its line and the macro, with nothing of the marking shown; a
// function's arguments may hold directives.
TEST(PreprocessedText, ADirectiveInAMacrosArgumentsIsRefused) {
    testing_support::TempDir dir;
    const std::string path = dir.file("call.c");
    C_ParserFactory factory;
    const struct {
        const char* name;
        const char* source;
        const char* reason;  // "" for a text that is given
    } cases[] = {
        {"a #define in a two-argument call", "#define G(x,y) x y\nint g = G(1,\n#define Z 3\n2);\nint z = Z;\n",
         "line 3: #define inside the arguments of the macro G (its call starts on line 2)"},
        {"an #ifdef in a call's second argument",
         "#define G(x,y) x y\nint g = G(1,\n#ifdef Q\n2\n#else\n3\n#endif\n);\n",
         "line 3: #ifdef inside the arguments of the macro G (its call starts on line 2)"},
        {"directives in a function's arguments", "int f(int, int);\nint g = f(1,\n#ifdef Q\n2\n#else\n3\n#endif\n);\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(path, c.source);
        C_QxCParser* parser = new C_QxCParser(&factory);
        ASSERT_EQ(parser->AddFile(path.c_str()), 1);
        const char* text = nullptr;
        // The return is kept, not asserted, so the parse road can still be checked after a
        // refusal.
        const int given = parser->GetPreprocessedText(path.c_str(), &text);
        const std::string error = parser->GetLastError();
        // Parse is called whatever GetPreprocessedText did, and its error is read before Release,
        // so the same refusal can be checked on both roads.
        parser->Parse(path.c_str());
        const std::string parseError = parser->GetLastError();
        parser->Release();
        // An empty reason marks a case where the text must be given with no error at all: f is a
        // function, not a macro, so directives in its arguments stand.
        if (!*c.reason) {
            EXPECT_EQ(given, 1) << error;
            EXPECT_EQ(error, "");
            continue;
        }
        // A refusal gives 0, and both errors must name the directive, its line, the macro and the
        // line its call starts on.
        EXPECT_EQ(given, 0);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(parseError.find(c.reason), std::string::npos) << parseError;
        // Neither error may show the marker names or the "#line" lines of the marked text.
        for (const std::string& said : {error, parseError}) {
            EXPECT_EQ(said.find("__hdrscan"), std::string::npos) << said;
            EXPECT_EQ(said.find("#line"), std::string::npos) << said;
        }
    }
}

// The one reading of a text's directives: past a byte-order mark, "%:" for '#', none inside a
// comment that runs over lines, and how many parentheses of the text are open at each.
TEST(PreprocessedText, DirectivesAsThePreprocessorReadsThem) {
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> found;  // "NAME OPEN-PARENTHESES OPERAND"
    } cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF#define A 1\n", {"define 0 A 1"}},
        {"the digraph", "%:include <a.h>\n  %: /* c */ undef A\n", {"include 0 <a.h>", "undef 0 A"}},
        {"no directive in a comment over lines; one right after it, its line joined",
         "/*\n#include <a.h>\n*/ # define B \\\n  2\n",
         {"define 0 B   2"}},
        {"inside a call's arguments",
         "f(g(1),\n#ifdef Q\n(2)\n#endif\n);\n#define C (\n",
         {"ifdef 1 Q", "endif 1 ", "define 0 C ("}},
        {"parentheses in literals and comments do not count", "char c = '(', *s = \"(\"; /* ( */\n#if X\n", {"if 0 X"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        // The operand is read out of the text through the directive's own positions; with an empty
        // operand, as after "#endif", the string ends in a blank.
        for (const S_Directive& d : FindDirectives(c.text))
            found.push_back(d.name + " " + std::to_string(d.openParentheses) + " " + d.Operand(c.text));
        // In the joined-line case the backslash and line end are taken out of "B \\\n  2", leaving
        // "B" followed by three blanks and then "2".
        EXPECT_EQ(found, c.found) << c.name;
    }
    // The full three-byte mark gives 3; the first two bytes alone are not a mark and give 0.
    EXPECT_EQ(ByteOrderMarkLength("\xEF\xBB\xBFx"), 3u);
    EXPECT_EQ(ByteOrderMarkLength("\xEF\xBB"), 0u);
}
