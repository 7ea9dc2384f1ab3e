// The line filter of the preprocessed text on hand-made preprocessor output (the shapes libmcpp
// writes), and the definitions read from its "-K" annotations.
#include "parsers/hdrscan/PreprocessedText.h"

#include <gtest/gtest.h>

TEST(PreprocessedText, MarkersBeforeDefinitions) {
    const std::string source =
        "#define A 1\n"                   // 1
        "  #  define LONG(x) \\\n"        // 2
        "  #define NOT_A_DIRECTIVE \\\n"  // 3: continues line 2
        "  (x)\n"                         // 4
        "#defined\n"                      // 5: not a definition
        "int a;\n"                        // 6
        "#define\tLAST";                  // 7: no line end
    const S_MarkedSource marked = MarkDefines(source);
    ASSERT_EQ(marked.defines.size(), 3u);
    EXPECT_EQ(marked.defines[0].first, 1);
    EXPECT_EQ(marked.defines[0].last, 1);
    EXPECT_EQ(marked.defines[1].first, 2);
    EXPECT_EQ(marked.defines[1].last, 4);
    EXPECT_EQ(marked.defines[2].first, 7);
    EXPECT_EQ(marked.defines[2].last, 7);
    EXPECT_EQ(marked.text,
              "__hdrscan_define_0__\n#define A 1\n__hdrscan_define_1__\n  #  define LONG(x) \\\n"
              "  #define NOT_A_DIRECTIVE \\\n  (x)\n#defined\nint a;\n__hdrscan_define_2__\n#define\tLAST\n"
              "\n__hdrscan_end__\n");

    // Only the markers the preprocessor let through count; a damaged or unknown one does not.
    const S_ProcessedDefines seen =
        ProcessedDefines(marked,
                         "#line 1 \"f\"\n__hdrscan_define_0__\n__hdrscan_define_2__ __hdrscan_define_9__\n"
                         "__hdrscan_define_1\n__hdrscan_define___\n__hdrscan_end__\n");
    ASSERT_EQ(seen.defines.size(), 2u);
    EXPECT_EQ(seen.defines[0].first, 1);
    EXPECT_EQ(seen.defines[1].first, 7);
    EXPECT_TRUE(seen.readToTheEnd);
    // An output that stops before the end marker says so.
    const S_ProcessedDefines cut = ProcessedDefines(marked, "__hdrscan_define_0__\n");
    EXPECT_EQ(cut.defines.size(), 1u);
    EXPECT_FALSE(cut.readToTheEnd);
    EXPECT_TRUE(ProcessedDefines(marked, "").defines.empty());
    EXPECT_TRUE(MarkDefines("").defines.empty());
}

TEST(PreprocessedText, LineFilter) {
    struct Case {
        const char* name;
        const char* source;
        const char* preprocessed;
        std::vector<S_DefineRange> defines;
        const char* expected;
    };
    const Case cases[] = {
        {"line directives go, with the empty line before them",
         "int a;\nint b;\n",
         "#line 1 \"f\"\r\nint a;\r\n\r\n#line 2 \"f\"\r\nint b;\r\n",
         {},
         "int a;\r\nint b;\r\n"},
        {"an include on the first line comes back as itself, without the empty line before it",
         "#include \"h.h\"\nint a;\n",
         "#line 1 \"f\"\r\n\r\n#include \"/inc/h.h\"\r\n\r\n#line 2 \"f\"\r\nint a;\r\n",
         {},
         "#include \"h.h\"\nint a;\r\n"},
        {"an include further down maps right",
         "int a;\n#  include <h.h>\nint b;\n",
         "#line 1 \"f\"\r\nint a;\r\n#line 2 \"f\"\r\n#include \"/inc/h.h\"\r\n\r\n#line 3 \"f\"\r\nint b;\r\n",
         {},
         "int a;\r\n#  include <h.h>\nint b;\r\n"},
        {"definitions go back where the preprocessor left empty lines or skipped lines",
         "#define A 1\n#define LONG(x) \\\n  (x)\nint a;\n#define LAST\n",
         "#line 1 \"f\"\r\n\r\n\r\n\r\nint a;\r\n\r\n",
         {{1, 1}, {2, 3}, {5, 5}},
         "#define A 1\n#define LONG(x) \\\n  (x)\nint a;\r\n#define LAST\n"},
        {"a definition on a skipped line comes before the next line",
         "int a;\n#define B \\\n 2\n\n\nint b;\n",
         "#line 1 \"f\"\r\nint a;\r\n#line 6 \"f\"\r\nint b;\r\n",
         {{2, 3}},
         "int a;\r\n#define B \\\n 2\nint b;\r\n"},
        {"a preprocessor that keeps its define lines: the source's directive replaces it",
         "#define X \\\n  1\nint x;\n",
         "#line 1 \"f\"\r\n\r\n#define X 1\r\nint x;\r\n",
         {},
         "\r\n#define X \\\n  1\nint x;\r\n"},
        {"an empty line right after a comment line is dropped",
         "// c\n\nint a;\n",
         "#line 1 \"f\"\r\n// c\r\n\r\nint a;\r\n",
         {},
         "// c\r\nint a;\r\n"},
        {"a last source line without a line end still ends its line",
         "int a;\n#define Z 1",
         "#line 1 \"f\"\r\nint a;\r\n",
         {{2, 2}},
         "int a;\r\n#define Z 1\r\n"},
        {"a directive outside the source is dropped",
         "int a;\n",
         "#line 40 \"f\"\r\n#include \"/x.h\"\r\nint a;\r\n",
         {},
         "int a;\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterPreprocessedText(c.source, c.preprocessed, c.defines), c.expected) << c.name;
}
