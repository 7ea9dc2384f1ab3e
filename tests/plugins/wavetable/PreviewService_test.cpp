// Sample previews: names and reuse, links and deciphered copies (through the real `decrypt`),
// the private temporary folder, the play queue, and the sample description.
#include "plugins/wavetable/PreviewService.h"

#include "common/CipherKeys.h"
#include "common/EncryptNewPC1.h"
#include "tests/plugins/wavetable/WaveTableTestDoubles.h"

#include "testkit/WavFileBuilder.h"
#include "ProcessStates.h"
#include "test_support.h"

#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace wavetable;

namespace {

// Played is guarded by the mutex because the play worker may call Play from its own thread.
// StopAll only counts its calls in stops.
class RecordingPlayer : public PreviewPlayer {
public:
    void Play(const QString& path) override {
        std::lock_guard<std::mutex> guard(mutex);
        played << path;
    }
    void StopAll() override { ++stops; }
    QStringList Played() {
        std::lock_guard<std::mutex> guard(mutex);
        return played;
    }
    std::mutex mutex;
    QStringList played;
    int stops = 0;
};

// This builds a 16-bit PCM WAV (format tag 1) holding samples frames of a ramp over all channels.
riff_test::Bytes WavBytes(uint16_t channels, uint32_t rate, size_t samples) {
    return riff_test::RiffBuilder()
        .Chunk("fmt ", wav_test::FmtRecord(1, channels, rate, 16))
        .Chunk("data", wav_test::Pcm16(wav_test::Ramp(samples * channels)))
        .Build();
}

struct PreviewFixture : ::testing::Test {
    // temp is the root under which the service makes its shared previews folder, and samples is
    // the one folder the searches look in.
    testing_support::TempDir temp;  // stands for the system's temporary folder
    testing_support::TempDir samples;
    wavetable_test::RecordingSink sink;
    RecordingPlayer player;
    QStringList dirs{QString::fromStdString(samples.path().string())};

    // The key folder is reset before and after each test because one test points it at a folder
    // without the Settings key.
    void SetUp() override { SetCipherKeyFolder(testing_support::BinDir()); }
    void TearDown() override { SetCipherKeyFolder(testing_support::BinDir()); }

    // The default tool is the built decrypt program; passing another path simulates a missing
    // program.
    PreviewService::Options Options(const std::string& tool = testing_support::BinDir() + "/decrypt") {
        return {QString::fromStdString(temp.path().string()), QString::fromStdString(tool), &sink, &player};
    }
    // Every sample is 400 frames at 8000 Hz, which is the 0.050 s the tooltip test expects.
    std::string Sample(const std::string& name, uint16_t channels = 1) {
        return wav_test::Write(samples, name, WavBytes(channels, 8000, 400));
    }
    // The plain file is enciphered with the Settings key into the samples folder. Both checks fail
    // the test if the key is missing or EncryptFile returns nonzero.
    std::string Enciphered(const std::string& name, const std::string& plain) {
        std::string key;
        EXPECT_TRUE(GetCipherKey(E_CipherKey::Settings, key));
        const std::string target = samples.file(name);
        C_EncryptNewPC1 cipher;
        EXPECT_EQ(cipher.EncryptFile(plain.c_str(), target.c_str(), key.c_str(), nullptr), 0);
        return target;
    }
};

}  // namespace

TEST_F(PreviewFixture, NamesCountFromZeroAndPlaysReuseTheirPreview) {
    const std::string kick = Sample("kick.wav");
    PreviewService previews(Options());
    // A folder of this service's own below the shared one.
    ASSERT_EQ(QFileInfo(previews.TempFolder()).path(), QString::fromStdString(temp.file("MIDI_PlaySound")));
    EXPECT_TRUE(QFileInfo(previews.TempFolder()).fileName().startsWith(QString::number(getpid()) + '.'));
    EXPECT_EQ(previews.PlaySample("kick", dirs), 1);
    EXPECT_EQ(previews.PlaySample("KICK", dirs), 0);  // names match exactly, as the build tool's
    EXPECT_EQ(previews.PlaySample("kick", dirs), 1);
    // Two successful plays of kick made only one preview, so the counter stands at 1.
    EXPECT_EQ(previews.Counter(), 1);
    // Preview names are PlayFile plus a counter padded to three digits, starting at 000.
    const QString preview = previews.TempFolder() + "/PlayFile000.wav";
    // A plain WAV source is linked, not copied, so the link points back at kick.wav.
    EXPECT_TRUE(fs::is_symlink(preview.toStdString()));
    EXPECT_EQ(fs::read_symlink(preview.toStdString()), kick);
    // Each successful PlaySample queued one play, so the first two runs play the same preview and
    // the third finds the queue empty.
    previews.RunPlayQueueOnce();
    previews.RunPlayQueueOnce();
    previews.RunPlayQueueOnce();  // an empty queue plays nothing
    EXPECT_EQ(player.Played(), (QStringList{preview, preview}));
    EXPECT_EQ(previews.PlaySample("missing", dirs), 0);

    // A source that never reads as WAV makes a new preview each time: the thousand-and-first name.
    testing_support::WriteFileText(samples.file("noise.wav"), "not a wave");
    WaveFormat format;
    int32_t size = 0;
    // Each failed preparation still takes a name. Kick took 000 and noise took 001 to 999 and then
    // 1000, so the name grows past three digits. symlink_status is used so the check does not
    // follow the link.
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(previews.PreparePreview(QString::fromStdString(samples.file("noise.wav")), &format, &size), 0);
    EXPECT_TRUE(fs::exists(fs::symlink_status(previews.TempFolder().toStdString() + "/PlayFile1000.wav")));
}

TEST_F(PreviewFixture, ServicesSideBySideKeepTheirPreviewsAndAVanishedOneIsMadeAgain) {
    Sample("kick.wav");
    PreviewService previews(Options());
    // With a project key set, previews go into the project's folder below TempFolder.
    previews.SetProjectKey(PreviewService::ProjectKey("/proj/AudioRes/AudioRes.twp"));
    ASSERT_EQ(previews.PlaySample("kick", dirs), 1);
    const QString first = previews.ProjectFolder() + "/PlayFile000.wav";
    ASSERT_TRUE(QFileInfo::exists(first));
    // Another workbench's page (a second window, `soundbench -build`) comes and goes.
    { PreviewService other(Options()); }
    EXPECT_TRUE(QFileInfo::exists(first));
    // A folder left by a process that is gone is removed by the next service; a live one's stays.
    const std::string parent = temp.file("MIDI_PlaySound");
    // The folder is named after a process id that is not running, so the next service removes it
    // as left over.
    fs::create_directories(parent + "/999999999.abcdef");
    { PreviewService later(Options()); }
    EXPECT_FALSE(fs::exists(parent + "/999999999.abcdef"));
    EXPECT_TRUE(QFileInfo::exists(first));

    // Whatever emptied the folder, the next play makes the preview again, in the project's folder.
    PreviewService::ClearFolder(previews.TempFolder());
    ASSERT_EQ(previews.PlaySample("kick", dirs), 1);
    const QString second = previews.ProjectFolder() + "/PlayFile001.wav";
    EXPECT_TRUE(QFileInfo::exists(second));
    WaveFormat format;
    int32_t size = 0;
    // Preparing a readable WAV answers 1 and fills the format from the file, so the rate reads
    // 8000.
    EXPECT_EQ(previews.PreparePreview(QString::fromStdString(samples.file("kick.wav")), &format, &size), 1);
    EXPECT_EQ(format.sampleRate, 8000u);
    previews.RunPlayQueueOnce();
    previews.RunPlayQueueOnce();
    // Both queued plays come out in the order they were requested, the first preview and then the
    // remade one.
    EXPECT_EQ(player.Played(), (QStringList{first, second}));
    EXPECT_EQ(previews.Prepared().size(), 1u);
}

// When a .wav sits beside the .wax, the preview links to the .wav, so nothing is deciphered.
TEST_F(PreviewFixture, AWavBesideAWaxIsLinkedAndProjectFoldersHoldTheirPreviews) {
    const std::string wav = Sample("bell.wav");
    Enciphered("bell.wax", wav);
    PreviewService previews(Options());
    previews.SetProjectKey(PreviewService::ProjectKey("/proj/AudioRes/AudioRes.twp"));
    EXPECT_EQ(previews.ProjectFolder(),
              previews.TempFolder() + u'/' + PreviewService::ProjectKey("/proj/AudioRes/AudioRes.twp"));
    EXPECT_EQ(previews.PlaySample("bell", dirs), 1);
    const fs::path preview = previews.ProjectFolder().toStdString() + "/PlayFile000.wav";
    ASSERT_TRUE(fs::is_symlink(preview));
    EXPECT_EQ(fs::read_symlink(preview), wav);
}

TEST_F(PreviewFixture, AnEncipheredSampleIsDecipheredByTheInstalledProgram) {
    const std::string plain = Sample("voice.wav", 2);
    const std::string wax = Enciphered("voice.wax", plain);
    // Removing the plain file leaves only the .wax. The preview must then be a real file whose
    // bytes equal the original WAV written through the decrypt program.
    fs::remove(plain);
    PreviewService previews(Options());
    EXPECT_EQ(previews.PlaySample("voice", dirs), 1);
    const QString preview = previews.TempFolder() + "/PlayFile000.wav";
    EXPECT_EQ(testing_support::ReadFileBytes(preview.toStdString()), WavBytes(2, 8000, 400));
    previews.RunPlayQueueOnce();
    EXPECT_EQ(player.Played(), QStringList{preview});
    // No private copy of the source stays behind.
    for (const auto& entry : fs::directory_iterator(previews.TempFolder().toStdString()))
        EXPECT_NE(entry.path().extension(), ".wax") << entry.path();
    EXPECT_TRUE(sink.lines.empty());
}

// A missing program gives no preview and exactly one warning line, at level 48, naming decrypt.
TEST_F(PreviewFixture, NoProgramOrNoKeyGivesNoPreviewAndAWarning) {
    const std::string plain = Sample("voice.wav");
    Enciphered("voice.wax", plain);
    fs::remove(plain);
    {
        PreviewService previews(Options(temp.file("no-decrypt")));
        EXPECT_EQ(previews.PlaySample("voice", dirs), 0);
        previews.RunPlayQueueOnce();
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_EQ(sink.lines[0].level, 48);
        EXPECT_TRUE(sink.lines[0].text.contains("decrypt"));
    }
    sink.lines.clear();
    testing_support::TempDir noKeys;
    // This key file lacks a Settings entry, so the key lookup fails and the warning names Settings
    // instead.
    testing_support::WriteFileText(noKeys.file("Cipher.ini"), "[Keys]\nDefault=x\n");
    SetCipherKeyFolder(noKeys.path().string());
    PreviewService previews(Options());
    EXPECT_EQ(previews.PlaySample("voice", dirs), 0);
    previews.RunPlayQueueOnce();
    EXPECT_TRUE(player.Played().isEmpty());
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_TRUE(sink.lines[0].text.contains("Settings"));
}

// The worker thread drains the queue on its own; the test waits up to 60000 ms for both plays.
TEST_F(PreviewFixture, TheWorkerPlaysInOrder) {
    Sample("a.wav");
    Sample("b.wav");
    PreviewService previews(Options());
    previews.StartPlayWorker();
    previews.PlaySample("a", dirs);
    previews.PlaySample("b", dirs);
    EXPECT_TRUE(testing_support::WaitForState([&] { return player.Played().size() >= 2; }, 60000))
        << "the worker played " << player.Played().size() << " of 2 samples within 60 s";
    EXPECT_EQ(player.Played(),
              (QStringList{previews.TempFolder() + "/PlayFile000.wav", previews.TempFolder() + "/PlayFile001.wav"}));
}

TEST_F(PreviewFixture, PreparationWorkerAndTheEndOfTheService) {
    const std::string plain = Sample("voice.wav");
    Enciphered("voicex.wax", plain);
    Sample("drum.wav");
    QString folder;
    {
        PreviewService previews(Options());
        folder = previews.TempFolder();
        // Preparation runs in the background over the names: voicex needs deciphering, drum is
        // linked and absent has no file.
        previews.StartPreparation({{"voicex", "drum", "absent"}, dirs});
        QThread::msleep(10);
    }  // waits for the current sample, then removes the folder
    EXPECT_FALSE(fs::exists(folder.toStdString()));
    EXPECT_GE(player.stops, 1);
}

TEST_F(PreviewFixture, ClearingNeverFollowsLinksAndAForeignFolderIsNotUsed) {
    testing_support::TempDir outside;
    testing_support::WriteFileText(outside.file("keep.txt"), "mine");
    {
        PreviewService previews(Options());
        // A directory link to a folder outside the service's folder and a nested folder test that
        // clearing removes the link, not its target.
        fs::create_directory_symlink(outside.path(), previews.TempFolder().toStdString() + "/link");
        fs::create_directories(previews.TempFolder().toStdString() + "/sub/deeper");
        PreviewService::ClearFolder(previews.TempFolder());
        EXPECT_TRUE(fs::is_empty(previews.TempFolder().toStdString()));
    }
    EXPECT_TRUE(fs::exists(outside.file("keep.txt")));

    // A fixed folder that others may write is not used.
    testing_support::TempDir root;
    fs::create_directory(root.path() / "MIDI_PlaySound");
    chmod((root.path() / "MIDI_PlaySound").c_str(), 0777);
    PreviewService::Options options = Options();
    options.tempRoot = QString::fromStdString(root.path().string());
    PreviewService previews(options);
    EXPECT_FALSE(previews.TempFolder().startsWith(QString::fromStdString(root.file("MIDI_PlaySound/"))));
    EXPECT_FALSE(previews.TempFolder().isEmpty());
    struct stat info {};
    ASSERT_EQ(stat(previews.TempFolder().toStdString().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The tooltip lines are joined with CR LF. The length is 400 frames / 8000 Hz = 0.050 s for mono
// and stereo alike, because the stereo byte rate and data size both double. A name with no file
// gives an empty string.
TEST_F(PreviewFixture, SampleDescriptionFromTheByteRate) {
    Sample("mono.wav", 1);
    Sample("stereo.wav", 2);
    PreviewService previews(Options());
    const QString mono = previews.BuildSampleTooltip("mono", dirs);
    EXPECT_TRUE(mono.startsWith("File: " + QString::fromStdString(samples.file("mono.wav")) + "\r\nModified:  "));
    EXPECT_TRUE(mono.endsWith("\r\nSampling rate:  8000 Hz\r\nPlay Length:  0.050 sec")) << mono.toStdString();
    EXPECT_TRUE(previews.BuildSampleTooltip("stereo", dirs).endsWith("Play Length:  0.050 sec"));
    EXPECT_EQ(previews.BuildSampleTooltip("absent", dirs), "");
}

// SilentPlayer plays nothing and turns each play into one warning line at level 48 that quotes the
// path in brackets.
TEST(SilentPlayer, EveryPlayIsAWarningLine) {
    wavetable_test::RecordingSink sink;
    SilentPlayer player(&sink);
    player.Play("/tmp/x/PlayFile000.wav");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].text, "[MIDI Wave Table] Cannot play [/tmp/x/PlayFile000.wav]: no sound output is set up.");
    EXPECT_EQ(sink.lines[0].level, 48);
}
