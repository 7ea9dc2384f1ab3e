// The sound-equation parser object in-process: the equations table, pooling, defaults, the chip
// table, the printed table, equations, and the limits that keep a parse from exhausting memory.
#include "parsers/soundexpr/EquParser.h"
#include "EquationCases.h"
#include "DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>

namespace {

// The defaults returned by EquDefaults() are shared by every parser in the process, so each test
// puts them back to their initial values when it ends.
class EquParser : public ::testing::Test {
protected:
    // The defaults are the process's: every test leaves them as it found them.
    void TearDown() override { EquDefaults() = S_EquDefaults{}; }
};

std::string Printed(I_EquParser* parser) {
    // Print writes to stdout; gtest captures that output so it can be compared as a string.
    testing::internal::CaptureStdout();
    parser->Print();
    return testing::internal::GetCapturedStdout();
}

// The printed table begins with this line of 50 dashes.
const std::string kDashes(50, '-');

}  // namespace

TEST_F(EquParser, EquationsTable) {
    // Each case gets a new parser through this factory.
    RunEquationCases([] { return static_cast<I_EquParser*>(new C_KQEquParser); });
}

TEST_F(EquParser, EqualTermsShareOnePooledEntry) {
    C_KQEquParser parser;
    parser.SetChip("W373");
    // The parse gives 8 entries: intro, the silence, and a, b three times over at positions 2 to
    // 7. Equal terms return the same pooled pointer, so position 2 equals positions 4 and 6.
    ASSERT_TRUE(parser.Parse("intro + [500msec] + 3*(a_21 + b)"));
    ASSERT_EQ(parser.GetCount(), 8);
    EXPECT_EQ(parser.GetAudioInfo(2), parser.GetAudioInfo(4));
    EXPECT_EQ(parser.GetAudioInfo(2), parser.GetAudioInfo(6));
    EXPECT_NE(parser.GetAudioInfo(2), parser.GetAudioInfo(3));
    EXPECT_EQ(parser.PoolSize(), 4u);  // intro, the silence, a, b
    // Position 8 is past the last entry, so the lookup gives null.
    EXPECT_EQ(parser.GetAudioInfo(8), nullptr);

    // A silence entry has the name "Silence", volumes of -1 and no channel.
    I_AudioInfo* silence = parser.GetAudioInfo(1);
    EXPECT_TRUE(silence->IsSilence());
    EXPECT_STREQ(silence->GetName(), "Silence");
    EXPECT_EQ(silence->GetLeftVolume(), -1);
    EXPECT_EQ(silence->GetRightVolume(), -1);
    EXPECT_STREQ(silence->GetChannel(), "");
    // These are the values that a_21 gets under chip W373.
    I_AudioInfo* a = parser.GetAudioInfo(2);
    EXPECT_FALSE(a->IsSilence());
    EXPECT_EQ(a->GetRepeat(), 1);
    EXPECT_EQ(a->IsLengthInMs(), 1);
    EXPECT_EQ(a->GetSilenceLength(), 0);
    EXPECT_EQ(a->GetParamA(), 0);
    EXPECT_EQ(a->GetParamB(), 31);
    EXPECT_EQ(a->GetParamC(), 31);
    EXPECT_EQ(a->GetParamD(), 0);
    EXPECT_EQ(a->GetParamE(), 0);
}

TEST_F(EquParser, ChipTables) {
    C_KQEquParser parser;
    // W318 loads a rate table. N420 is not a known chip: the name is stored but the W318 table
    // stays, so a_0 gives 4000 and b_3 gives 8000.
    parser.SetChip("W318");
    parser.SetChip("N420");  // unknown: the table stays
    EXPECT_EQ(parser.ChipName(), "N420");
    ASSERT_TRUE(parser.Parse("a_0 + b_3"));
    EXPECT_EQ(DumpEntries(&parser), "a/4000/0, b/8000/0");
    // A name that is too short, or null, clears the stored name, but the W318 table is still in
    // force, so a_0 still gives 4000.
    parser.SetChip("w31");  // too short to name a chip
    parser.SetChip(nullptr);
    EXPECT_EQ(parser.ChipName(), "");
    ASSERT_TRUE(parser.Parse("a_0"));
    EXPECT_EQ(DumpEntries(&parser), "a/4000/0");
    // Lower case is accepted. The w313 table gives a_0 4800 and b_3 12000.
    parser.SetChip("w313");
    ASSERT_TRUE(parser.Parse("a_0 + b_3"));
    EXPECT_EQ(DumpEntries(&parser), "a/4800/0, b/12000/0");
}

TEST_F(EquParser, DefaultsAreTheProcesssAndReachOnlyLaterEntries) {
    C_KQEquParser parser;
    ASSERT_TRUE(parser.Parse("a"));
    I_Equation* before = parser.CreateEquation();
    parser.SetDefaultSampleRate(7000);
    // Entries already parsed keep the rate they were parsed with; only later parses see the new
    // default of 7000.
    EXPECT_EQ(parser.GetAudioInfo(0)->GetSampleRate(), 6000);  // the result stays as parsed
    ASSERT_TRUE(parser.Parse("a"));
    EXPECT_EQ(parser.GetAudioInfo(0)->GetSampleRate(), 7000);
    // An equation created earlier holds its own copies, so it also keeps 6000.
    EXPECT_EQ(before->GetAt(0)->GetSampleRate(), 6000);
    before->Release();

    C_KQEquParser later;
    // A new parser already sees 7000, because the defaults belong to the process and not to one
    // parser.
    ASSERT_TRUE(later.Parse("b"));
    EXPECT_EQ(later.GetAudioInfo(0)->GetSampleRate(), 7000);

    // A silence without suffix takes the default mode; a term without suffix keeps mode 0.
    later.SetDefaultMode(1);
    later.SetDefaultLeftVolume(3);
    later.SetDefaultRightVolume(4);
    later.SetDefaultParamA(1);
    later.SetDefaultParamB(2);
    later.SetDefaultParamC(3);
    later.SetDefaultParamD(5);
    later.SetDefaultParamE(6);
    // The silence takes default mode 1, plain b keeps mode 0, and b_2x gets mode 1 from its
    // suffix. The setters above show up in b's volumes and parameters.
    ASSERT_TRUE(later.Parse("[1sec] + b + b_2x"));
    EXPECT_EQ(DumpEntries(&later), "[1000]/7000/1, b/7000/0, b/7000/1");
    I_AudioInfo* b = later.GetAudioInfo(1);
    EXPECT_EQ(b->GetLeftVolume(), 3);
    EXPECT_EQ(b->GetRightVolume(), 4);
    EXPECT_EQ(b->GetParamA(), 1);
    EXPECT_EQ(b->GetParamB(), 2);
    EXPECT_EQ(b->GetParamC(), 3);
    EXPECT_EQ(b->GetParamD(), 5);
    EXPECT_EQ(b->GetParamE(), 6);
}

TEST_F(EquParser, EntryBeingBuiltSurvivesClearAndParse) {
    C_KQEquParser parser;
    parser.SetChip("W373");
    // A suffix set by the host before Clear still applies to the next term parsed: under W373 it
    // gives a a rate of 8000 and mode 1.
    parser.SetChannelSpec("_21");
    parser.Clear();
    ASSERT_TRUE(parser.Parse("a"));
    EXPECT_EQ(DumpEntries(&parser), "a/8000/1");
    // Committing reset it: the next term is plain again.
    ASSERT_TRUE(parser.Parse("a"));
    EXPECT_EQ(DumpEntries(&parser), "a/6000/0");
    // A bad suffix from the host changes nothing.
    parser.SetChannelSpec("_9");
    parser.SetChannelSpec("_1234");
    ASSERT_TRUE(parser.Parse("a"));
    EXPECT_EQ(DumpEntries(&parser), "a/6000/0");
    // A setter resets the entry to the defaults.
    parser.SetChannelSpec("_31");
    parser.SetDefaultParamE(0);
    ASSERT_TRUE(parser.Parse("a"));
    EXPECT_EQ(DumpEntries(&parser), "a/6000/0");
}

TEST_F(EquParser, PrintedTable) {
    C_KQEquParser parser;
    ASSERT_TRUE(parser.Parse("intro + [1sec]"));
    // The header row is followed by one row per entry: name, an empty channel, the two volumes,
    // the rate and the repeat count. A silence row holds only its name and length in ms.
    EXPECT_EQ(Printed(&parser), kDashes +
                                    "\nName\tChannel\tL_Vol\tR_Vol\tS_Rate\tRepeat\n"
                                    "intro\t\t8\t8\t6000\t1\nSilence\t1000\n");
    // A left volume of -1 is printed as 32-bit unsigned, which is 4294967295.
    parser.SetDefaultLeftVolume(-1);
    ASSERT_TRUE(parser.Parse("intro"));
    EXPECT_EQ(Printed(&parser), kDashes +
                                    "\nName\tChannel\tL_Vol\tR_Vol\tS_Rate\tRepeat\n"
                                    "intro\t\t4294967295\t8\t6000\t1\n");
    parser.Clear();
    // After Clear only the dashes and the header are printed.
    EXPECT_EQ(Printed(&parser), kDashes + "\nName\tChannel\tL_Vol\tR_Vol\tS_Rate\tRepeat\n");
}

TEST_F(EquParser, Equations) {
    auto* parser = new C_KQEquParser;
    // An empty text parses successfully and gives an equation of 0 entries.
    ASSERT_TRUE(parser->Parse(""));
    I_Equation* empty = parser->CreateEquation();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetCount(), 0u);
    empty->Release();

    ASSERT_TRUE(parser->Parse("a + [2sec] + a"));
    I_Equation* equation = parser->CreateEquation();
    ASSERT_NE(equation, nullptr);
    ASSERT_EQ(equation->GetCount(), 3u);
    // CreateEquation clones each entry, so the two a entries are distinct objects here, even
    // though the parser pools them as one.
    EXPECT_NE(equation->GetAt(0), parser->GetAudioInfo(0));  // clones, not the parser's entries
    EXPECT_NE(equation->GetAt(0), equation->GetAt(2));
    I_AudioInfo* outside = parser->GetAudioInfo(1)->Clone();
    // The equation and the clone outlive the parser's Release.
    parser->Release();
    EXPECT_STREQ(equation->GetAt(0)->GetName(), "a");
    EXPECT_EQ(equation->GetAt(1)->GetSilenceLength(), 2000);
    EXPECT_EQ(equation->GetAt(3), nullptr);

    // Add stores a copy rather than the pointer passed in, so the clone is released separately;
    // adding null fails.
    EXPECT_TRUE(equation->Add(outside));
    ASSERT_EQ(equation->GetCount(), 4u);
    EXPECT_NE(equation->GetAt(3), outside);
    EXPECT_EQ(equation->GetAt(3)->GetSilenceLength(), 2000);
    outside->Release();
    EXPECT_FALSE(equation->Add(nullptr));
    equation->Clear();
    EXPECT_EQ(equation->GetCount(), 0u);
    equation->Release();
}

// A host that set a locale with a decimal comma reads the same silence lengths.
TEST_F(EquParser, NumbersIgnoreTheHostsLocale) {
    testing_support::DecimalCommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    // Under a decimal comma, strtod stops at the '.', so the result is 1.0.
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0);  // the locale really is in force
    auto* parser = new C_KQEquParser;
    // 1.5 s gives 1500 ms, 0.25 min gives 15000 ms, and the fraction of 2.75 ms is dropped,
    // leaving 2.
    ASSERT_TRUE(parser->Parse("a + [1.5sec] + [0.25min] + [2.75msec]"));
    I_Equation* equation = parser->CreateEquation();
    parser->Release();
    ASSERT_NE(equation, nullptr);
    ASSERT_EQ(equation->GetCount(), 4u);
    EXPECT_EQ(equation->GetAt(1)->GetSilenceLength(), 1500);
    EXPECT_EQ(equation->GetAt(2)->GetSilenceLength(), 15000);
    EXPECT_EQ(equation->GetAt(3)->GetSilenceLength(), 2);
    equation->Release();
}

TEST_F(EquParser, NullTextAndFailuresLeaveNothingForTheNextParse) {
    C_KQEquParser parser;
    ASSERT_TRUE(parser.Parse("a + b"));
    // A null text fails and clears the previous entries.
    EXPECT_FALSE(parser.Parse(nullptr));
    EXPECT_EQ(parser.GetCount(), 0);
    for (int round = 0; round < 2; ++round) {
        // A rejected text leaves no entries; the second round shows nothing was carried over from
        // the first.
        EXPECT_FALSE(parser.Parse("CH1 a"));
        EXPECT_EQ(parser.GetCount(), 0);
    }
    ASSERT_TRUE(parser.Parse("c"));
    EXPECT_EQ(DumpEntries(&parser), "c/6000/0");
    // The pool holds only c, so the a and b pooled earlier are gone.
    EXPECT_EQ(parser.PoolSize(), 1u);
}

// Among many distinct entries each term still finds the one pooled entry equal to it, and an entry
// that differs in any field is an entry of its own.
TEST_F(EquParser, ManyDistinctTermsPoolEachEntryOnce) {
    std::string text;
    // The text holds n0 to n2999, then n0 and n2999 again, and n5 with a suffix: 3003 terms in
    // all. The pool holds 3000 names plus the suffixed n5, which is 3001.
    for (int i = 0; i < 3000; ++i) text += "n" + std::to_string(i) + " + ";
    text += "n0 + n2999 + n5_21";
    C_KQEquParser parser;
    parser.SetChip("W373");
    ASSERT_TRUE(parser.Parse(text.c_str()));
    ASSERT_EQ(parser.GetCount(), 3003);
    EXPECT_EQ(parser.PoolSize(), 3001u);  // the names and n5 with a rate suffix
    EXPECT_EQ(parser.GetAudioInfo(3000), parser.GetAudioInfo(0));
    EXPECT_EQ(parser.GetAudioInfo(3001), parser.GetAudioInfo(2999));
    EXPECT_NE(parser.GetAudioInfo(3002), parser.GetAudioInfo(5));
    EXPECT_STREQ(parser.GetAudioInfo(3002)->GetName(), "n5");
    // Clear empties the pool as well, so the two equal terms that follow share one entry.
    parser.Clear();
    ASSERT_TRUE(parser.Parse("n1 + n1"));
    EXPECT_EQ(parser.PoolSize(), 1u);
}

TEST_F(EquParser, RepetitionAndNestingLimits) {
    C_KQEquParser parser;
    // 65536 is exactly the group limit, and 256*(a + 255*b) also reaches 256*256 = 65536. Each
    // rejected case below goes past it: 2*65536, 65536+1, or counts too large for 32 bits.
    ASSERT_TRUE(parser.Parse("65536*a"));
    EXPECT_EQ(static_cast<size_t>(parser.GetCount()), kMaxGroupEntries);
    ASSERT_TRUE(parser.Parse("256*(a + 255*b)"));
    EXPECT_EQ(static_cast<size_t>(parser.GetCount()), kMaxGroupEntries);
    EXPECT_FALSE(parser.Parse("65537*a"));
    EXPECT_FALSE(parser.Parse("2*(65536*a)"));
    EXPECT_FALSE(parser.Parse("65536*a + b"));
    EXPECT_FALSE(parser.Parse("99999999999*a"));
    EXPECT_FALSE(parser.Parse("4294967295*(a + b)"));
    // Deep nesting fails the parse, it never overflows a stack.
    const std::string deep = std::string(100000, '(') + "a" + std::string(100000, ')');
    EXPECT_FALSE(parser.Parse(deep.c_str()));
    const std::string nested = std::string(5000, '(') + "a" + std::string(5000, ')');
    EXPECT_TRUE(parser.Parse(nested.c_str()));
}

// A value the parser refuses is named with what it may be.
TEST_F(EquParser, RefusedValuesAreNamedWithTheirRange) {
    const struct {
        const char* equation;
        const char* stop;
    } cases[] = {
        {"65537*a",
         "at column 7 (\"a\"): the repeat count 65537 of 1 entry makes more than the 65536 entries a "
         "group can hold"},
        {"99999999999*(a + b)", "the repeat count 99999999999 of 2 entries makes more than the 65536 entries"},
        {"0*a", "the repeat count 0 repeats nothing; a count is 1 or more"},
        {"65536*a + b", "joining 65536 and 1 entries makes more than the 65536 entries a group can hold"},
        {"[4294967296]", "the silence [4294967296] is outside 0 to 2147483647 ms, the lengths a silence can have"},
        {"a + [99999999999]", "the silence [99999999999] is outside 0 to 2147483647 ms"},
        {"[2147484sec]", "the silence [2147484sec] is outside 0 to 2147483647 ms"},
        {"[-1msec]", "the silence [-1msec] is outside 0 to 2147483647 ms"},
        {"[36000min]", "the silence [36000min] is outside 0 to 2147483647 ms"},
    };
    C_KQEquParser parser;
    for (const auto& c : cases) {
        EXPECT_FALSE(parser.Parse(c.equation)) << c.equation;
        // ParseStop holds the reason for the last failure. For example, "65537*a" stops at column
        // 7, which is where a is, and 2147484sec is 2147484000 ms, above the 2147483647 ms limit.
        EXPECT_NE(parser.ParseStop().find(c.stop), std::string::npos) << c.equation << ": " << parser.ParseStop();
    }
    // A plain syntax error names no value, and a success leaves no reason behind.
    EXPECT_FALSE(parser.Parse("a +"));
    // A syntax error gives only the position, and a successful parse clears the reason.
    EXPECT_EQ(parser.ParseStop(), "at the end of the equation");
    EXPECT_TRUE(parser.Parse("[2147483647]"));
    EXPECT_EQ(parser.ParseStop(), "");
}

TEST_F(EquParser, LongTermIsKeptWhole) {
    C_KQEquParser parser;
    const std::string name(5000, 'n');
    // The "_1" suffix is split off, and the 5000-character name is kept whole.
    ASSERT_TRUE(parser.Parse((name + "_1").c_str()));
    EXPECT_EQ(std::string(parser.GetAudioInfo(0)->GetName()), name);
}
