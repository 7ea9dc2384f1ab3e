// The chip catalogue of the chip dialogs and the path rules of the project dialogs.
#include "workbench/ChipCatalogue.h"
#include "workbench/Preferences.h"
#include "workbench/ProjectPaths.h"

#include "QStringPrinter.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using testing_support::WriteFileText;

namespace {

// Writes ChipProperty.cfg into the folder and loads the catalogue from it; each call overwrites
// the same file, so one TempDir can serve several catalogues in turn.
ChipCatalogue Catalogue(const testing_support::TempDir& dir, const std::string& text) {
    WriteFileText(dir.file("ChipProperty.cfg"), text);
    ChipCatalogue catalogue;
    catalogue.Load(QString::fromStdString(dir.path().string()));
    return catalogue;
}

}  // namespace

TEST(ChipCatalogue, SeriesAndTheirChips) {
    testing_support::TempDir dir;
    // SupportChipSeries lists the series (B before A), each series needs its own section with
    // SeriesName, and each chip section joins a series through its ISA key; W names C, which has
    // no section.
    const ChipCatalogue cat = Catalogue(dir,
                                        "[SupportChipSeries]\nSoundbench=B, A\n"
                                        "[A]\nSeriesName=A\n[B]\nSeriesName=B\n"
                                        "[X]\nISA=A\n[Y]\nISA=B\n[Z]\nISA=[B] [A]\n[W]\nISA=C\n");
    // Series keeps the listed order while SortedSeries sorts it alphabetically.
    EXPECT_EQ(cat.Series(), (QStringList{"B", "A"}));
    EXPECT_EQ(cat.SortedSeries(), (QStringList{"A", "B"}));
    // Z names both series: the first series section in file order (A) takes it.
    EXPECT_EQ(cat.ChipsOf("A"), (QStringList{"X", "Z"}));
    EXPECT_EQ(cat.ChipsOf("B"), (QStringList{"Y"}));
    // A series without a section of its own gets no chips, so W is dropped.
    EXPECT_TRUE(cat.ChipsOf("C").isEmpty());

    const QStringList shown = cat.SortedSeries();
    // InitialSeries gives the index, in the shown list, of the series holding the remembered chip:
    // Y belongs to B, which sits at index 1 of {A, B}.
    EXPECT_EQ(ChipCatalogue::InitialSeries(shown, cat, "Y"), 1);
    EXPECT_EQ(ChipCatalogue::InitialChip(cat.ChipsOf("B"), "Y"), 0);
    // A remembered chip that is gone: the first series and its first chip.
    EXPECT_EQ(ChipCatalogue::InitialSeries(shown, cat, "Gone"), 0);
    EXPECT_EQ(ChipCatalogue::InitialChip(cat.ChipsOf("A"), "Gone"), 0);
    // Prefix search without regard to case.
    EXPECT_EQ(ChipCatalogue::InitialChip(cat.ChipsOf("A"), "z"), 1);
    // An empty chip list has no index to offer, so -1 comes back.
    EXPECT_EQ(ChipCatalogue::InitialChip({}, "z"), -1);
}

TEST(ChipCatalogue, MissingPiecesLeaveItEmpty) {
    testing_support::TempDir dir;
    ChipCatalogue none;
    // A folder with no ChipProperty.cfg loads nothing.
    none.Load(QString::fromStdString(dir.path().string()));
    EXPECT_TRUE(none.Series().isEmpty());
    // The catalogue needs both the SupportChipSeries list and the series sections; with either one
    // absent it has no entries.
    EXPECT_TRUE(Catalogue(dir, "[A]\nSeriesName=A\n[X]\nISA=A\n").Entries().empty());
    EXPECT_TRUE(Catalogue(dir, "[SupportChipSeries]\nSoundbench=A\n[X]\nISA=A\n").Entries().empty());
}

TEST(ChipCatalogue, TheInstalledListOffersEveryChipOfChipdex) {
    ChipCatalogue cat;
    // BinDir holds the installed configuration, so this test pins the contents of the shipped
    // file.
    cat.Load(QString::fromStdString(testing_support::BinDir()));
    EXPECT_EQ(cat.SortedSeries(), (QStringList{"KV33", "KX23"}));
    EXPECT_EQ(cat.ChipsOf("KV33"), (QStringList{"KV3310", "KV3320"}));
    EXPECT_EQ(cat.ChipsOf("KX23"), (QStringList{"KX2300"}));
}

TEST(ProjectPaths, NewProjectFullPath) {
    EXPECT_EQ(NewProjectFullPath("/data/Work", "Demo"), "/data/Work/Demo/Demo.sbp");
    // A name that already carries an extension gets no ".sbp", and a trailing slash on the folder
    // is not doubled.
    EXPECT_EQ(NewProjectFullPath("/data/Work/", "Demo.old"), "/data/Work/Demo.old/Demo.old");
    // Only a dot in the project name counts; one in the folder leaves ".sbp" in place.
    EXPECT_EQ(NewProjectFullPath("/data/W.x", "Demo"), "/data/W.x/Demo/Demo.sbp");
}

TEST(ProjectPaths, DuplicateOutputPath) {
    const QDate date(2024, 1, 31);
    // With both flags set, the date is appended after an underscore in year, month, day digit
    // order and the project gets a folder of its own; folder always ends with a slash.
    const S_DuplicateOutput both = DuplicateOutputPath("/t", "P", true, true, date);
    EXPECT_EQ(both.projectFile, "/t/P_20240131/P_20240131.sbp");
    EXPECT_EQ(both.folder, "/t/P_20240131/");
    const S_DuplicateOutput plain = DuplicateOutputPath("/t/", "P", false, false, date);
    EXPECT_EQ(plain.projectFile, "/t/P.sbp");
    EXPECT_EQ(plain.folder, "/t/");
}

TEST(ProjectPaths, ProjectNames) {
    // Empty names, "." and "..", and names holding either kind of slash are refused, while dots
    // elsewhere and spaces are allowed.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b"}) EXPECT_FALSE(IsValidProjectName(bad)) << bad;
    for (const char* good : {"Demo", "Demo.old", "..x", "My Project"}) EXPECT_TRUE(IsValidProjectName(good)) << good;
}

TEST(ProjectPaths, FindProjectFilesListsFilesOnly) {
    testing_support::TempDir dir;
    WriteFileText(dir.file("b.sbp"), "");
    WriteFileText(dir.file("a.SBP"), "");
    WriteFileText(dir.file("c.twp"), "");
    std::filesystem::create_directories(dir.path() / "d.sbp");
    QStringList names{"stale"};
    // The match ignores case, skips the directory d.sbp, replaces what names held before, and
    // returns the count; a.SBP comes first although b.sbp was written first.
    EXPECT_EQ(FindProjectFiles("*.sbp", &names, QString::fromStdString(dir.path().string())), 2);
    EXPECT_EQ(names, (QStringList{"a.SBP", "b.sbp"}));
}

TEST(ProjectPaths, DialogChoicesAreRemembered) {
    // Sends the settings file into the temporary folder so the real user settings stay untouched;
    // the variable is cleared again at the end.
    testing_support::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    {
        // The inner scope ends this Preferences before the file is read and a second one is
        // opened.
        Preferences prefs;
        // A fresh config folder holds no stored directory, so the default comes back empty.
        EXPECT_EQ(LoadNewProjectDefaults(prefs).directory, "");
        SaveNewProjectDefaults(prefs, {"/home/me/Work", "KV3320"});
        // Before anything is stored a duplicate goes into a sub-folder of its own.
        EXPECT_TRUE(LoadDuplicateOptions(prefs).createSubFolder);
        S_DuplicateOptions options;
        options.appendDate = true;
        options.createSubFolder = false;
        options.locateOutputProject = true;
        SaveDuplicateOptions(prefs, options);
        // Sync must succeed, or the file read below may not yet hold the saved values.
        ASSERT_TRUE(prefs.Sync());
    }
    // duplicateResource was never set, so it is written with its default of 0.
    const std::string text = testing_support::ReadFileText(config.file("Korvane/Soundbench.ini"));
    for (const char* line :
         {"AppendDateString=1", "DuplicateResource=0", "CreateSubFolder=0", "LocateOutputProject=1", "ChipName=KV3320"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // A new Preferences must read back what the first one stored.
    Preferences again;
    EXPECT_EQ(LoadNewProjectDefaults(again).directory, "/home/me/Work");
    const S_DuplicateOptions read = LoadDuplicateOptions(again);
    EXPECT_TRUE(read.appendDate && read.locateOutputProject && !read.duplicateResource && !read.createSubFolder);
    ::unsetenv("XDG_CONFIG_HOME");
}
