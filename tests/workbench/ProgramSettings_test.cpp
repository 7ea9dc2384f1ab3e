/*
 * Checks how the program's settings file is named and read. The INI path is the program path with
 * ".ini" appended. Loading a missing file returns false and leaves every default, while a present
 * file overrides only the keys it holds. The version text gains a leading "V", a Beta of "0" reads
 * as empty, and the installed file beside the test binary is expected to carry a V1 version and
 * the default switches.
 */
#include "workbench/ProgramSettings.h"

#include "test_support.h"

#include <gtest/gtest.h>

TEST(ProgramSettings, TheFileBesideTheProgramKeepsItsNameAndAddsIni) {
    EXPECT_EQ(ProgramSettingsPath("/opt/sb/bin/soundbench"), "/opt/sb/bin/soundbench.ini");
}

TEST(ProgramSettings, ReadsValuesAndKeepsDefaultsForMissingOnes) {
    testing_support::TempDir dir;
    const QString path = QString::fromStdString(dir.file("soundbench.ini"));

    S_ProgramSettings settings;
    EXPECT_FALSE(LoadProgramSettings(path, &settings));  // no file: every default stays
    EXPECT_TRUE(settings.versionText.isEmpty());
    EXPECT_EQ(settings.autoCleanVLinkData, 1);
    EXPECT_EQ(settings.showAppLookMenuItem, 1);

    testing_support::WriteFileText(path.toStdString(),
                                   "[Main]\nVersion=2.3.1\nBeta=rc2\n"
                                   "[Setting]\nCopyToolVerToTWP=1\nShowAppLookMenuItem=0\n");
    ASSERT_TRUE(LoadProgramSettings(path, &settings));
    // Version 2.3.1 in the file becomes "V2.3.1" because the loader adds the prefix.
    EXPECT_EQ(settings.versionText, "V2.3.1");
    EXPECT_EQ(settings.betaText, "rc2");
    // CopyBodyNameToTWP is absent from the file, so it keeps its default of 0; keys present
    // override, and keys absent are left untouched.
    EXPECT_EQ(settings.copyBodyNameToTwp, 0);
    EXPECT_EQ(settings.copyToolVerToTwp, 1);
    EXPECT_EQ(settings.autoCleanVLinkData, 1);
    EXPECT_EQ(settings.showAppLookMenuItem, 0);

    testing_support::WriteFileText(path.toStdString(), "[Main]\nBeta=0\n");
    // A fresh object shows that a file without Version leaves the text empty, and that Beta=0
    // reads the same as no beta at all.
    S_ProgramSettings fresh;
    ASSERT_TRUE(LoadProgramSettings(path, &fresh));
    EXPECT_TRUE(fresh.versionText.isEmpty());
    EXPECT_TRUE(fresh.betaText.isEmpty());
}

TEST(ProgramSettings, TheInstalledFileCarriesTheVersionAndTheDefaults) {
    S_ProgramSettings settings;
    // Both switches start at 0, so reading 1 afterwards proves the installed file sets them rather
    // than the defaults.
    settings.autoCleanVLinkData = 0;
    settings.showAppLookMenuItem = 0;
    ASSERT_TRUE(LoadProgramSettings(QString::fromStdString(testing_support::BinDir() + "/soundbench.ini"), &settings));
    EXPECT_TRUE(settings.versionText.startsWith("V1."));
    EXPECT_TRUE(settings.betaText.isEmpty());
    EXPECT_EQ(settings.copyBodyNameToTwp, 0);
    EXPECT_EQ(settings.copyToolVerToTwp, 0);
    EXPECT_EQ(settings.autoCleanVLinkData, 1);
    EXPECT_EQ(settings.showAppLookMenuItem, 1);
}
