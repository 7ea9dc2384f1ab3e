// The previews' sound output without a sound server: which WAVs become playable samples (and how
// 24-bit ones are widened), and that a play which cannot sound says why in the output pane
// without holding up its caller. tests/plugins/wavetable/sound/ hears it play through a server.
#include "plugins/wavetable/AudioPreviewPlayer.h"

#include "testkit/WavFileBuilder.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>

using namespace wavetable;

namespace {

// Collects each line the player sends to the output pane as "level text", the same form the
// expectations below rebuild with arg(). The message id is dropped. Send and Lines lock the same
// mutex, so the test thread can poll Lines while the player reports from elsewhere.
class LockedSink : public HostLogSink {
public:
    void Send(uint32_t, const QString& text, int32_t level) override {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_ << QString::number(level) + u' ' + text;
    }
    QStringList Lines() {
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    QStringList lines_;
};

// Builds a format header as a WAV header would, deriving the two remaining fields: blockAlign is
// the bytes of one frame and byteRate the bytes of one second. For 2 channels of 16 bits at 22050,
// blockAlign is 2*16/8 = 4 and byteRate 88200. For the 4-bit case the integer division gives a
// blockAlign of 0.
WaveFormat Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat format;
    format.audioFormat = tag;
    format.numChannels = channels;
    format.sampleRate = rate;
    format.bitsPerSample = bits;
    format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.byteRate = rate * format.blockAlign;
    return format;
}

}  // namespace

// MakePlayableSound either yields a QAudioFormat with the matching sample type, channel count and
// rate, or returns false with a non-empty reason. playedBytes is what survives: only whole frames
// are kept, and 24-bit samples grow to four bytes. So 10 bytes of 4-byte stereo frames play 8. The
// 7 bytes of 3-byte samples keep 2 samples (6 bytes), which are widened to 8.
TEST(AudioPreviewPlayer, PlayableSoundsKeepTheirSamplesAndRefuseTheRest) {
    struct Case {
        WaveFormat format;
        size_t dataBytes;
        QAudioFormat::SampleFormat expected;  // Unknown: refused
        size_t playedBytes;
    };
    const Case cases[] = {
        {Format(1, 1, 8000, 8), 5, QAudioFormat::UInt8, 5},
        {Format(1, 2, 22050, 16), 10, QAudioFormat::Int16, 8},  // a torn last frame is not played
        {Format(1, 1, 44100, 24), 7, QAudioFormat::Int32, 8},   // two whole samples, widened
        {Format(1, 1, 48000, 32), 8, QAudioFormat::Int32, 8},
        {Format(0xFFFE, 2, 48000, 16), 8, QAudioFormat::Int16, 8},
        {Format(3, 1, 48000, 32), 8, QAudioFormat::Float, 8},
        {Format(3, 1, 48000, 64), 8, QAudioFormat::Unknown, 0},  // double samples
        {Format(2, 1, 8000, 4), 8, QAudioFormat::Unknown, 0},    // MS ADPCM
        {Format(1, 1, 8000, 12), 8, QAudioFormat::Unknown, 0},
        {Format(1, 0, 8000, 16), 8, QAudioFormat::Unknown, 0},  // no channels
        {Format(1, 1, 0, 16), 8, QAudioFormat::Unknown, 0},     // no rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.format.audioFormat << ", " << c.format.bitsPerSample << " bits");
        std::vector<uint8_t> data(c.dataBytes, 0x11);
        PlayableSound sound;
        QString reason;
        const bool ok = MakePlayableSound(c.format, data, &sound, &reason);
        // An expected type of Unknown in the table stands for refusal, so it also decides whether
        // the call must succeed.
        EXPECT_EQ(ok, c.expected != QAudioFormat::Unknown);
        if (!ok) {
            EXPECT_FALSE(reason.isEmpty());
            continue;
        }
        EXPECT_EQ(sound.format.sampleFormat(), c.expected);
        EXPECT_EQ(sound.format.channelCount(), c.format.numChannels);
        EXPECT_EQ(sound.format.sampleRate(), static_cast<int>(c.format.sampleRate));
        EXPECT_EQ(static_cast<size_t>(sound.samples.size()), c.playedBytes);
    }
    // 24-bit samples become the top three bytes of 32-bit ones: -2 and 0x123456.
    PlayableSound sound;
    QString reason;
    ASSERT_TRUE(MakePlayableSound(Format(1, 1, 8000, 24), {0xFE, 0xFF, 0xFF, 0x56, 0x34, 0x12}, &sound, &reason));
    // Each 3-byte little-endian sample gets a zero byte below it. FE FF FF becomes 00 FE FF FF,
    // which is -2 times 256, and 56 34 12 becomes 00 56 34 12. The sign is kept and every value is
    // scaled by 256.
    const QByteArray expected("\x00\xFE\xFF\xFF\x00\x56\x34\x12", 8);
    EXPECT_EQ(sound.samples, expected);
}

// An extensible record (what editors write for samples over 16 bits) plays as the coding of
// its sub-format: a 32-bit float file is no 32-bit integer one, which would sound as noise.
TEST(AudioPreviewPlayer, ExtensibleRecordsPlayAsTheCodingOfTheirSubFormat) {
    struct Case {
        const char* name;
        uint16_t bits;
        int subFormat;  // -1: a record of 16 bytes that names none
        QAudioFormat::SampleFormat expected;
    };
    const Case cases[] = {
        {"float", 32, 3, QAudioFormat::Float},   {"integer", 32, 1, QAudioFormat::Int32},
        {"integer", 24, 1, QAudioFormat::Int32}, {"integer", 16, 1, QAudioFormat::Int16},
        {"A-law", 8, 6, QAudioFormat::Unknown},  {"no sub-format", 16, -1, QAudioFormat::Int16},
    };
    // One temp folder serves all cases; each case overwrites the same file before parsing it.
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.bits << " bits");
        // The basic record has tag 0xFFFE. When a sub-format is given, the extension is appended:
        // its size of 22 counts the 2 valid-bit bytes, the 4 mask bytes and the 16 sub-format
        // bytes. With -1 only the basic record is written, and the parser then reports sub-format
        // 0.
        riff_test::Bytes fmt = wav_test::FmtRecord(0xFFFE, 1, 48000, c.bits);
        if (c.subFormat >= 0) {
            // The two sub-format bytes appended below plus these fourteen fill the sixteen-byte
            // field that follows the mask.
            const uint8_t tail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            fmt.insert(fmt.end(), {22, 0, static_cast<uint8_t>(c.bits), 0, 4, 0, 0, 0});  // size, valid bits, mask
            fmt.insert(fmt.end(), {static_cast<uint8_t>(c.subFormat), 0});
            fmt.insert(fmt.end(), std::begin(tail), std::end(tail));
        }
        const std::string path = dir.file("extensible.wav");
        testing_support::WriteFileBytes(
            path, riff_test::RiffBuilder().Chunk("fmt ", fmt).Chunk("data", riff_test::Bytes(c.bits, 0)).Build());
        WaveParser parser;
        int error = -1;
        ASSERT_TRUE(parser.ReadWaveInfo(path, &error));
        EXPECT_EQ(parser.SubFormat(), c.subFormat < 0 ? 0 : c.subFormat);
        PlayableSound sound;
        QString reason;
        // The sub-format is passed alongside the format, so tag 0xFFFE with sub-format 3 becomes
        // Float and with 1 becomes an integer type. Sub-format 6 is refused with a reason that
        // names it.
        const bool ok = MakePlayableSound(parser.GetFormat(), parser.Data(), &sound, &reason, parser.SubFormat());
        EXPECT_EQ(ok, c.expected != QAudioFormat::Unknown) << reason.toStdString();
        if (ok) EXPECT_EQ(sound.format.sampleFormat(), c.expected);
        else EXPECT_TRUE(reason.contains(QStringLiteral("sub-format 6"))) << reason.toStdString();
    }
}

// Play must return without waiting for the result. The two reasons arrive later in the sink, one
// warning per file, in the order the files were played.
TEST(AudioPreviewPlayer, APlayThatCannotSoundSaysWhyWithoutHoldingTheCaller) {
    testing_support::TempDir dir;
    // A server that does not exist: the audio system finds no output.
    const std::string server = "unix:" + dir.file("no-server.sock");
    // Points the sound server at a socket path in the temp folder that nothing listens on, so the
    // audio system finds no device whatever the machine has.
    setenv("PULSE_SERVER", server.c_str(), 1);
    static int argc = 1;
    static char name[] = "audio_test";
    static char* argv[] = {name, nullptr};
    // The statics create one QCoreApplication per process, and only when none exists yet. argc and
    // argv are static because Qt needs them to stay valid for the application's lifetime.
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;

    const std::string wav = wav_test::Write(dir, "tone.wav",
                                            riff_test::RiffBuilder()
                                                .Chunk("fmt ", wav_test::FmtRecord(1, 1, 8000, 16))
                                                .Chunk("data", wav_test::Pcm16(wav_test::Ramp(800)))
                                                .Build());
    // A text file with a .wav name, which the reader rejects with kWaveNoRiff.
    const std::string notWav = dir.file("notes.wav");
    testing_support::WriteFileText(notWav, "these are notes, not a sound");

    LockedSink sink;
    {
        AudioPreviewPlayer player(&sink);
        player.Play(QString::fromStdString(notWav));
        player.Play(QString::fromStdString(wav));
        QElapsedTimer waited;
        waited.start();
        // Polls for both reports but gives up after 20 seconds, so a missing report fails the size
        // check below instead of hanging the test.
        while (sink.Lines().size() < 2 && waited.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Stops playback while the player is still in scope, before its destructor runs.
        player.StopAll();
    }
    const QStringList lines = sink.Lines();
    // Exactly two lines: each Play reports once and nothing else is logged.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0],
              QStringLiteral("%1 [MIDI Wave Table] Cannot play [%2]: it is not a readable WAV file (reader error %3).")
                  .arg(PLUGIN_LEVEL_WARNING)
                  .arg(QString::fromStdString(notWav))
                  .arg(kWaveNoRiff));
    EXPECT_EQ(lines[1],
              QStringLiteral("%1 [MIDI Wave Table] Cannot play [%2]: the audio system has no output device (no "
                             "sound server is reachable).")
                  .arg(PLUGIN_LEVEL_WARNING)
                  .arg(QString::fromStdString(wav)));
    // Clears the variable so later tests in the same process reach the default server.
    unsetenv("PULSE_SERVER");
}
