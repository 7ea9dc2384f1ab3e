/*
 * Table-driven checks of path handling: C_CUPath splits one path into drive, folder, name and
 * extension and rebuilds combinations of them, while CombineFolderPath, SplitPathParts and
 * JoinPath join or split paths and give back forward slashes. Each table row holds an input with
 * every expected output, and the loop tags a failed expectation with that input so the row can be
 * found.
 */
#include "common/CUPath.h"

#include <gtest/gtest.h>

#include <string>

// A drive is only text ending in a colon before the first separator, and the extension starts at
// the last dot of the name, so "C:\\a\\b.c.txt" gives "C:", "\\a\\", "b.c" and ".txt"; a dot
// inside a folder is ignored and a leading-dot name is all extension.
TEST(CUPath, SplitsIntoDriveFolderNameAndExtension) {
    struct Case {
        const char* in;
        const char *drive, *dir, *name, *ext;
    } cases[] = {
        {nullptr, "", "", "", ""},
        {"", "", "", "", ""},
        {"C:\\a\\b.c.txt", "C:", "\\a\\", "b.c", ".txt"},
        {"name", "", "", "name", ""},
        {"ROM:\\bin\\x.dat", "ROM:", "\\bin\\", "x", ".dat"},
        {"ROM:x.dat", "ROM:", "", "x", ".dat"},
        {"/work/sounds/hello.wav", "", "/work/sounds/", "hello", ".wav"},
        {"/a/b:c/x.dat", "", "/a/b:c/", "x", ".dat"},  // a colon inside a folder is no drive
        {"c:relative.txt", "c:", "", "relative", ".txt"},
        {"/home/u/.profile", "", "/home/u/", "", ".profile"},
        {"sub\\dir/", "", "sub\\dir/", "", ""},
        {"/a.b/c", "", "/a.b/", "c", ""},
    };
    for (const auto& c : cases) {
        C_CUPath p(c.in);
        // A null input is expected to read as the empty path, and failures show it as (null).
        const char* label = c.in ? c.in : "(null)";
        EXPECT_EQ(p, c.in ? c.in : "") << label;
        EXPECT_EQ(p.GetDrive(), c.drive) << label;
        EXPECT_EQ(p.GetDir(), c.dir) << label;
        EXPECT_EQ(p.GetName(), c.name) << label;
        EXPECT_EQ(p.GetExt(), c.ext) << label;
    }
}

// SetPath recomputes every part, so no part of the previous path survives; GetFolder is drive plus
// folder and GetPathNoExt keeps the original separators.
TEST(CUPath, CombinedPartsAndResetting) {
    C_CUPath p("D:\\snd\\voice.wav");
    EXPECT_EQ(p.GetFileName(), "voice.wav");
    EXPECT_EQ(p.GetFolder(), "D:\\snd\\");
    EXPECT_EQ(p.GetPathNoExt(), "D:\\snd\\voice");
    p.SetPath("plain");
    EXPECT_EQ(p.GetDrive(), "");
    EXPECT_EQ(p.GetFolder(), "");
    EXPECT_EQ(p.GetPathNoExt(), "plain");
    p.SetPath(nullptr);
    EXPECT_EQ(p, "");
    EXPECT_EQ(p.GetName(), "");
}

// Leading "." steps are dropped and each leading ".." removes one folder of the base after its
// trailing separators are collapsed: "C:\\a\\b\\" plus "..\\c" becomes "C:/a/b", loses "b" and
// ends as "C:/a/c".
TEST(CUPath, CombineFolderPath) {
    struct Case {
        const char *base, *part, *out;
    } cases[] = {
        {"C:\\a\\b\\", "..\\c", "C:/a/c"},
        {"C:/x/", "./y/z", "C:/x/y/z"},
        {"C:", "\\dir\\", "C:/dir/"},
        {"", "x", "/x"},
        {"C:\\a", "..\\..\\x", "C:/x"},
        {"C:\\a", "..\\..\\..\\x", "C:/x"},  // no separator left: the base stays
        {"/opt/tools///", "../lib/a.so", "/opt/lib/a.so"},
        {"/opt", "./../.\\b", "/b"},
        {"/opt", "a/../b", "/opt/a/../b"},  // only leading steps are resolved
    };
    for (const auto& c : cases) EXPECT_EQ(CombineFolderPath(c.base, c.part), c.out) << c.base << " + " << c.part;
}

// Success returns 1; a bare name gets the folder "/", and an extension of eight characters after
// the dot fits while nine fail.
TEST(CUPath, SplitPathParts) {
    struct Case {
        const char* in;
        int result;
        const char *ext, *folder, *name;
    } cases[] = {
        {"C:\\prog\\tool.exe", 1, ".exe", "C:/prog/", "tool"},
        {"tool.exe", 1, ".exe", "/", "tool"},
        {"/usr/lib/x/resforge", 1, "", "/usr/lib/x/", "resforge"},
        {"/a/b.12345678", 1, ".12345678", "/a/", "b"},
        {"/a/b.123456789", 0, "e", "f", "n"},  // the extension does not fit: outputs unchanged
    };
    for (const auto& c : cases) {
        // The outputs start as "e", "f" and "n" so that a failing call that leaves them untouched
        // is visible.
        std::string ext = "e", folder = "f", name = "n";
        EXPECT_EQ(SplitPathParts(c.in, ext, folder, name), c.result) << c.in;
        EXPECT_EQ(ext, c.ext) << c.in;
        EXPECT_EQ(folder, c.folder) << c.in;
        EXPECT_EQ(name, c.name) << c.in;
    }
    std::string ext = "e", folder = "f", name = "n";
    // A name longer than kMaxPathLength also fails and leaves the outputs unchanged.
    EXPECT_EQ(SplitPathParts("/a/" + std::string(kMaxPathLength + 1, 'n'), ext, folder, name), 0);
    EXPECT_EQ(name, "n");
}

// JoinPath takes parts up to a null; "." and ".." are resolved anywhere in a part, a drive-letter
// part replaces what came before, and a ".." with nothing left to remove is kept, as "rel" plus
// "../../x" gives "../x".
TEST(CUPath, JoinPath) {
    // Exactly kMaxPathLength characters, which is already too long to be joined.
    const std::string longPart(kMaxPathLength, 'x');
    struct Case {
        C_CUString joined;
        const char* out;
    } cases[] = {
        {JoinPath("/a", "b", "c.txt", nullptr), "/a/b/c.txt"},
        {JoinPath("/a/", "/b", nullptr), "/a/b"},
        {JoinPath("C:\\x", "..\\y", nullptr), "C:/y"},
        {JoinPath("/a/b", "./c/../d", nullptr), "/a/b/d"},
        {JoinPath("/a", "../../..", "b", nullptr), "/b"},
        {JoinPath("/a", "D:\\z", nullptr), "D:/z"},
        {JoinPath("/a", nullptr), "/a"},
        {JoinPath("rel", "../../x", nullptr), "../x"},
        {JoinPath("/a", longPart.c_str(), "b", nullptr), "/a/b"},  // a part that does not fit is skipped
        {JoinPath(nullptr, "x", nullptr), "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.joined, c.out);
}
