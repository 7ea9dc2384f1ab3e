#include "plugins/wavetable/SearchPath.h"

#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace wavetable;
using testing_support::TempDir;

TEST(SearchPath, InsertAndAddKeepOneEntryPerFolder) {
    QStringList dirs{"c:/samples", "/snd/drums"};
    EXPECT_EQ(AddSearchDir("C:/Samples/", &dirs), 0);
    EXPECT_EQ(InsertSearchDir("C:/Samples/", &dirs, 1), 0);
    EXPECT_EQ(AddSearchDir("C:\\Samples\\", &dirs), 0) << "a Windows separator trails as well";
    EXPECT_EQ(dirs, (QStringList{"c:/samples", "/snd/drums"}));

    EXPECT_EQ(AddSearchDir("/snd/Piano/", &dirs), 1);
    EXPECT_EQ(InsertSearchDir("/snd/First", &dirs, 1), 1);
    EXPECT_EQ(dirs, (QStringList{"/snd/First", "c:/samples", "/snd/drums", "/snd/Piano"}));
}

TEST(SearchPath, FindSampleFilePrecedence) {
    TempDir root;
    const std::filesystem::path one = root.path() / "one";
    const std::filesystem::path two = root.path() / "two";
    std::filesystem::create_directories(one);
    std::filesystem::create_directories(two);
    for (const auto& file : {one / "Kick.WAX", one / "kick.wav", one / "snare.wax", two / "snare.wav",
                             two / "Hat.Wav", two / "tom.txt", one / "ride"}) {
        testing_support::WriteFileText(file.string(), "x");
    }
    std::filesystem::create_directories(one / "crash.wav");  // a folder is no sample

    const QStringList dirs{QString::fromStdString(one.string()), QString::fromStdString(two.string()) + "/"};
    const struct {
        const char* title;
        std::filesystem::path want;  // empty: not found
    } cases[] = {
        {"kick", one / "kick.wav"},   // .wav before .wax in one folder
        {"KICK", one / "kick.wav"},   // titles in any letter case
        {"snare", one / "snare.wax"},  // an earlier folder before a later one
        {"hat", two / "Hat.Wav"},
        {"tom", {}},
        {"ride", {}},
        {"crash", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        QString path = "stale";
        EXPECT_EQ(FindSampleFile(c.title, dirs, &path), c.want.empty() ? 0 : 1) << c.title;
        EXPECT_EQ(path.toStdString(), c.want.string()) << c.title;
    }
    QString path;
    EXPECT_EQ(FindSampleFile("kick", {}, &path), 0);
}
