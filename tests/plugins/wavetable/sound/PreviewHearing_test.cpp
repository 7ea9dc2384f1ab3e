// "Play wave file" heard: the test starts a sound server of its own with a null sink, records the
// sink's monitor while the page plays samples through the tree's menu, and looks for the samples
// in the recording: the sample's waveform at its length, a second play cutting the first off,
// closing the page or the project silencing what still plays, and a sample heard again after
// projects were switched while another workbench came and went. It prints the correlation and the
// delay from the click to the first sample heard.
#include "tests/plugins/wavetable/gui/PageFixture.h"

#include "plugins/wavetable/PageDispatch.h"
#include "plugins/wavetable/TreeCommands.h"
#include "platform/PipedProcess.h"

#include "testkit/WavFileBuilder.h"
#include "SocketFolder.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

#include "OffscreenApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace wavetable;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 16000;
constexpr double kPi = 3.14159265358979323846;
using Clock = std::chrono::steady_clock;

// One server for the whole program: the audio system of a process connects once.
struct SoundServer : testing::Environment {
    testing_support::TempDir dir;
    testing_support::SocketFolder runtime;  // the server's runtime folder and its socket
    platform::PipedProcess server;
    // Silence, so the sink renders (and the monitor records) in real time; asked at a low latency,
    // for the null sink renders in blocks of the lowest latency a stream asks (two seconds when
    // none asks), and a recording's first bytes would wait for the block under way.
    platform::PipedProcess keepAlive;
    std::string socket;

    void SetUp() override {
        socket = runtime.file("native");
        // No session bus: a sound server the user already runs holds the server's names there, and
        // a second server that cannot take them gives up.
        const std::vector<std::string> env = {
            "HOME=" + dir.path().string(), "XDG_RUNTIME_DIR=" + runtime.path().string(),
            "XDG_CONFIG_HOME=" + dir.file("config"), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir.file("no-bus")};
        std::string error;
        ASSERT_TRUE(server.Start("pulseaudio",
                                 {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disallow-exit",
                                  "-L", "module-null-sink sink_name=hear rate=16000 channels=1", "-L",
                                  "module-native-protocol-unix auth-anonymous=1 socket=\"" + socket + "\""},
                                 {{}, env, true}, &error))
            << error;
        // A server that gave up is stopped before its lines are read: a live one never ends them.
        platform::ProcessExit exit;
        bool ended = false;
        for (int i = 0; i < 500 && !fs::exists(socket) && !(ended = server.WaitFor(0, &exit)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::exists(socket)) {
            if (!ended) server.Terminate(SIGKILL);
            FAIL() << "the sound server did not start:\n" << server.ReadAll();
        }
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        ASSERT_TRUE(keepAlive.Start(
            "pacat",
            {"--playback", "--raw", "--rate=16000", "--channels=1", "--format=s16le", "--latency-msec=20", "/dev/zero"},
            {}, &error))
            << error;
    }
    void TearDown() override {
        keepAlive.Terminate(SIGTERM);
        keepAlive.Wait();
        server.Terminate(SIGTERM);
        server.Wait();
        unsetenv("PULSE_SERVER");
    }
};

SoundServer* const kServer = static_cast<SoundServer*>(testing::AddGlobalTestEnvironment(new SoundServer));

std::vector<int16_t> Chirp(double seconds, double from, double to) {
    const size_t n = static_cast<size_t>(seconds * kRate);
    std::vector<int16_t> out(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double f = from + (to - from) * static_cast<double>(i) / static_cast<double>(n);
        phase += 2 * kPi * f / kRate;
        const double fade = std::min({1.0, i / 80.0, (n - i) / 80.0});
        out[i] = static_cast<int16_t>(12000 * fade * std::sin(phase));
    }
    return out;
}

std::vector<int16_t> Tone(double seconds, double frequency) { return Chirp(seconds, frequency, frequency); }

void WriteSample(const testing_support::TempDir& dir, const std::string& name, const std::vector<int16_t>& samples) {
    wav_test::Write(dir, name,
                    riff_test::RiffBuilder()
                        .Chunk("fmt ", wav_test::FmtRecord(1, 1, kRate, 16))
                        .Chunk("data", wav_test::Pcm16(samples))
                        .Build());
}

// The null sink's monitor, recorded into a raw file while the object lives; `ToWall` maps a
// sample of the recording to the wall clock.
struct Recording {
    std::string file;
    platform::PipedProcess recorder;
    Clock::time_point start;  // the wall time of sample 0 (an upper bound, within a few ms)

    explicit Recording(const testing_support::TempDir& dir) : file(dir.file("heard.raw")) {
        std::string error;
        EXPECT_TRUE(recorder.Start("parecord",
                                   {"--device=hear.monitor", "--raw", "--rate=16000", "--channels=1", "--format=s16le",
                                    "--latency-msec=10", file},
                                   {}, &error))
            << error;
        // Wait until it streams, then take the tightest bound on when its first sample was made.
        for (int i = 0; i < 500 && Bytes() < 8000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        start = Clock::now();
        for (int i = 0; i < 40; ++i) {
            const auto now = Clock::now();
            const auto made = std::chrono::microseconds(static_cast<int64_t>(Bytes() / 2 * 1e6 / kRate));
            start = std::min(start, now - made);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    uintmax_t Bytes() const {
        std::error_code ec;
        const uintmax_t size = fs::file_size(file, ec);
        return ec ? 0 : size;
    }
    std::vector<int16_t> Stop() {
        recorder.Terminate(SIGINT);
        recorder.Wait();
        const std::vector<unsigned char> bytes = testing_support::ReadFileBytes(file);
        std::vector<int16_t> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return samples;
    }
    size_t SampleAt(Clock::time_point when) const {
        const double seconds = std::chrono::duration<double>(when - start).count();
        return seconds <= 0 ? 0 : static_cast<size_t>(seconds * kRate);
    }
};

// Where the sound is: the first and one past the last sample of 5 ms windows above the noise.
struct Span {
    size_t begin = 0, end = 0;
    double Seconds() const { return static_cast<double>(end - begin) / kRate; }
};
Span Audible(const std::vector<int16_t>& x, size_t from = 0) {
    constexpr size_t kWindow = kRate / 200;
    Span span{x.size(), x.size()};
    for (size_t w = from; w + kWindow <= x.size(); w += kWindow) {
        double energy = 0;
        for (size_t i = w; i < w + kWindow; ++i) energy += static_cast<double>(x[i]) * x[i];
        if (std::sqrt(energy / kWindow) < 300) continue;
        if (span.begin == x.size()) {
            span.begin = w;
            while (span.begin > from && std::abs(x[span.begin - 1]) > 50) --span.begin;
        }
        span.end = w + kWindow;
    }
    if (span.begin == x.size()) span.end = x.size();
    return span;
}

// The best normalised cross-correlation of `sample` against the recording near `around`. The
// sample's energy is taken once and the recording's window energy slides with the lag (both exact
// in 64-bit integers), so each lag costs one pass of products: the test program is compiled
// without optimisation, and a fifth of a second each way is thousands of lags.
double Correlation(const std::vector<int16_t>& sample, const std::vector<int16_t>& heard, size_t around, size_t count) {
    constexpr size_t kReach = kRate / 5;  // where the sound lies is known to a fifth of a second
    const size_t lo = around > kReach ? around - kReach : 0;
    if (count == 0 || count > sample.size() || lo + count > heard.size()) return 0;
    const int16_t* const x = sample.data();
    const int16_t* const y = heard.data();
    int64_t xx = 0;
    for (size_t i = 0; i < count; ++i) xx += int64_t{x[i]} * x[i];
    int64_t yy = 0;
    for (size_t i = 0; i < count; ++i) yy += int64_t{y[lo + i]} * y[lo + i];
    double best = 0;
    for (size_t lag = lo; lag <= around + kReach && lag + count <= heard.size(); ++lag) {
        if (lag > lo) yy += int64_t{y[lag + count - 1]} * y[lag + count - 1] - int64_t{y[lag - 1]} * y[lag - 1];
        const int16_t* const window = y + lag;
        int64_t xy = 0;
        for (size_t i = 0; i < count; ++i) xy += int32_t{x[i]} * window[i];
        if (xx > 0 && yy > 0) best = std::max(best, static_cast<double>(xy) / std::sqrt(double(xx) * double(yy)));
    }
    return best;
}

struct HearingFixture : testing::Test {
    testing_support::TempDir samples;
    std::vector<int16_t> chirp = Chirp(0.8, 400, 2400);  // "low"
    std::vector<int16_t> tone = Tone(2.0, 660);          // "high"
    std::unique_ptr<wavetable_test::PageFixture> page = std::make_unique<wavetable_test::PageFixture>();

    void SetUp() override {
        WriteSample(samples, "low.wav", chirp);
        WriteSample(samples, "high.wav", tone);
        page->LoadSmallTable();
        page->page->Database().searchDirs = {QString::fromStdString(samples.path().string())};
        page->page->TreeEdits()->execMenu = [](QMenu* menu, const QPoint&) -> QAction* {
            for (QAction* action : menu->actions())
                if (action->data().toUInt() == kCmdPlaySample) return action;
            return nullptr;
        };
    }
    // Right-click on the sample and "Play wave file"; the time of the click.
    Clock::time_point Play(const char* title) {
        CTreeIDT* tree = page->page->Tree();
        const auto items = tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_FALSE(items.isEmpty()) << title;
        const Clock::time_point clicked = Clock::now();
        QTest::mousePress(tree->viewport(), Qt::RightButton, Qt::NoModifier, tree->LabelRect(items.front()).center());
        return clicked;
    }
    static void Wait(int ms) { QTest::qWait(ms); }
    QStringList OutputLines() const { return page ? page->frame.received : QStringList(); }
};

}  // namespace

TEST_F(HearingFixture, ThePlayedSampleIsHeardWholeAtItsLength) {
    Recording recording(samples);
    const Clock::time_point clicked = Play("low");
    Wait(1400);
    const std::vector<int16_t> heard = recording.Stop();
    const Span span = Audible(heard);
    ASSERT_LT(span.begin, heard.size()) << "nothing was heard; pane lines:\n" << OutputLines().join('\n').toStdString();
    const double correlation = Correlation(chirp, heard, span.begin, chirp.size());
    const double delayMs =
        (static_cast<double>(span.begin) - static_cast<double>(recording.SampleAt(clicked))) * 1000 / kRate;
    std::printf("heard: correlation %.4f, length %.3f s (sample %.3f s), click to first sample %.1f ms\n", correlation,
                span.Seconds(), static_cast<double>(chirp.size()) / kRate, delayMs);
    EXPECT_GT(correlation, 0.9);
    EXPECT_NEAR(span.Seconds(), static_cast<double>(chirp.size()) / kRate, 0.05);
}

TEST_F(HearingFixture, ASecondPlayCutsTheFirstOff) {
    Recording recording(samples);
    Play("high");  // two seconds
    Wait(500);
    Play("low");
    Wait(2200);
    const std::vector<int16_t> heard = recording.Stop();
    const Span span = Audible(heard);
    ASSERT_LT(span.begin, heard.size()) << OutputLines().join('\n').toStdString();
    // The tone sounds until the chirp starts, the chirp plays whole, and the tone does not come back.
    EXPECT_LT(span.Seconds(), 1.6) << "heard for " << span.Seconds() << " s";
    EXPECT_GT(span.Seconds(), 1.0);
    const size_t chirpStart = span.end - chirp.size();
    const double correlation = Correlation(chirp, heard, chirpStart, chirp.size());
    std::printf("cut: heard %.3f s, chirp correlation %.4f\n", span.Seconds(), correlation);
    EXPECT_GT(correlation, 0.9);
    EXPECT_GT(Correlation(tone, heard, span.begin, kRate / 4), 0.9);  // the tone's first quarter second
}

TEST_F(HearingFixture, ClosingThePageSilencesIt) {
    Recording recording(samples);
    Play("high");
    Wait(500);
    page.reset();
    Wait(2000);
    const std::vector<int16_t> heard = recording.Stop();
    const Span span = Audible(heard);
    ASSERT_LT(span.begin, heard.size());
    std::printf("closed: heard %.3f s of a 2 s sample\n", span.Seconds());
    EXPECT_LT(span.Seconds(), 1.0);
}

TEST_F(HearingFixture, ClosingTheProjectSilencesIt) {
    Recording recording(samples);
    Play("high");
    Wait(500);
    // What Close Project sends the page.
    DispatchAction(page->page.get(), PLUGIN_ACTION_CLOSE_PROJECT, 0, nullptr);
    Wait(2000);
    const std::vector<int16_t> heard = recording.Stop();
    const Span span = Audible(heard);
    ASSERT_LT(span.begin, heard.size());
    std::printf("project closed: heard %.3f s of a 2 s sample\n", span.Seconds());
    EXPECT_LT(span.Seconds(), 1.0);
}

namespace {

// <root>/<name>/<name>.sbp with its tool project and a table whose instrument plays "low" from `sounds`.
std::string HearingProject(const testing_support::TempDir& root, const std::string& name, const std::string& sounds) {
    const fs::path folder = root.path() / name;
    fs::create_directories(folder / "AudioRes");
    testing_support::WriteFileText((folder / "AudioRes/AudioRes.twp").string(),
                                   "[Project]\nBodyName=KV3310\n[Resources]\n");
    testing_support::WriteFileText(
        (folder / "QxTemplateIDT.json").string(),
        R"({ "IDT_Instruments" : [ { "Instrument_Index" : 2, "WaveInfo" : [ { "Wave_FileName" : "low", "Wave_ExtName" : ".wav", "Wave_Key" : 60, "Wave_LPitch" : 0, "Wave_HPitch" : 127 } ] } ], "IDT_SearchPath" : [ ")" +
            sounds + R"(" ] })");
    const std::string sbp = (folder / (name + ".sbp")).string();
    testing_support::WriteFileText(
        sbp,
        "[Project_Info]\nDevice=KV3310\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp\n"
        "[Audio - Internal Instrument Definition Table File]\nExtFile1=QxTemplateIDT.json\n");
    return sbp;
}

}  // namespace

TEST_F(HearingFixture, ASampleIsHeardAfterProjectsWereSwitchedAndAnotherWorkbenchCameAndWent) {
    testing_support::TempDir projects;
    const std::string sounds = samples.path().string();
    const QString d1 = QString::fromStdString(HearingProject(projects, "d1", sounds));
    const QString d2 = QString::fromStdString(HearingProject(projects, "d2", sounds));
    ASSERT_EQ(page->page->OpenProject(d1), 1);
    Wait(300);  // the preparation worker makes the previews
    {
        Recording recording(samples);
        Play("low");
        Wait(1400);
        const std::vector<int16_t> heard = recording.Stop();
        ASSERT_LT(Audible(heard).begin, heard.size()) << OutputLines().join('\n').toStdString();
    }
    // Another workbench (a second window, or `soundbench -build` in a terminal) has a page of its
    // own for a while: its previews come and go without touching this page's.
    { PreviewService other(PreviewService::Options{}); }
    ASSERT_EQ(page->page->OpenProject(d2), 1);
    ASSERT_EQ(page->page->OpenProject(d1), 1);
    Wait(300);
    const testing_support::TempDir again;  // a recording file of its own
    Recording recording(again);
    Play("low");
    Wait(1400);
    const std::vector<int16_t> heard = recording.Stop();
    const Span span = Audible(heard);
    ASSERT_LT(span.begin, heard.size()) << "nothing was heard; pane lines:\n" << OutputLines().join('\n').toStdString();
    const double correlation = Correlation(chirp, heard, span.begin, chirp.size());
    std::printf("after d1, d2, d1: correlation %.4f\n", correlation);
    EXPECT_GT(correlation, 0.9);
    EXPECT_FALSE(OutputLines().join('\n').contains("Cannot play")) << OutputLines().join('\n').toStdString();
}
