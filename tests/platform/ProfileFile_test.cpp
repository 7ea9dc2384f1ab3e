/*
 * Tests C_ProfileFile, which parses and edits profile text in memory, and the free functions that
 * load a file, apply edits and replace it. The read tests load kSample and check the lookup rules:
 * names match without regard to case, values are trimmed and unquoted, the first match wins, and
 * lines outside a section are ignored. The edit tests write a starting file, call
 * WriteProfileString, compare the whole result byte for byte and count the files left. Further
 * tests cover text that is not a profile, refused values, permissions, the umask, links, batched
 * writes, and in-memory edits cross-checked against a fresh parse of Text().
 */
#include "platform/ProfileFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "ReplaceChecks.h"
#include "test_support.h"

using testing_support::ReadFileText;
using testing_support::TempDir;
using testing_support::WriteFileText;

namespace {

// CRLF line ends throughout. "[ Other ]" has spaces inside its brackets and is still found as
// "Other". "[setting]" repeats the first section's name in another case.
const char* const kSample =
    "; settings of the build\r\n"
    "Stray=above any section\r\n"
    "[Setting]\r\n"
    "  SkipPreemphasize = 1  \r\n"
    "Name=\"quoted value\"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "; a comment = not a key\r\n"
    "NoEquals\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "\r\n"
    "[ Other ]\r\n"
    "Count=-42abc\r\n"
    "Empty=\r\n"
    "Big=4294967295\r\n"
    "[setting]\r\n"
    "Later=in the repeated header\r\n";

TEST(ProfileFileRead, ValuesFollowTheProfileRules) {
    C_ProfileFile p;
    p.LoadText(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // "  SkipPreemphasize = 1  " reads as "1" once both sides are trimmed. "\"open" keeps its lone
    // quote because there is no closing one. NoEquals gives "" rather than the default. Dup gives
    // the first of its two values.
    const Case cases[] = {
        {"Setting", "SkipPreemphasize", "1"}, {"SETTING", "skippreemphasize", "1"}, {"Setting", "Name", "quoted value"},
        {"Setting", "Single", "x"},           {"Setting", "Half", "\"open"},        {"Setting", "NoEquals", ""},
        {"Setting", "Dup", "first"},          {"Other", "Count", "-42abc"},         {"Setting", "; a comment", "dflt"},
        {"Setting", "Stray", "dflt"},  // lines above the first section belong to none
        {"Setting", "Later", "dflt"},  // only the first section of a name is searched
        {"Missing", "Name", "dflt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.GetString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;

    // HasKey ignores case the way GetString does; Later is missing because only the first
    // "Setting" section is searched.
    EXPECT_TRUE(p.HasKey("setting", "NOEQUALS"));
    EXPECT_FALSE(p.HasKey("Setting", "Later"));
    EXPECT_TRUE(p.HasSection("OTHER"));
}

TEST(ProfileFileRead, DefaultsIntegersAndTruncation) {
    C_ProfileFile p;
    p.LoadText(kSample);
    // The default is trimmed too, and a null default gives an empty string.
    EXPECT_EQ(p.GetString("Setting", "Nope", "keep  \t"), "keep");
    EXPECT_EQ(p.GetString("Setting", "Nope", nullptr), "");
    // The size counts room for a terminator: 7 leaves 6 bytes, "quoted".
    EXPECT_EQ(p.GetString("Setting", "Name", "", 7), "quoted");
    p.LoadText("[S]\nU=\xC3\xA9\xC3\xA9\n");
    // A size of 4 leaves 3 bytes. Each character here takes 2 bytes, so a cut at 3 would split the
    // second one; it cuts at 2 instead.
    EXPECT_EQ(p.GetString("S", "U", "", 4), "\xC3\xA9");  // never half a character

    p.LoadText(kSample);
    // Leading digits and sign are parsed and the rest is ignored: "-42abc" gives -42.
    EXPECT_EQ(p.GetInt("Other", "Count", 7), -42);
    // An empty or missing value gives the default, but a value with no digits ("quoted value")
    // gives 0.
    EXPECT_EQ(p.GetInt("Other", "Empty", 7), 7);
    EXPECT_EQ(p.GetInt("Other", "Missing", 7), 7);
    EXPECT_EQ(p.GetInt("Setting", "Name", 7), 0);
    EXPECT_EQ(p.GetInt("Setting", "SkipPreemphasize", 7), 1);
    EXPECT_EQ(p.GetInt("Other", "Big", 7), -1);  // wraps as a 32-bit conversion would
}

TEST(ProfileFileRead, ListsOfSectionsAndKeys) {
    C_ProfileFile p;
    p.LoadText(kSample);
    // Sections are listed in order of first appearance; the repeated "[setting]" adds no entry.
    EXPECT_EQ(p.GetSectionNames(), (std::vector<std::string>{"Setting", "Other"}));
    EXPECT_EQ(p.GetKeyNames("other"), (std::vector<std::string>{"Count", "Empty", "Big"}));
    // GetSection returns each entry as its raw key=value line.
    EXPECT_EQ(p.GetSection("Other"), (std::vector<std::string>{"Count=-42abc", "Empty=", "Big=4294967295"}));
    EXPECT_TRUE(p.GetSection("Missing").empty());
}

TEST(ProfileFileRead, MissingFileReadsAsEmpty) {
    TempDir dir;
    C_ProfileFile p;
    // A missing file loads as an empty profile and counts as success.
    EXPECT_TRUE(p.Load(dir.file("none.ini")));
    EXPECT_FALSE(p.Load("/dev/zero"));          // never read a device for ever
    EXPECT_FALSE(p.Load(dir.path().string()));  // nor a folder
    // A folder at the path makes the write fail.
    EXPECT_FALSE(WriteProfileString(dir.path().string(), "A", "k", "v"));
    EXPECT_EQ(GetProfileString(dir.file("none.ini"), "A", "B", "d"), "d");
    EXPECT_EQ(GetProfileInt(dir.file("none.ini"), "A", "B", 5), 5);
    EXPECT_TRUE(GetProfileSectionNames(dir.file("none.ini")).empty());
}

// Each edit runs through the file functions and the whole file is compared byte for byte.
struct EditCase {
    const char* name;
    const char* before;  // nullptr: no file yet
    const char* section;
    const char* key;
    // A null value deletes the key; a null key as well deletes the whole section.
    const char* value;
    const char* after;  // nullptr: no file afterwards
};

// Section and key match without regard to case. A changed line takes the file's spelling of the
// key and loses its spaces and trailing "; x". New keys go after the section's last entry, before
// blank and comment lines. Each file's own line end is reused, whether CRLF, LF or lone CR. A
// missing final newline is added before a new section but kept absent when only a value changes.
const EditCase kEdits[] = {
    {"ChangeKeepsLinesAndCase", "; top\r\n[A]\r\n  Key = old ; x\r\nB=2\r\n", "a", "KEY", "new",
     "; top\r\n[A]\r\nKey=new\r\nB=2\r\n"},
    {"NewKeyAfterLastEntry", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A", "z", "3",
     "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
    {"NewKeyInEmptySection", "[A]\n[B]\n", "a", "k", "v", "[A]\nk=v\n[B]\n"},
    {"NewSectionAtEnd", "[A]\r\nx=1\r\n", "New", "k", "v", "[A]\r\nx=1\r\n[New]\r\nk=v\r\n"},
    // CR line ends alone (an old Mac text): read line by line, and kept.
    {"CrLineEndsAlone", "[Resources]\rRes0=a.wav, 5\rRes1=b.wav, 5\r", "resources", "Res1", "c.wav, 2",
     "[Resources]\rRes0=a.wav, 5\rRes1=c.wav, 2\r"},
    {"NewSectionNoFinalNewline", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
    {"ChangeKeepsMissingFinalNewline", "[A]\nx=1", "A", "x", "2", "[A]\nx=2"},
    {"NewFile", nullptr, "S", "k", "v", "[S]\nk=v\n"},
    {"DeleteKey", "[A]\nx=1\n; keep\ny=2\n", "A", "X", nullptr, "[A]\n; keep\ny=2\n"},
    {"DeleteMissingKeyLeavesFile", "[A]\nx=1\n", "A", "q", nullptr, "[A]\nx=1\n"},
    {"DeleteSection", "[A]\nx=1\n; c\n[B]\ny=2\n[C]\n", "b", nullptr, nullptr, "[A]\nx=1\n; c\n[C]\n"},
    {"DeleteOnMissingFileCreatesNothing", nullptr, "A", "x", nullptr, nullptr},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
    {"ValueWrittenAsGiven", "[A]\n", "A", "p", " sp ", "[A]\np= sp \n"},
};

class ProfileFileEdit : public testing::TestWithParam<EditCase> {};

// A file of another kind is no profile: it reads as empty, says why, and no edit touches it.
TEST(ProfileFileRead, TextOfAnotherKindIsRefused) {
    // The length is passed to std::string so embedded NULs are kept (18, 8, 14 and 11 bytes).
    // UTF-16 is recognised with either byte order mark or without one. A NUL or control byte in
    // otherwise plain text makes it "not a text file".
    const struct {
        std::string bytes;
        const char* why;
    } cases[] = {
        {std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0v\0", 18), "is UTF-16 text, not UTF-8"},
        {std::string("\xFE\xFF\0[\0A\0]", 8), "is UTF-16 text, not UTF-8"},
        {std::string("[\0A\0]\0\n\0k\0=\0v\0", 14), "is UTF-16 text, not UTF-8"},  // no mark
        {std::string("[A]\nk=v\n\0\x01\x02", 11), "is not a text file"},
        {std::string("[A]\nk=\x03v\n"), "is not a text file"},
    };
    TempDir dir;
    const std::string path = dir.file("p.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Written as raw bytes so the NULs and marks reach the file unchanged.
        testing_support::WriteFileBytes(path, std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()));
        C_ProfileFile p;
        EXPECT_FALSE(p.Load(path));
        EXPECT_EQ(p.LoadError(), c.why);
        EXPECT_EQ(GetProfileString(path, "A", "k", "d"), "d");
        EXPECT_FALSE(WriteProfileString(path, "A", "k", "w"));
        // Even after the failed load, an edit in memory must not let Save overwrite the file,
        // whose bytes are then compared unchanged.
        p.WriteString("A", "k", "w");
        EXPECT_FALSE(p.Save(path)) << "a caller that went on after the failed load";
        EXPECT_EQ(ReadFileText(path), c.bytes);
    }
    // Tabs, form feeds, a UTF-8 mark and text in other scripts are text.
    WriteFileText(path, "\xEF\xBB\xBF[A]\r\n\tk=\xC3\xA9t\xC3\xA9\f\r\n");
    C_ProfileFile p;
    EXPECT_TRUE(p.Load(path));
    EXPECT_EQ(p.LoadError(), "");
    EXPECT_EQ(p.GetString("A", "k", ""), "\xC3\xA9t\xC3\xA9");
}

TEST_P(ProfileFileEdit, WholeFileMatches) {
    const EditCase& c = GetParam();
    TempDir dir;
    std::string path = dir.file("edit.ini");
    if (c.before) WriteFileText(path, c.before);
    // Must succeed even when deleting from a file that does not exist.
    ASSERT_TRUE(WriteProfileString(path, c.section, c.key, c.value));
    if (c.after) {
        EXPECT_EQ(ReadFileText(path), c.after);
    } else {
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // No scratch file is left beside it.
    size_t files = 0;
    // Counting regular files catches any scratch file the replace left behind.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, c.after ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Edits, ProfileFileEdit, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST(ProfileFileWrite, WrittenValuesReadBack) {
    TempDir dir;
    std::string path = dir.file("r.ini");
    ASSERT_TRUE(WriteProfileString(path, "Build Options", "Level", "3"));
    // Only the first '=' splits key from value, so "a=b" reads back whole.
    ASSERT_TRUE(WriteProfileString(path, "Build Options", "Name", "a=b"));
    EXPECT_EQ(GetProfileInt(path, "build options", "level", 0), 3);
    EXPECT_EQ(GetProfileString(path, "Build Options", "Name", ""), "a=b");
    EXPECT_EQ(GetProfileSection(path, "Build Options"), (std::vector<std::string>{"Level=3", "Name=a=b"}));
}

TEST(ProfileFileWrite, RefusesTextThatWouldBecomeOtherLines) {
    TempDir dir;
    std::string path = dir.file("r.ini");
    const std::string original = "[A]\nx=1\n";
    WriteFileText(path, original);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each of these would change the file's structure if written as given. A newline could start a
    // new section, '=' would split the key, ';' would turn the line into a comment, and ']' would
    // close the header early. An empty key or null section is refused as well. The file must stay
    // byte for byte as it was.
    const Case refused[] = {
        {"A", "x", "1\n[Evil]\ny=2"},
        {"A", "x", "1\r"},
        {"A\n", "x", "1"},
        {"A]", "x", "1"},
        {"A", "k=v", "1"},
        {"A", "", "1"},
        {"A", ";c", "1"},
        {nullptr, "x", "1"},
    };
    for (const Case& c : refused) EXPECT_FALSE(WriteProfileString(path, c.section, c.key, c.value));
    EXPECT_EQ(ReadFileText(path), original);
}

TEST(ProfileFileWrite, KeepsPermissionsAndFailsWithoutFolder) {
    TempDir dir;
    std::string path = dir.file("p.ini");
    WriteFileText(path, "[A]\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(WriteProfileString(path, "A", "k", "v"));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The replaced file keeps the 0600 mode it had before.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The parent folder is missing, so there is nowhere to create the file.
    EXPECT_FALSE(WriteProfileString(dir.file("no/such/folder.ini"), "A", "k", "v"));
}

// A new file gets the usual mode under the process umask, which saving reads but never changes
// (changing it, even for a moment, would leave files of other threads unmasked).
TEST(ProfileFileWrite, NewFileFollowsTheUmaskWithoutChangingIt) {
    TempDir dir;
    // With umask 027, a new file created with mode 0666 ends as 0640.
    const mode_t previous = umask(027);
    std::string path = dir.file("new.ini");
    bool written = WriteProfileString(path, "A", "k", "v");
    // umask returns the mask in force, proving the write left it at 027.
    EXPECT_EQ(umask(previous), 027u);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ProfileFileWrite, EditsTheTargetOfALink) {
    TempDir dir;
    std::string target = dir.file("real.ini");
    std::string link = dir.file("link.ini");
    WriteFileText(target, "[A]\n");
    std::filesystem::create_symlink(target, link);
    ASSERT_TRUE(WriteProfileString(link, "A", "k", "v"));
    // The link stays a link, and the edit lands in the file it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileText(target), "[A]\nk=v\n");
}

TEST(ProfileFileWrite, ReplacesTheFileSafely) {
    testing_support::ExpectSafeReplace([](const std::string& path) { return WriteProfileString(path, "A", "k", "v"); },
                                       "s.ini");
}

TEST(ProfileFileMemory, SeveralEditsThenOneSave) {
    TempDir dir;
    std::string path = dir.file("m.ini");
    C_ProfileFile p;
    // Loading a missing path succeeds, so the edits start from an empty profile.
    ASSERT_TRUE(p.Load(path));
    EXPECT_TRUE(p.WriteString("One", "a", "1"));
    EXPECT_TRUE(p.WriteString("Two", "b", "2"));
    EXPECT_TRUE(p.WriteString("One", "c", "3"));
    EXPECT_TRUE(p.DeleteSection("Two"));
    ASSERT_TRUE(p.Save(path));
    // The deleted "Two" leaves no trace, and nothing reaches disk before Save.
    EXPECT_EQ(ReadFileText(path), "[One]\na=1\nc=3\n");
}

// A profile edited many times in memory answers every lookup as a fresh read of its text does:
// repeated sections and keys, comments between entries, and edits before other sections.
TEST(ProfileFileMemory, LookupsAfterEditsMatchAFreshRead) {
    C_ProfileFile p;
    // Section A holds a comment and the keys Dup and dup differing only in case. A later "[a]"
    // section is shadowed by the first.
    p.LoadText("[A]\nx=1\n; c\nDup=first\ny=2\ndup=second\n\n[B]\nk=1\n[a]\nx=shadowed\n[C]\nz=0\n");
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } edits[] = {
        {"B", "new", "1"},   {"A", "y", nullptr},   {"A", "dup", nullptr}, {"a", "w", "3"},         {"C", "q", "4"},
        {"A", "x", nullptr}, {"A", "DUP", nullptr}, {"B", "k", "2"},       {"B", nullptr, nullptr}, {"D", "d", "5"},
        {"A", "v", "6"},     {"A", "w", nullptr},   {"C", "z", nullptr},   {"C", "q", nullptr},     {"C", "r", "7"},
    };
    const char* const sections[] = {"A", "a", "B", "C", "D"};
    const char* const keys[] = {"x", "y", "dup", "w", "new", "k", "z", "q", "v", "r", "d"};
    // After each edit the in-memory profile must answer every section and key lookup exactly as a
    // fresh parse of its own Text() does.
    for (const auto& e : edits) {
        SCOPED_TRACE(std::string(e.section) + " " + (e.key ? e.key : "(section)") + " " +
                     (e.value ? e.value : "(delete)"));
        ASSERT_TRUE(p.WriteString(e.section, e.key, e.value));
        C_ProfileFile fresh;
        fresh.LoadText(p.Text());
        EXPECT_EQ(p.GetSectionNames(), fresh.GetSectionNames());
        for (const char* section : sections) {
            EXPECT_EQ(p.HasSection(section), fresh.HasSection(section));
            EXPECT_EQ(p.GetKeyNames(section), fresh.GetKeyNames(section));
            for (const char* key : keys) {
                EXPECT_EQ(p.HasKey(section, key), fresh.HasKey(section, key)) << section << " " << key;
                EXPECT_EQ(p.GetString(section, key, "-"), fresh.GetString(section, key, "-")) << section << " " << key;
            }
        }
        // A new key of the section lands after its last entry, as in the fresh read.
        C_ProfileFile copy;
        copy.LoadText(p.Text());
        // The same new key is added to p and to the reparsed copy, and both texts must then match.
        // It is removed again so the next edit starts from the same state.
        ASSERT_TRUE(p.WriteString("A", "probe", "p"));
        ASSERT_TRUE(copy.WriteString("A", "probe", "p"));
        EXPECT_EQ(p.Text(), copy.Text());
        ASSERT_TRUE(p.DeleteKey("A", "probe"));
    }
    // After both the "dup" and "DUP" deletions, no line of that name remains in A.
    EXPECT_EQ(p.GetString("A", "dup", "-"), "-");
    // v was written to "A" but is found through "a", because section lookup ignores case.
    EXPECT_EQ(p.GetString("a", "v", "-"), "6");
    // An empty text leaves nothing of the last one behind.
    p.LoadText("");
    EXPECT_FALSE(p.HasSection("A"));
    EXPECT_EQ(p.GetString("a", "v", "-"), "-");
}

}  // namespace

// Several keys go in one replace: all of them, or none with the file and the reason.
TEST(ProfileFileWrite, SeveralKeysAreWrittenAllOrNone) {
    TempDir dir;
    const std::string path = dir.file("p.ini");
    testing_support::WriteFileText(path, "[A]\nk=1\n");
    std::string error;
    // A null value deletes "gone", which is absent and causes no error; the new section B is
    // appended after A.
    ASSERT_TRUE(WriteProfileStrings(path, {{"A", "k", "2"}, {"B", "n", "x"}, {"A", "gone", nullptr}}, &error));
    EXPECT_EQ(ReadFileText(path), "[A]\nk=2\n[B]\nn=x\n");
    // A key that cannot be a line stops them all.
    EXPECT_FALSE(WriteProfileStrings(path, {{"A", "k", "3"}, {"A", "bad=key", "v"}}, &error));
    EXPECT_NE(error.find("bad=key"), std::string::npos) << error;
    EXPECT_EQ(ReadFileText(path), "[A]\nk=2\n[B]\nn=x\n");
    // A file that cannot be replaced: the reason names it.
    EXPECT_FALSE(WriteProfileStrings(dir.path().string(), {{"A", "k", "v"}}, &error));
    EXPECT_NE(error.find(dir.path().string()), std::string::npos) << error;
    // Deleting from a file that is not there creates nothing.
    EXPECT_TRUE(WriteProfileStrings(dir.file("none.ini"), {{"A", "k", nullptr}}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.ini")));
}
