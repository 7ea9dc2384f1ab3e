/*
 * Tests ClassifyBuildLine, which parses one line of build-tool output into a kind, its text and a
 * done/total pair. It also tests RouteOf, which maps a kind to panes, a level and a counter, and
 * ProgressPercent. The first test runs all three over the shared grammar table, and the second
 * covers progress parsing and the percentage arithmetic.
 */
#include "workbench/BuildOutputLine.h"

#include "BuildGrammarCases.h"

#include <gtest/gtest.h>

using K = E_BuildLineKind;

// A table row with level 0 shows nothing, so its route level and text are left unchecked.
TEST(BuildOutputLine, ClassifiesAndRoutesTheGrammarTable) {
    for (const GrammarCase& c : GrammarCases()) {
        const S_BuildLine line = ClassifyBuildLine(QString::fromStdString(c.line));
        const S_BuildLineRoute route = RouteOf(line.kind);
        EXPECT_EQ(route.toOutput, c.toOutput) << c.name;
        EXPECT_EQ(route.toDebug, c.toDebug) << c.name;
        if (c.level) {
            EXPECT_EQ(route.level, c.level) << c.name;
            EXPECT_EQ(line.text.toStdString(), c.text) << c.name;
        }
        EXPECT_EQ(route.counts == E_BuildCount::Warning, c.warnings == 1) << c.name;
        EXPECT_EQ(route.counts == E_BuildCount::Error, c.errors == 1) << c.name;
        const int percent = line.kind == K::Progress ? ProgressPercent(line.done, line.total) : -1;
        // A percentage is sent (as one less) only when it is above 2.
        EXPECT_EQ(percent > 2 ? percent - 1 : -1, c.progressSent) << c.name;
    }
}

// A non-number in the pair reads as 0, and spaces are allowed inside the parentheses and before
// the marker. A lowercase marker makes the line plain. A path with an arrow after Information: is
// information, not progress. The percentages use wide arithmetic, give 100 when done exceeds total
// (7 of 5), and give -1 for a zero total.
TEST(BuildOutputLine, ProgressPairsAndPercentages) {
    struct Case {
        const char* line;
        K kind;
        uint32_t done;
        uint32_t total;
    };
    const Case cases[] = {
        {"Information: (x/4) odd", K::Progress, 0, 4},
        {"Information: ( 7 / 9 )", K::Progress, 7, 9},
        {"  Information:(1/100)", K::Progress, 1, 100},
        {"Information: /p/a.wav -> /p/Audio_A.md4 (format 7)", K::Information, 0, 0},
        {"information: no marker", K::Plain, 0, 0},
        {"", K::Empty, 0, 0},
    };
    for (const Case& c : cases) {
        const S_BuildLine got = ClassifyBuildLine(QString::fromUtf8(c.line));
        EXPECT_EQ(got.kind, c.kind) << c.line;
        EXPECT_EQ(got.done, c.done) << c.line;
        EXPECT_EQ(got.total, c.total) << c.line;
    }
    EXPECT_EQ(ProgressPercent(50000000, 60000000), 83);  // 32-bit arithmetic would give 11
    EXPECT_EQ(ProgressPercent(7, 5), 100);
    EXPECT_EQ(ProgressPercent(5, 0), -1);
}
