/*
 * Checks C_CUString: null pointers read as empty text, whitespace trimming, substrings and
 * case-sensitive comparison, Format without a length limit, and LoadString reading texts from the
 * module held in g_CULibModule, with the library's own texts as fallback.
 */
#include "common/CUDllFile.h"
#include "common/CUString.h"
#include "platform/StringResources.h"

#include <gtest/gtest.h>

TEST(CUString, NullPointerIsEmpty) {
    C_CUString s(static_cast<const char*>(nullptr));
    EXPECT_EQ(s, "");
    C_CUString t("abc");
    // Concatenating a null pointer appends nothing.
    EXPECT_EQ(C_CUString::ConcatText(t, nullptr), "abc");
    t.Assign(nullptr);
    EXPECT_EQ(t, "");
}

// Spaces, tabs and newlines all count as whitespace, and each trim touches only its own side.
TEST(CUString, Trim) {
    struct Case {
        const char* in;
        bool left;
        const char* out;
    } cases[] = {
        {" \t\n", true, ""},      {" \t\n", false, ""},       {"ab \n", false, "ab"},
        {"  a b ", true, "a b "}, {"  a b ", false, "  a b"}, {"", true, ""},
    };
    for (const auto& c : cases) {
        C_CUString s(c.in);
        if (c.left) s.TrimLeft();
        else s.TrimRight();
        EXPECT_EQ(s, c.out) << '"' << c.in << '"';
    }
}

// Left clamps its count: zero or negative gives empty text, a count past the end gives the whole
// text; IsEqual needs the same length and the same letter case.
TEST(CUString, LeftMidAndEquality) {
    C_CUString s("abc");
    EXPECT_EQ(s.Left(0), "");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Left(10), "abc");
    EXPECT_EQ(s.Left(2), "ab");
    EXPECT_EQ(s.MidToEnd(1), "bc");
    EXPECT_EQ(s.Mid(1, 1), "b");
    EXPECT_FALSE(C_CUString("abcd").IsEqual("abc"));
    EXPECT_FALSE(C_CUString("ABC").IsEqual("abc"));
    EXPECT_TRUE(s.IsEqual("abc"));
}

// 20000 letters plus "-7" must give 20002 characters, so no fixed buffer truncates the result.
TEST(CUString, FormatHasNoLengthLimit) {
    std::string big(20000, 'x');
    C_CUString s;
    s.Format("%s-%d", big.c_str(), 7);
    EXPECT_EQ(s.size(), 20002u);
    EXPECT_EQ(s.substr(20000), "-7");
}

TEST(CUString, LoadStringFromTheLibrarysModule) {
    static const platform::StringResource kTable[] = {{500, "five hundred"}, {501, ""}, {41218, "own text %s"}};
    ModuleHandle previous = g_CULibModule;

    // No module yet: nothing changes.
    g_CULibModule = nullptr;
    // Without a module LoadString returns 0 and leaves the old text in place.
    C_CUString s("kept");
    EXPECT_EQ(s.LoadString(500), 0);
    EXPECT_EQ(s, "kept");

    g_CULibModule = platform::ProgramModule();
    platform::StringTableRegistration registration(g_CULibModule, kTable);
    struct Case {
        unsigned int id;
        int result;
        const char* text;
    } cases[] = {
        {500, 1, "five hundred"},
        {501, 0, ""},                                   // an empty resource
        {999, 0, ""},                                   // a missing one
        {41218, 1, "own text %s"},                      // the module's text wins over the library's
        {41217, 1, "The folder '%s' does not exist."},  // the library's own text
        {40960, 0, ""},                                 // no type prefix unless a module supplies one
    };
    // Each case starts from "old": with a module set, a failed load returns 0 and empties the text
    // rather than keeping it.
    for (const auto& c : cases) {
        C_CUString t("old");
        EXPECT_EQ(t.LoadString(c.id), c.result) << c.id;
        EXPECT_EQ(t, c.text) << c.id;
    }
    // The previous module is put back so later tests see the same global state.
    g_CULibModule = previous;
}
