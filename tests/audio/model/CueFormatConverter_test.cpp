#include "audio/model/CueFormatConverter.h"

#include <gtest/gtest.h>

#include "test_support.h"

using testing_support::TempDir;
using testing_support::WriteFileText;

namespace {

using Strings = std::vector<std::string>;

// Writes a rule file into the folder and reads it.
C_CueFormatConverter Rules(const TempDir& dir, const std::string& text) {
    WriteFileText(dir.file(C_CueFormatConverter::kFileName), text);
    return C_CueFormatConverter(dir.file(C_CueFormatConverter::kFileName));
}

Strings Convert(C_CueFormatConverter& converter, const char* label, int expected) {
    Strings out;
    EXPECT_EQ(converter.Convert(label, out), expected) << label;
    return out;
}

const char* const kTwoRules =
    "[Regex]\n"
    "ExpList = {[Any], [Pair]}\n"
    "[Pair]\n"
    "Regex = (\\d+)-(\\d+)\n"
    "Repl = ($1,$2)\n"
    "[Any]\n"
    "Regex = M(\\d+)\n"
    "Repl = ($1,0)\n";

}  // namespace

TEST(CueFormatConverter, WithoutTheFileNothingIsRewritten) {
    TempDir dir;
    C_CueFormatConverter converter(dir.file(C_CueFormatConverter::kFileName));
    EXPECT_EQ(converter.GetRuleCount(), 0u);
    for (const char* label : {"(1,2)", "M5", "", "1-2"}) EXPECT_TRUE(Convert(converter, label, 0).empty());
}

TEST(CueFormatConverter, EveryMatchGivesOneStringInLabelOrder) {
    TempDir dir;
    C_CueFormatConverter converter = Rules(dir, kTwoRules);
    ASSERT_EQ(converter.GetRuleCount(), 2u);
    EXPECT_EQ(Convert(converter, "go 3-4 then 15-6 end", 1), (Strings{"(3,4)", "(15,6)"}));
    EXPECT_TRUE(Convert(converter, "nothing here", 0).empty());
    EXPECT_TRUE(Convert(converter, nullptr, 0).empty());
}

TEST(CueFormatConverter, TheRuleThatMatchedLastIsTriedFirst) {
    TempDir dir;
    C_CueFormatConverter converter = Rules(dir, kTwoRules);
    // Both rules match: the first in the list wins.
    EXPECT_EQ(Convert(converter, "M7 1-2", 1), (Strings{"(7,0)"}));
    // Only the second matches; from now on it is tried first.
    EXPECT_EQ(Convert(converter, "1-2", 1), (Strings{"(1,2)"}));
    EXPECT_EQ(Convert(converter, "M7 1-2", 1), (Strings{"(1,2)"}));
    // A label it does not match falls back to the list order.
    EXPECT_EQ(Convert(converter, "M8", 1), (Strings{"(8,0)"}));
    // A label nobody matches leaves the cursor where it was.
    Convert(converter, "zzz", 0);
    EXPECT_EQ(Convert(converter, "M9 3-4", 1), (Strings{"(9,0)"}));
}

struct FormatCase {
    const char* regex;
    const char* repl;
    const char* label;
    Strings expected;
};

class ReplacementFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(ReplacementFormat, UsesTheEcmaScriptCodes) {
    const FormatCase& c = GetParam();
    TempDir dir;
    C_CueFormatConverter converter =
        Rules(dir, std::string("[Regex]\nExpList = {[R]}\n[R]\nRegex = ") + c.regex + "\n" +
                       (c.repl ? std::string("Repl = ") + c.repl + "\n" : std::string()));
    EXPECT_EQ(Convert(converter, c.label, 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, ReplacementFormat,
                         testing::Values(FormatCase{"b+", "[$&]", "abbc", {"[bb]"}},
                                         FormatCase{"b", "$`|$'", "abc", {"a|c"}},
                                         FormatCase{"(x)", "$$1=$1", "x", {"$1=x"}},
                                         FormatCase{"(\\d)", "$2", "7", {""}},
                                         // Without "Repl" every match gives an empty string.
                                         FormatCase{"\\d", nullptr, "12", {"", ""}},
                                         // Case matters.
                                         FormatCase{"[a-z]+", "<$&>", "ABCdef", {"<def>"}},
                                         // A rewrite without parentheses is handed on as it is; the caller refuses it.
                                         FormatCase{"(\\d+)", "$1", "a5", {"5"}}));

TEST(CueFormatConverter, BadRulesFailTheConstruction) {
    TempDir dir;
    EXPECT_THROW(Rules(dir, "[Regex]\nExpList = {[R]}\n[R]\nRegex = (unclosed\n"), std::regex_error);
    EXPECT_THROW(Rules(dir, "[Regex]\nExpList = {[R]}\n[R]\nRepl = x\n"), std::regex_error);
    // No list, or a list without item references: no rules.
    EXPECT_EQ(Rules(dir, "[Regex]\n").GetRuleCount(), 0u);
    EXPECT_EQ(Rules(dir, "[Regex]\nExpList = {R}\n[R]\nRegex = x\n").GetRuleCount(), 0u);
}

TEST(CueFormatConverter, TheInstanceReadsTheProgramsFolder) {
    // The test programs' folder holds no rule file.
    C_CueFormatConverter* instance = C_CueFormatConverter::GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance, C_CueFormatConverter::GetInstance());
    Strings out;
    EXPECT_EQ(instance->Convert("(1,2)", out), 0);
}
