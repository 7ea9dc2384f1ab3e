#include "plugins/wavetable/SearchPath.h"

#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wavetable;
using testing_support::TempDir;

TEST(SearchPath, InsertAndAddKeepOneEntryPerFolder) {
    QStringList dirs{"/snd/samples", "/snd/drums"};
    EXPECT_EQ(AddSearchDir("/snd/samples/", &dirs), 0);
    EXPECT_EQ(InsertSearchDir("/snd/samples/", &dirs, 1), 0);
    EXPECT_EQ(AddSearchDir("\\snd\\samples\\", &dirs), 0) << "Windows separators name the same folder";
    EXPECT_EQ(dirs, (QStringList{"/snd/samples", "/snd/drums"}));

    EXPECT_EQ(AddSearchDir("/snd/Samples", &dirs), 1) << "another letter case is another folder here";
    EXPECT_EQ(InsertSearchDir("/snd/First/", &dirs, 1), 1);
    EXPECT_EQ(dirs, (QStringList{"/snd/First", "/snd/samples", "/snd/drums", "/snd/Samples"}));
}

// Names match exactly, as the build tool matches them: a sample "count" is not COUNT.WAV.
TEST(SearchPath, FindSampleFilePrecedence) {
    TempDir root;
    const std::filesystem::path one = root.path() / "one";
    const std::filesystem::path two = root.path() / "two";
    std::filesystem::create_directories(one);
    std::filesystem::create_directories(two);
    for (const auto& file : {one / "kick.wax", one / "kick.wav", one / "snare.wax", two / "snare.wav", two / "Hat.Wav",
                             two / "COUNT.WAV", two / "tom.txt", one / "ride", two / ".wav"}) {
        testing_support::WriteFileText(file.string(), "x");
    }
    std::filesystem::create_directories(one / "crash.wav");    // a folder is no sample
    ASSERT_EQ(::mkfifo((one / "pipe.wav").c_str(), 0600), 0);  // nor is a FIFO

    const QStringList dirs{QString::fromStdString(one.string()), QString::fromStdString(two.string()) + "/"};
    const struct {
        const char* title;
        std::filesystem::path want;       // empty: not found
        std::filesystem::path otherCase;  // what the save check names instead
    } cases[] = {
        {"kick", one / "kick.wav", {}},    // .wav before .wax in one folder
        {"snare", one / "snare.wax", {}},  // an earlier folder before a later one
        {"KICK", {}, one / "kick.wav"},
        {"count", {}, two / "COUNT.WAV"},
        {"hat", {}, two / "Hat.Wav"},
        {"Hat", {}, two / "Hat.Wav"},  // the extension is matched exactly too
        {"tom", {}, {}},
        {"ride", {}, {}},
        {"crash", {}, {}},
        {"pipe", {}, {}},
        {"", {}, {}},
        {"../one/kick", {}, {}},  // no folder parts
    };
    for (const auto& c : cases) {
        QString path = "stale";
        EXPECT_EQ(FindSampleFile(c.title, dirs, &path), c.want.empty() ? 0 : 1) << c.title;
        EXPECT_EQ(path.toStdString(), c.want.string()) << c.title;
        if (c.want.empty()) {
            EXPECT_EQ(FindSampleFileInOtherCase(c.title, dirs).toStdString(), c.otherCase.string()) << c.title;
        }
    }
    QString path;
    EXPECT_EQ(FindSampleFile("kick", {}, &path), 0);
}
