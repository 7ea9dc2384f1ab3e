#include "workbench/BuildOutputLine.h"

#include <gtest/gtest.h>

using K = E_BuildLineKind;

TEST(BuildOutputLine, LineTable) {
    struct Case {
        const char* line;
        K kind;
        const char* text;
        uint32_t done;
        uint32_t total;
    };
    const Case cases[] = {
        {"Information: (3/10) Compiling", K::Progress, "(3/10) Compiling", 3, 10},
        {"  Information:(1/100)", K::Progress, "(1/100)", 1, 100},
        {"Information: (x/4) odd", K::Progress, "(x/4) odd", 0, 4},
        {"Information: a/b (not a pair)", K::Information, "a/b (not a pair)", 0, 0},
        {"Information: /p/a.wav -> /p/Audio_A.md4 (format 7)", K::Information, "/p/a.wav -> /p/Audio_A.md4 (format 7)", 0, 0},
        {"Warning: clipped", K::Warning, "clipped", 0, 0},
        {"tool Error: bad Warning: both", K::Warning, "both", 0, 0},  // the warning marker comes first
        {"Error: missing", K::Error, "missing", 0, 0},
        {"Debug: {\"a\":1}", K::Debug, "{\"a\":1}", 0, 0},
        {"information: lower case is no marker", K::Plain, "information: lower case is no marker", 0, 0},
        {"  plain text  ", K::Plain, "plain text", 0, 0},
        {"Warning:   ", K::Empty, "", 0, 0},
        {"", K::Empty, "", 0, 0},
    };
    for (const Case& c : cases) {
        const S_BuildLine got = ClassifyBuildLine(QString::fromUtf8(c.line));
        EXPECT_EQ(got.kind, c.kind) << c.line;
        EXPECT_EQ(got.text.toStdString(), c.text) << c.line;
        EXPECT_EQ(got.done, c.done) << c.line;
        EXPECT_EQ(got.total, c.total) << c.line;
    }
}
