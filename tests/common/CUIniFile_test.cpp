/*
 * Tests for C_CUIniFile, which either reads settings text from a file with Open or takes it
 * directly with LoadText, and answers queries by section and key through GetString, GetInt,
 * GetDouble and GetStringList. Every query replaces the error code and text, so each check reads
 * GetErrorCode or GetErrorText right after the call it concerns. The path type argument of
 * GetString makes a value resolve against the folder of the INI file's name, even when the text
 * came from LoadText. The enciphered fixture points the cipher key folder at the source tree and
 * sends TMPDIR to a scratch folder, so any deciphered copy left behind can be counted.
 */
#include "common/CUIniFile.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include <climits>

#include "DecimalCommaLocale.h"
#include "common/CipherKeys.h"
#include "common/EncryptNewPC1.h"
#include "test_support.h"

using testing_support::ReadFileText;
using testing_support::SourceDir;
using testing_support::TempDir;
using testing_support::WriteFileText;

namespace {

// Joins lines with the given line end (the last line may be left without one).
std::string Lines(std::initializer_list<const char*> lines, const char* eol, bool finalEol = true) {
    std::string text;
    size_t i = 0;
    for (const char* line : lines) {
        text += line;
        // ++i counts the line just added, so the line end is left off only after the last line
        // when finalEol is false; {"a","b"} with "\n" and false gives "a\nb".
        if (++i < lines.size() || finalEol) text += eol;
    }
    return text;
}

// Each line exercises one parsing case: a key before any section, a whole-line and a trailing
// comment, an empty value, an empty key, a key repeated in another case, text after a header, a
// line without '=', doubled and padded brackets, a header repeated in another case, and tab
// padding on the unterminated last line.
const std::initializer_list<const char*> kSample = {
    "stray=before any section",
    "; a whole-line comment",
    "[Main]",
    "key = a value ; note",
    "name=",
    "=x",
    "Rate = 8000",
    "RATE = 16000",
    "[Main] x",
    "novalue",
    "[[Nested]]",
    "[ Spaced ]",
    "k=in spaced",
    "[B]",
    "b=1",
    "[MAIN]",
    "k=1",
    "\tlast =  tail value\t",
};

// Parameterised by line end, so LF and CRLF files must parse the same way.
class CUIniFileParse : public testing::TestWithParam<const char*> {};

TEST_P(CUIniFileParse, SectionsAndKeysAsWritten) {
    TempDir dir;
    std::string path = dir.file("sample.ini");
    WriteFileText(path, Lines(kSample, GetParam(), false));
    C_CUIniFile ini(path.c_str());
    ASSERT_EQ(ini.Open(), 1);

    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // A null value means the key must not be found. Lookups ignore case in both section and key,
    // and the later "RATE = 16000" replaces "Rate = 8000".
    const Case found[] = {
        {"Main", "key", "a value"},
        {"main", "NAME", ""},
        {"Main", "", "x"},
        {"Main", "rate", "16000"},
        {"Main", "k", "1"},  // the repeated header reopened Main
        {"Nested", "k", nullptr},
        {" Spaced ", "k", "in spaced"},
        {"Spaced", "k", nullptr},
        {"B", "b", "1"},
        {"Main", "last", "tail value"},  // the last line has no line break
        {"Main", "stray", nullptr},
        {"Main", "novalue", nullptr},
        {"Main", "[Main] x", nullptr},
    };
    for (const Case& c : found) {
        const char* value = ini.GetString(c.section, c.key, INI_PATH_NONE, 0);
        if (c.value) {
            ASSERT_NE(value, nullptr) << c.section << "/" << c.key;
            EXPECT_STREQ(value, c.value) << c.section << "/" << c.key;
        } else {
            EXPECT_EQ(value, nullptr) << c.section << "/" << c.key;
        }
    }
    // "[[Nested]]" becomes the section "Nested" while "[ Spaced ]" keeps its spaces, so only the
    // padded name finds its key.
    ASSERT_EQ(ini.GetSectionCount(), 4);
    const char* names[] = {"Main", "Nested", " Spaced ", "B"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(ini.GetSectionName(i), names[i]);
    EXPECT_EQ(ini.GetSectionName(4), nullptr);
    // Rate and RATE are one key, so the count is six and not seven; an unknown section gives -1
    // rather than 0.
    EXPECT_EQ(ini.GetKeyCount("MAIN"), 6);  // key, name, "", rate, k, last
    EXPECT_EQ(ini.GetKeyCount("nope"), -1);
}

// The name generator turns the parameter into LF or CRLF, since raw line-end characters cannot
// appear in test names.
INSTANTIATE_TEST_SUITE_P(LineEnds, CUIniFileParse, testing::Values("\n", "\r\n"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "\n" ? "LF" : "CRLF";
                         });

TEST(CUIniFileParse, LongLinesAreWhole) {
    C_CUIniFile ini;
    // A 10000-character value checks that long lines are not cut at any fixed buffer length.
    std::string longValue(10000, 'v');
    ini.LoadText("[S]\nk=" + longValue + "\n");
    ASSERT_NE(ini.GetString("S", "k", 0, 0), nullptr);
    EXPECT_EQ(ini.GetString("S", "k", 0, 0), longValue);
}

TEST(CUIniFileErrors, CodesAndComposedTexts) {
    // The name is never opened; it only supplies the file name quoted in error texts and /cfg as
    // the base folder for path checks.
    C_CUIniFile ini("/cfg/set.ini");
    ini.LoadText("[A]\nk=v\nf=missing.wav\nd=missing\n");
    EXPECT_STREQ(ini.GetErrorText(), "No error.");

    struct Case {
        const char* section;
        const char* key;
        int pathType;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"A", "k", 0, INI_OK, "No error."},
        {"Z", "k", 0, INI_NO_SECTION, "Unable to locate specified section [Z]\nin file '/cfg/set.ini'"},
        {"A", "q", 0, INI_NO_KEY, "Unable to locate specified label 'q' of section [A]\nin file '/cfg/set.ini'"},
        {"A", "f", INI_PATH_FILE_MUST_EXIST, INI_NOT_A_FILE,
         "Key value is not an existing file: '/cfg/set.ini:[A][f]=/cfg/missing.wav'"},
        {"A", "d", INI_PATH_DIR_MUST_EXIST, INI_NOT_A_FOLDER,
         "Key value is not an existing directory: '/cfg/set.ini:[A][d]=/cfg/missing'"},
    };
    for (const Case& c : cases) {
        const char* value = ini.GetString(c.section, c.key, c.pathType, 0);
        // A value is returned exactly when the code is INI_OK; each failure gives null.
        EXPECT_EQ(value != nullptr, c.code == INI_OK) << c.text;
        EXPECT_EQ(ini.GetErrorCode(), c.code) << c.text;
        EXPECT_STREQ(ini.GetErrorText(), c.text);
    }

    // An out-of-range section index is reported as a missing section, with the index in place of a
    // name.
    EXPECT_EQ(ini.GetKeyName(7, 0), nullptr);
    EXPECT_EQ(ini.GetErrorCode(), INI_NO_SECTION);
    EXPECT_STREQ(ini.GetErrorText(), "Unable to locate specified section [Section Index(7)]\nin file '/cfg/set.ini'");
    EXPECT_EQ(ini.FindSection("none"), -1);
    EXPECT_EQ(ini.GetErrorCode(), INI_NO_SECTION);
}

// The text is read as every profile reader reads it: past a UTF-8 mark; UTF-16 and binary
// content refused with what it is.
TEST(CUIniFileErrors, MarkedTextReadsOtherTextsAreRefused) {
    TempDir dir;
    // A UTF-8 byte order mark before the first header, with CRLF line ends, must still give
    // section "First".
    WriteFileText(dir.file("marked.ini"), "\xEF\xBB\xBF[First]\r\nk=v\r\n");
    C_CUIniFile marked(dir.file("marked.ini").c_str());
    ASSERT_EQ(marked.Open(), 1);
    EXPECT_STREQ(marked.GetString("First", "k", 0, 0), "v");
    const struct {
        const char* name;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"utf16.ini", std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0v\0", 18),
         "Unable to open ini file!! (it is UTF-16 text, not UTF-8)"},
        {"binary.ini", std::string("[A]\nk=\x01\x02v\n"), "Unable to open ini file!! (it is not a text file)"},
    };
    for (const auto& c : cases) {
        WriteFileText(dir.file(c.name), c.bytes);
        C_CUIniFile ini(dir.file(c.name).c_str());
        EXPECT_EQ(ini.Open(), 0) << c.name;
        EXPECT_STREQ(ini.GetErrorText(), c.text) << c.name;
        EXPECT_EQ(ini.GetSectionCount(), 0) << c.name;
    }
}

TEST(CUIniFileErrors, FailedOpenSaysSo) {
    TempDir dir;
    const std::string missing = dir.file("missing.ini");
    // A missing file, a directory and an endless device all fail with the same generic text and
    // leave no sections.
    for (const std::string& path : {missing, dir.path().string(), std::string("/dev/zero")}) {
        C_CUIniFile ini(path.c_str());
        EXPECT_EQ(ini.Open(), 0);
        EXPECT_STREQ(ini.GetErrorText(), "Unable to open ini file!!") << path;
        EXPECT_EQ(ini.GetSectionCount(), 0);
        // The next question's answer replaces it.
        EXPECT_EQ(ini.GetString("A", "k", 0, 0), nullptr);
        EXPECT_EQ(ini.GetErrorCode(), INI_NO_SECTION);
    }
}

TEST(CUIniFileErrors, MissingSectionReportedOnlyWhenAsked) {
    C_CUIniFile ini;
    ini.LoadText("[A]\n");
    // With the last argument 0, neither GetString nor GetInt prints anything for a missing
    // section.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ini.GetString("Gone", "k", 0, 0), nullptr);
    EXPECT_EQ(ini.GetInt("Gone", "k", 5), 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    // A last argument of 3 prints the missing-section message; the exact text is compared.
    EXPECT_EQ(ini.GetString("Gone", "k", 0, 3), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No section [Gone] found!CUIniFile:305");
    testing::internal::CaptureStdout();
    EXPECT_EQ(ini.GetString("A", "k", 0, 3), nullptr);  // a missing key is never reported
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A project tree: /proj/set.ini, /proj/sub/x.wav, /proj/snd/ and /old/x.wav, /old/y.wav.
class CUIniFilePaths : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // Only sub/x.wav exists under proj, and old holds x.wav and y.wav, so each case finds
        // either field, one field or neither.
        fs::create_directories(root.path() / "proj/sub");
        fs::create_directories(root.path() / "proj/snd");
        fs::create_directories(root.path() / "old");
        WriteFileText(P("proj/sub/x.wav"), "");
        WriteFileText(P("old/x.wav"), "");
        WriteFileText(P("old/y.wav"), "");
        // set.ini is never written; its name only sets proj as the base folder for relative
        // values.
        ini.SetFileName(P("proj/set.ini").c_str());
    }
    std::string P(const std::string& rel) const { return (root.path() / rel).string(); }

    TempDir root;
    C_CUIniFile ini;
};

TEST_F(CUIniFilePaths, DualPathResolution) {
    std::string old = P("old");
    // Two-field values list a path relative to the INI folder, then an absolute one. "both" uses
    // backslashes, which must resolve like slashes.
    ini.LoadText(
        "[P]\n"
        "both=sub\\x.wav," +
        old +
        "\\x.wav\n"
        "absOnly=sub/y.wav," +
        old +
        "/y.wav\n"
        "neither=sub/z.wav," +
        old +
        "/z.wav\n"
        "plainFile=sub/../sub/x.wav\n"
        "missingFile=sub/none.wav\n"
        "folder=snd\n"
        "missingFolder=nothere\n"
        "empty=\n"
        "absolute=" +
        old + "/x.wav\n");
    struct Case {
        const char* key;
        int pathType;
        const char* expected;
        int code;
    };
    const std::string proj = P("proj");
    // Expected paths are relative to the temp root. MUST_EXIST fails when neither field names an
    // existing entry of the right kind, while SHOULD_EXIST falls back to field 2 even if it is
    // missing.
    const Case cases[] = {
        {"both", INI_PATH_FILE_MUST_EXIST, "proj/sub/x.wav", INI_OK},  // relative wins
        {"absOnly", INI_PATH_FILE_MUST_EXIST, "old/y.wav", INI_OK},
        {"absOnly", INI_PATH_FILE_SHOULD_EXIST, "old/y.wav", INI_OK},
        {"neither", INI_PATH_FILE_MUST_EXIST, nullptr, INI_NOT_A_FILE},
        {"neither", INI_PATH_FILE_SHOULD_EXIST, "old/z.wav", INI_OK},       // kept though missing
        {"plainFile", INI_PATH_FILE_MUST_EXIST, "proj/sub/x.wav", INI_OK},  // ".." folded
        {"missingFile", INI_PATH_FILE_MUST_EXIST, nullptr, INI_NOT_A_FILE},
        {"folder", INI_PATH_DIR_MUST_EXIST, "proj/snd", INI_OK},
        {"folder", INI_PATH_FILE_MUST_EXIST, nullptr, INI_NOT_A_FILE},          // a folder is no file
        {"missingFolder", INI_PATH_DIR_MUST_EXIST, nullptr, INI_NOT_A_FOLDER},  // not the INI's folder
        {"missingFolder", INI_PATH_DIR_SHOULD_EXIST, "proj/", INI_OK},          // empty field 2 kept as is
        {"empty", INI_PATH_DIR_MUST_EXIST, "proj/", INI_OK},                    // the base folder itself
        {"absolute", INI_PATH_FILE_MUST_EXIST, "old/x.wav", INI_OK},
        {"neither", 1, "proj/sub/z.wav", INI_OK},  // untested types take field 1
        {"both", INI_PATH_NONE, nullptr, INI_OK},
    };
    for (const Case& c : cases) {
        const char* value = ini.GetString("P", c.key, c.pathType, 0);
        EXPECT_EQ(ini.GetErrorCode(), c.code) << c.key << " type " << c.pathType;
        if (c.code != INI_OK) {
            EXPECT_EQ(value, nullptr) << c.key;
        } else if (c.expected) {
            ASSERT_NE(value, nullptr) << c.key;
            EXPECT_EQ(value, P(c.expected)) << c.key << " type " << c.pathType;
        }
    }
    // INI_PATH_NONE returns the stored text untouched: both fields, the comma and the backslashes.
    EXPECT_STREQ(ini.GetString("P", "both", INI_PATH_NONE, 0), ("sub\\x.wav," + old + "\\x.wav").c_str());
}

TEST_F(CUIniFilePaths, StoreRelativeWritesDualPath) {
    ini.LoadText("[P]\n");
    struct Case {
        std::string value;
        std::string stored;
    };
    // A file under the INI folder is stored as "./sub/x.wav", one outside it as "../old/x.wav",
    // each followed by the absolute form. A relative input is stored twice unchanged.
    const Case cases[] = {
        {P("proj/sub/x.wav"), "./sub/x.wav," + P("proj/sub/x.wav")},
        {P("old/x.wav"), "../old/x.wav," + P("old/x.wav")},
        {"rel/a.wav", "rel/a.wav,rel/a.wav"},
    };
    for (const Case& c : cases) {
        // In these tests a fourth argument of 1 lets a missing key be created, and a fifth of 1
        // produces the relative,absolute pair.
        ASSERT_EQ(ini.SetString("P", "path", c.value.c_str(), 1, 1, 0), 1);
        EXPECT_STREQ(ini.GetString("P", "path", INI_PATH_NONE, 0), c.stored.c_str());
    }
    // What was stored reads back as the file it names.
    ini.SetString("P", "path", P("proj/sub/x.wav").c_str(), 1, 1, 0);
    // The stored pair reads back, through its relative field, as the absolute path of the file.
    EXPECT_EQ(ini.GetString("P", "path", INI_PATH_FILE_MUST_EXIST, 0), P("proj/sub/x.wav"));
}

TEST_F(CUIniFilePaths, NumberedLists) {
    ini.LoadText(
        "[L]\nItem1=a\nItem2=b\nItem4=d\n"
        "File1=sub/x.wav\nFile2=sub/none.wav\nFile3=" +
        P("old/y.wav") + "\n");
    I_CUStringList* list = ini.GetStringList("L", "Item", 0, 0);
    // Item3 is missing, so the list stops after Item2 and never reaches Item4.
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_STREQ(list->GetAt(0), "a");
    EXPECT_STREQ(list->GetAt(1), "b");

    // A value that fails its test is reported and skipped; the list goes on.
    testing::internal::CaptureStdout();
    // File2 names no existing file: it is reported on stdout because of the 3 and left out, and
    // File3's absolute path is still taken.
    list = ini.GetStringList("L", "File", INI_PATH_FILE_MUST_EXIST, 3);
    std::string report = testing::internal::GetCapturedStdout();
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetAt(0), P("proj/sub/x.wav"));
    EXPECT_EQ(list->GetAt(1), P("old/y.wav"));
    EXPECT_NE(report.find("Key value is not an existing file"), std::string::npos) << report;

    // A missing section gives an empty list rather than null, so the result can be used directly.
    EXPECT_EQ(ini.GetStringList("Missing", "Item", 0, 0)->GetCount(), 0);
}

TEST(CUIniFileValues, Numbers) {
    C_CUIniFile ini;
    ini.LoadText(
        "[N]\ni=12abc\nneg=-7\nd=2.5\nhex=0x10\ntext=abc\nbig=4294967296\nhuge=99999999999\nlow=-2147483649\n");
    // Only the leading digits of "12abc" are read.
    EXPECT_EQ(ini.GetInt("N", "i", 0), 12);
    EXPECT_EQ(ini.GetInt("N", "neg", 0), -7);
    // What int cannot hold is held at its bounds, never wrapped (4294967296 would wrap to 0).
    EXPECT_EQ(ini.GetInt("N", "big", 0), INT_MAX);
    EXPECT_EQ(ini.GetInt("N", "huge", 0), INT_MAX);
    EXPECT_EQ(ini.GetInt("N", "low", 0), INT_MIN);
    // A present but non-numeric value gives 0, not the default; the default is returned only for a
    // missing key.
    EXPECT_EQ(ini.GetInt("N", "text", 9), 0);
    EXPECT_EQ(ini.GetInt("N", "missing", 9), 9);
    EXPECT_DOUBLE_EQ(ini.GetDouble("N", "d", 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.GetDouble("N", "missing", 1.5), 1.5);
}

TEST(CUIniFileValues, NumbersIgnoreTheProgramsLocale) {
    std::string commaCheck;
    double read = 0;
    int stored = 0;
    C_CUIniFile ini;
    {
        testing_support::DecimalCommaLocale comma;
        if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
        commaCheck = StringFormat("%.1f", 2.5);
        ini.LoadText("[N]\nd=2.5\n");
        read = ini.GetDouble("N", "d", 0);
        stored = ini.SetDouble("N", "out", 0.25, 1);
    }
    // StringFormat printing "2,5" shows the comma locale was in force when the reads and writes
    // were made.
    ASSERT_EQ(commaCheck, "2,5");  // the locale really was in force
    EXPECT_DOUBLE_EQ(read, 2.5);
    ASSERT_EQ(stored, 1);
    // SetDouble writes exponent notation with a dot whatever the locale.
    EXPECT_STREQ(ini.GetString("N", "out", 0, 0), "2.500000e-01");
}

TEST(CUIniFileValues, ChangesInMemory) {
    C_CUIniFile ini;
    ini.LoadText("[S]\na=1\nItem1=x\nItem2=y\nItem3=z\n");
    // With the fourth argument 0, SetString updates only existing keys and fails with the reason
    // for a missing key or section.
    EXPECT_EQ(ini.SetString("S", "b", "2", 0, 0, 0), 0);
    EXPECT_EQ(ini.GetErrorCode(), INI_NO_KEY);
    EXPECT_EQ(ini.SetString("New", "b", "2", 0, 0, 0), 0);
    EXPECT_EQ(ini.GetErrorCode(), INI_NO_SECTION);
    // Section names ignore case, so "new" with the create flag makes the second section, named as
    // written.
    EXPECT_EQ(ini.SetString("new", "b", "2", 1, 0, 0), 1);
    EXPECT_EQ(ini.GetSectionCount(), 2);
    EXPECT_EQ(ini.SetInt("S", "A", -3, 0), 1);
    EXPECT_EQ(ini.GetInt("s", "a", 0), -3);

    C_CUStringList values;
    values.Add("p");
    values.Add("q");
    // Two values over three existing items: Item3 is emptied, not removed, and no Item4 is added.
    EXPECT_EQ(ini.SetStringList("S", "Item", &values, 1, 0, 0), 1);
    const char* expected[] = {"p", "q", ""};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(ini.GetString("S", ("Item" + std::to_string(i + 1)).c_str(), 0, 0), expected[i]);
    EXPECT_EQ(ini.GetString("S", "Item4", 0, 0), nullptr);

    // ClearKey empties the value but keeps the key, which is still listed below; an unknown key
    // gives 0.
    EXPECT_EQ(ini.ClearKey("S", "a"), 1);
    EXPECT_STREQ(ini.GetString("S", "a", 0, 0), "");
    EXPECT_EQ(ini.ClearKey("S", "zz"), 0);

    std::vector<std::string> keys;
    // The declaration in the condition ends the loop at the first null name, past the last key.
    for (int i = 0; const char* name = ini.GetKeyName(0, i); ++i) keys.push_back(name);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "Item1", "Item2", "Item3"}));

    // Deleting again gives 0, and "new" moves up to index 0.
    EXPECT_EQ(ini.DeleteSection("S"), 1);
    EXPECT_EQ(ini.DeleteSection("S"), 0);
    EXPECT_EQ(ini.GetSectionCount(), 1);
    EXPECT_EQ(ini.FindSection("NEW"), 0);
    EXPECT_STREQ(ini.GetSectionName(0), "new");
}

// Many sections: every one found by name in any case after the tables grew, a deleted section
// gone from names and indexes while a new one of the same name starts empty, and a cleared value
// that is set again (longer and shorter) reading back whole.
TEST(CUIniFileValues, ManySectionsAndReusedValues) {
    std::string text;
    // 5000 sections make the lookup tables grow well past any small initial size.
    for (int i = 0; i < 5000; ++i) text += "[Sec" + std::to_string(i) + "]\nKey=v" + std::to_string(i) + "\n";
    C_CUIniFile ini;
    ini.LoadText(text);
    ASSERT_EQ(ini.GetSectionCount(), 5000);
    for (int i : {0, 1, 777, 4999}) {
        const std::string name = "SEC" + std::to_string(i);
        EXPECT_EQ(ini.FindSection(name.c_str()), i);
        EXPECT_EQ(ini.GetString(name.c_str(), "key", 0, 0), "v" + std::to_string(i));
    }
    EXPECT_EQ(ini.GetString("Sec5000", "Key", 0, 0), nullptr);

    // Deleting shifts every later section down by one, so Sec11 takes index 10.
    EXPECT_EQ(ini.DeleteSection("sec10"), 1);
    EXPECT_EQ(ini.FindSection("Sec10"), -1);
    EXPECT_EQ(ini.FindSection("Sec11"), 10);
    EXPECT_STREQ(ini.GetSectionName(10), "Sec11");
    // The recreated Sec10 is appended at the end, index 4999, and holds only the new key.
    EXPECT_EQ(ini.SetString("Sec10", "Other", "x", 1, 0, 0), 1);
    EXPECT_EQ(ini.GetKeyCount("Sec10"), 1);
    EXPECT_EQ(ini.GetString("Sec10", "Key", 0, 0), nullptr);
    EXPECT_EQ(ini.FindSection("Sec10"), 4999);

    // Clearing, then setting a longer and a shorter value, checks that stored text is replaced
    // whole; Sec4 reading "v4" shows its neighbour was not overwritten.
    EXPECT_EQ(ini.ClearKey("Sec3", "Key"), 1);
    EXPECT_EQ(ini.SetString("Sec3", "Key", "a longer value than before", 0, 0, 0), 1);
    EXPECT_STREQ(ini.GetString("Sec3", "Key", 0, 0), "a longer value than before");
    EXPECT_EQ(ini.SetString("Sec3", "Key", "ab", 0, 0, 0), 1);
    EXPECT_STREQ(ini.GetString("Sec3", "Key", 0, 0), "ab");
    EXPECT_EQ(ini.ClearKey("Sec3", "Key"), 1);
    EXPECT_EQ(ini.SetString("Sec3", "Key", "abc", 0, 0, 0), 1);
    EXPECT_STREQ(ini.GetString("Sec3", "Key", 0, 0), "abc");
    EXPECT_STREQ(ini.GetString("Sec4", "Key", 0, 0), "v4");
}

// Enciphered settings files read like plain ones, through a private copy that never stays.
class CUIniFileEnciphered : public testing::Test {
protected:
    void SetUp() override {
        // Keys are read from the source tree's common folder.
        SetCipherKeyFolder(SourceDir() + "/common");
        const char* tmp = std::getenv("TMPDIR");
        if (tmp) savedTmp = tmp;
        hadTmp = tmp != nullptr;
        // TMPDIR is redirected so any temporary deciphered copy would land in scratch, where
        // ScratchFiles can find it; the old value is saved first.
        setenv("TMPDIR", scratch.path().c_str(), 1);
    }
    void TearDown() override {
        // TMPDIR is restored, or unset if it was absent, and the key folder cleared, so later
        // tests see the environment unchanged.
        if (hadTmp) setenv("TMPDIR", savedTmp.c_str(), 1);
        else unsetenv("TMPDIR");
        SetCipherKeyFolder("");
    }
    size_t ScratchFiles() const {
        size_t n = 0;
        // Only regular files count; the bool from is_regular_file adds 0 or 1.
        for (auto& e : std::filesystem::directory_iterator(scratch.path())) n += e.is_regular_file();
        return n;
    }
    std::string Encipher(const std::string& plainText, const char* key) {
        WriteFileText(work.file("plain.ini"), plainText);
        C_EncryptNewPC1 cipher;
        // EncryptFile returning 0 is taken as success.
        EXPECT_EQ(cipher.EncryptFile(work.file("plain.ini").c_str(), work.file("set.ini").c_str(), key, nullptr), 0);
        // The plain copy is removed, so only the enciphered file remains to be read.
        std::filesystem::remove(work.file("plain.ini"));
        return work.file("set.ini");
    }

    TempDir scratch;  // the temporary folder while the test runs
    TempDir work;
    std::string savedTmp;
    bool hadTmp = false;
};

TEST_F(CUIniFileEnciphered, ReadsLikeThePlainFile) {
    std::string key;
    ASSERT_TRUE(GetCipherKey(E_CipherKey::Settings, key));
    std::string path = Encipher("[Secret]\r\nName = hidden ; c\r\nCount=3\r\n", key.c_str());
    // rfind with position 0 checks that the file starts with the "WENC" marker.
    ASSERT_EQ(ReadFileText(path).rfind("WENC", 0), 0u);
    C_CUIniFile ini(path.c_str());
    ASSERT_EQ(ini.Open(), 1) << ini.GetErrorText();
    EXPECT_STREQ(ini.GetString("secret", "name", 0, 0), "hidden");
    EXPECT_EQ(ini.GetInt("Secret", "Count", 0), 3);
    // Reading leaves no deciphered copy in the temporary folder.
    EXPECT_EQ(ScratchFiles(), 0u);
}

TEST_F(CUIniFileEnciphered, WrongKeyFailsAndLeavesNothing) {
    // The file is enciphered with a key other than the settings key, so deciphering must fail.
    std::string path = Encipher("[Secret]\nName=hidden\n", "NotOurs1");
    C_CUIniFile ini(path.c_str());
    EXPECT_EQ(ini.Open(), 0);
    EXPECT_STREQ(ini.GetErrorText(), "Unable to decipher ini file!!");
    EXPECT_EQ(ini.GetSectionCount(), 0);
    EXPECT_EQ(ScratchFiles(), 0u);
}

TEST_F(CUIniFileEnciphered, MissingKeyFileIsAClearError) {
    std::string key;
    ASSERT_TRUE(GetCipherKey(E_CipherKey::Settings, key));
    std::string path = Encipher("[S]\nk=v\n", key.c_str());
    TempDir noKeys;
    // The key folder is switched to an empty one after enciphering, so no key file can be found.
    SetCipherKeyFolder(noKeys.path().string());
    C_CUIniFile ini(path.c_str());
    EXPECT_EQ(ini.Open(), 0);
    std::string text = ini.GetErrorText();
    EXPECT_NE(text.find("Cipher.ini"), std::string::npos) << text;
    // The error must name Cipher.ini but must not contain the key text itself.
    EXPECT_EQ(text.find(key), std::string::npos);
    EXPECT_EQ(ScratchFiles(), 0u);
}

}  // namespace
