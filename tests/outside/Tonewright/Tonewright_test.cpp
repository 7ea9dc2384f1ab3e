// The build tool's stand-in end to end, started as the workbench's build runner starts it: in the
// tool project's folder, with an argument vector, its output read through the piped runner.
#include "workbench/BuildOutputLine.h"
#include "workbench/LinkManager.h"
#include "workbench/base/PipedRunner.h"

#include "PipedTool.h"
#include "QueueGate.h"
#include "ReplaceChecks.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "outside/Tonewright/BuildLock.h"
#include "platform/NamedLock.h"
#include "platform/PipedProcess.h"
#include "platform/ShmQueue.h"
#include "testkit/SmfBuilder.h"
#include "testkit/WavFileBuilder.h"

#include <QRegularExpression>

#include <cmath>

namespace fs = std::filesystem;
using testing_support::WriteFileText;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

struct ToolRun {
    int exitCode = -1;
    QStringList lines;
    bool Has(const QString& start) const {
        for (const QString& line : lines)
            if (line.startsWith(start)) return true;
        return false;
    }
};

// A project folder with its tool project in AudioRes/ and speech clips in sounds/ and lib/.
class TonewrightTest : public testing::Test {
protected:
    TonewrightTest() {
        fs::create_directories(dir_.path() / "AudioRes");
        fs::create_directories(dir_.path() / "sounds");
        fs::create_directories(dir_.path() / "lib");
        const std::string speech = testing_support::SourceDir() + "/tests/data/speech/";
        fs::copy_file(speech + "speech1_8k.wav", dir_.file("sounds/speech1_8k.wav"));
        fs::copy_file(speech + "speech2_16k.wav", dir_.file("sounds/speech2_16k.wav"));
        fs::copy_file(speech + "speech3_8k.wav", dir_.file("lib/speech3_8k.wav"));
        WriteFileText(dir_.file("Demo.sbp"), "[Project_Info]\nDevice=KV3310\n");
    }
    void WriteTwp(const std::string& text) { WriteFileText(dir_.file("AudioRes/AudioRes.twp"), text); }

    ToolRun Run(const QStringList& args, const char* version = "V3") {
        const QString tool = Q(testing_support::BinDir() + "/Tool/Tonewright_" + version + "/Tonewright");
        ToolRun run;
        run.exitCode = tonewright_test::RunPiped(Q(dir_.file("AudioRes")), tool, args, &run.lines);
        // Every line the workbench will read carries one of the grammar's markers.
        for (const QString& l : run.lines) {
            const E_BuildLineKind kind = ClassifyBuildLine(l).kind;
            EXPECT_TRUE(kind != E_BuildLineKind::Plain && kind != E_BuildLineKind::Empty) << l.toStdString();
        }
        return run;
    }

    testing_support::TempDir dir_;
};

// "Information: (i/n) <resource> -> <output> (format <code>)" -> the output.
std::string OutputOf(const QString& line) {
    const qsizetype arrow = line.indexOf(" -> ");
    const qsizetype format = line.lastIndexOf(" (format ");
    return line.mid(arrow + 4, format - arrow - 4).toStdString();
}

}  // namespace

TEST_F(TonewrightTest, ConvertsEveryResourceOfTheToolProject) {
    WriteTwp("[Project]\nResourceDirectory0=../lib," + dir_.file("lib") +
             "\n"
             "[Resources]\n"
             "Res0=../sounds/speech1_8k.wav, 5, 0, 0, 0, 0\n"
             "Res1=" +
             dir_.file("sounds/speech2_16k.wav") +
             ", 30, 8000, 0, 0, 0\n"
             "Res2=speech3_8k.wav, 2, 0, 1.5, 0, 0\n"
             "[Build]\nSilConEn=0\nSilLen=10\nPcmRng=0\n");
    const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
    EXPECT_EQ(run.exitCode, 0) << run.lines.join("\n").toStdString();
    int progress = 0;
    for (const QString& line : run.lines) {
        const S_BuildLine parsed = ClassifyBuildLine(line);
        if (parsed.kind != E_BuildLineKind::Progress) continue;
        ++progress;
        EXPECT_EQ(parsed.done, static_cast<uint32_t>(progress));
        EXPECT_EQ(parsed.total, 3u);
        const std::string output = OutputOf(line);
        ASSERT_TRUE(fs::exists(output)) << line.toStdString();
        const auto decoded = testing_support::RunProgram(std::string(TEST_BUILD_DIR) + "/tools/bin/audiotool",
                                                         {"decode", output, dir_.file("back.wav")});
        EXPECT_EQ(decoded.exitCode, 0) << decoded.output;
    }
    EXPECT_EQ(progress, 3);
    EXPECT_FALSE(run.Has("Error:"));
    EXPECT_TRUE(run.lines.back().startsWith("Information: Tonewright stand-in: 3 of 3 resources converted, 0 errors"));
}

TEST_F(TonewrightTest, LinkedAndMissingResourcesAndTheRebuildOption) {
    // The link manager writes the mapping the workbench leaves for a build.
    CLinkManager links;
    QString folder, error;
    ASSERT_EQ(links.CreateLinkFolder(Q(dir_.file("Demo.sbp")), &folder), 1);
    links.SetLinkFolder(folder);
    std::vector<FileLinkRecord> records = {{Q(dir_.file("sounds/speech1_8k.wav")), "K1", {}}};
    ASSERT_EQ(links.CreateFileLinks(&records, &error), 1);
    ASSERT_EQ(links.WriteMappingFile("FileMapping.txt"), 1);

    WriteTwp("[Resources]\nRes0=missing.wav, 5, 0, 0, 0, 0\nRes1=K1.wav, 5, 0, 0, 0, 0\n");
    const ToolRun run = Run({"-hide", "-build", "-r", "AudioRes.twp"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.Has("Error: AudioRes.twp: Res0: resource \"missing.wav\" not found"));
    EXPECT_TRUE(run.Has("Information: (1/1) " + Q(dir_.file("sounds/speech1_8k.wav")) + " -> "));
    EXPECT_TRUE(run.Has("Debug: resforge arguments: --shm_tok="));
    bool rebuildAll = false;
    for (const QString& line : run.lines)
        if (line.startsWith("Debug: resforge arguments:") && line.endsWith(" -ba")) rebuildAll = true;
    EXPECT_TRUE(rebuildAll);
}

// A resource whose name leads to no file says what stands there instead; one that is nowhere is
// "not found" alone.
TEST_F(TonewrightTest, AResourceThatIsNoFileSaysWhatItIs) {
    const fs::path folder = dir_.path() / "AudioRes";
    fs::create_symlink("nowhere.wav", folder / "dangling.wav");
    fs::create_symlink("loop2.wav", folder / "loop1.wav");
    fs::create_symlink("loop1.wav", folder / "loop2.wav");
    fs::create_directory(folder / "folder.wav");
    WriteTwp(
        "[Resources]\nRes0=dangling.wav, 5, 0, 0, 0, 0\nRes1=loop1.wav, 5, 0, 0, 0, 0\n"
        "Res2=folder.wav, 5, 0, 0, 0, 0\nRes3=missing.wav, 5, 0, 0, 0, 0\n");
    const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
    EXPECT_EQ(run.exitCode, 1);
    const QString at = Q(folder.string() + "/");
    const QString lines[] = {
        "Error: AudioRes.twp: Res0: resource \"dangling.wav\" not found: " + at +
            "dangling.wav is a symbolic link to " + at + "nowhere.wav, which does not exist",
        "Error: AudioRes.twp: Res1: resource \"loop1.wav\" not found: " + at + "loop1.wav is a symbolic link in a loop",
        "Error: AudioRes.twp: Res2: resource \"folder.wav\" not found: " + at + "folder.wav is a folder",
    };
    for (const QString& line : lines)
        EXPECT_TRUE(run.lines.contains(line)) << line.toStdString() << "\n" << run.lines.join("\n").toStdString();
    EXPECT_TRUE(run.lines.contains("Error: AudioRes.twp: Res3: resource \"missing.wav\" not found"));
}

// A name with a folder part is looked for by its file name alone in the resource folders: one
// kept in a sub-folder of a resource folder is not found, and the line says where it was looked for.
TEST_F(TonewrightTest, AResourceInASubFolderOfAResourceFolderSaysWhereItWasLookedFor) {
    WriteFileText(dir_.file("lib/digits/1.wav"), "RIFF");
    WriteTwp("[Project]\nResourceDirectory0=../lib\n[Resources]\nRes0=digits/1.wav, 5, 0, 0, 0, 0\n");
    const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
    EXPECT_EQ(run.exitCode, 1);
    const QString line = "Error: AudioRes.twp: Res0: resource \"digits/1.wav\" not found: looked for " +
                         Q(dir_.file("AudioRes/digits/1.wav")) + ", and for \"1.wav\" in the resource folders " +
                         Q(dir_.file("lib")) +
                         " (a resource folder is searched for the file name alone, not its sub-folders)";
    EXPECT_TRUE(run.lines.contains(line)) << line.toStdString() << "\n" << run.lines.join("\n").toStdString();
}

TEST_F(TonewrightTest, MissingSamplesOfTheInstrumentTable) {
    WriteFileText(dir_.file("lib/kick.wav"), "RIFF");
    WriteFileText(dir_.file("AudioRes/Bank.idt"),
                  "INS0:\n\tDEFROOT \"kick\" <UNOTE=C4>\n\nDRUM0:\n"
                  "\tDEFDRUM \"snare\" <SR=22050>\n");
    WriteTwp(
        "[Project]\nResourceDirectory0=../lib\n"
        "[Audio - Internal Instrument Definition Table File]\nFile1=Bank.idt\n");
    const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.Has("Error: " + Q(dir_.file("AudioRes/Bank.idt")) + "(5): sample \"snare\" not found"));
    EXPECT_FALSE(run.Has("Error: " + Q(dir_.file("AudioRes/Bank.idt")) + "(2)"));
}

TEST_F(TonewrightTest, TheTemplateBuildsWithTheNewToolAndSaysWhatItCannotDo) {
    fs::copy_file(std::string(TEST_BUILD_DIR) + "/Templates/AudioRes/AudioRes.twp", dir_.file("AudioRes/AudioRes.twp"));
    const ToolRun run = Run({"-Hide", "-Build", "-NewFormat", "AudioRes.twp"}, "V4");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Has("Warning: -NewFormat"));
    EXPECT_TRUE(fs::exists(testing_support::BinDir() + "/Tool/Tonewright_V3/Tarn.cfg"));
}

TEST_F(TonewrightTest, BadCommandLinesAndProjects) {
    WriteTwp("[Resources]\nRes0=a.wav, 5\n");
    struct Case {
        QStringList args;
        const char* error;
    };
    const Case cases[] = {
        {{"-Hide", "-Build", "-Fast", "AudioRes.twp"}, "Error: unknown option \"-Fast\""},
        {{"-Hide", "-Build"}, "Error: no tool project"},
        {{"-Hide", "-Build", "Other.twp"}, "Error: cannot find the tool project Other.twp"},
        {{"-Hide", "AudioRes.twp"}, "Error: only -Build"},
        {{"-Hide", "-Build", "-Converters=0", "AudioRes.twp"}, "Error: -Converters needs a number from 1 to 256"},
        {{"-Hide", "-Build", "--converters=4x", "AudioRes.twp"}, "Error: -Converters needs a number from 1 to 256"},
        {{"-Hide", "-Build", "AudioRes.twp"}, "Error: [Resources] Res0 needs file, format"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.error;
        EXPECT_TRUE(run.Has(c.error)) << run.lines.join("\n").toStdString();
    }
    WriteTwp("[Resources]\nRes0=a.wav, 5, 0, 0, 0, 0\n[Build]\nConverters=-1\n");
    const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.Has("Error: [Build] Converters is not a number from 0 to 256"))
        << run.lines.join("\n").toStdString();
    // A tool project that is no profile text is refused, not built as an empty one.
    const std::string utf16 = std::string("\xFF\xFE[\0R\0e\0s\0]\0\n\0", 14);
    const std::string binary = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    for (const auto& [bytes, why] :
         {std::pair{utf16, "is UTF-16 text, not UTF-8"}, std::pair{binary, "is not a text file"}}) {
        WriteTwp(bytes);
        const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
        EXPECT_EQ(run.exitCode, 2) << why;
        EXPECT_TRUE(run.Has(Q(std::string("Error: cannot read the tool project AudioRes.twp: it ") + why)))
            << run.lines.join("\n").toStdString();
        EXPECT_EQ(testing_support::ReadFileText(dir_.file("AudioRes/AudioRes.twp")), bytes);
    }
}

// Several converters on one queue: each resource converted once, the lines in resource order as
// one converter prints them, and the same output files, byte for byte.
TEST_F(TonewrightTest, SeveralConvertersBuildWhatOneBuilds) {
    constexpr int kResources = 12;
    std::string twp = "[Resources]\n";
    const char* clips[] = {"speech1_8k.wav", "speech2_16k.wav"};
    for (int i = 0; i < kResources; ++i) {
        const std::string name = "r" + std::to_string(i) + ".wav";
        fs::copy_file(dir_.file(std::string("sounds/") + clips[i % 2]), dir_.file("sounds/" + name));
        twp += "Res" + std::to_string(i) + "=../sounds/" + name + ", " + (i % 3 ? "5" : "30") + ", 0, 0, 0, 0\n";
    }
    struct Build {
        QStringList shown;  // every line but the debug lines, which name the queue's token
        std::map<std::string, std::vector<unsigned char>> outputs;
    };
    auto build = [&](const QStringList& args, const std::string& extra) {
        WriteTwp(twp + extra);
        const ToolRun run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << run.lines.join("\n").toStdString();
        Build b;
        for (const QString& line : run.lines) {
            if (line.startsWith("Debug:")) continue;
            b.shown << line;
            if (ClassifyBuildLine(line).kind == E_BuildLineKind::Progress)
                b.outputs[OutputOf(line)] = testing_support::ReadFileBytes(OutputOf(line));
        }
        for (const auto& [path, bytes] : b.outputs) fs::remove(path);
        return b;
    };
    const Build one = build({"-Hide", "-Build", "AudioRes.twp"}, "[Build]\nConverters=1\n");
    const Build four = build({"-Hide", "-Build", "-Converters=4", "AudioRes.twp"}, "[Build]\nConverters=1\n");
    ASSERT_EQ(one.outputs.size(), static_cast<size_t>(kResources));
    EXPECT_EQ(four.shown, one.shown);
    EXPECT_TRUE(four.outputs == one.outputs);
}

// A project whose job document is larger than the queue's block builds: the document goes in
// piece by piece, every resource is converted once and the build ends in one summary. The
// resources have long names four folders deep, each folder's name long, so that few of them make
// a document that large (each one is a conversion the check waits for): each path holds over
// 1,200 bytes, and a thousand of them pass the block whatever the temporary folder.
TEST_F(TonewrightTest, AJobDocumentLargerThanTheQueuesBlockBuildsEachResourceOnce) {
    constexpr int kResources = 1000;
    // One tiny sound (20 ms of a 16-bit 8 kHz ramp), a hard link to it under every name.
    std::string wav = "RIFF....WAVEfmt ";
    const auto le = [&wav](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wav += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    le(16, 4), le(1, 2), le(1, 2), le(8000, 4), le(16000, 4), le(2, 2), le(16, 2);
    wav += "data";
    le(320, 4);
    for (int i = 0; i < 160; ++i) le(static_cast<uint32_t>(i * 64), 2);
    const uint32_t riffSize = static_cast<uint32_t>(wav.size() - 8);
    for (int i = 0; i < 4; ++i) wav[4 + i] = static_cast<char>((riffSize >> (8 * i)) & 0xFF);
    WriteFileText(dir_.file("sounds/tiny.wav"), wav);
    const std::string deep = std::string(240, 'd');
    const std::string folder = deep + "/" + deep + "/" + deep + "/" + deep;
    fs::create_directories(dir_.file("sounds/" + folder));
    std::string twp = "[Resources]\n";
    size_t pathBytes = 0;  // the document holds each resource's path, and more
    for (int i = 0; i < kResources; ++i) {
        const std::string name = folder + "/t" + std::to_string(i) + std::string(240, 'n') + ".wav";
        fs::create_hard_link(dir_.file("sounds/tiny.wav"), dir_.file("sounds/" + name));
        twp += "Res" + std::to_string(i) + "=../sounds/" + name + ", 30, 0, 0, 0, 0\n";
        pathBytes += dir_.file("sounds/" + name).size();
    }
    ASSERT_GT(pathBytes, kJobQueueBlockSize);
    WriteTwp(twp);
    const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
    EXPECT_EQ(run.exitCode, 0);
    std::set<std::string> outputs;
    uint32_t progress = 0;
    for (const QString& line : run.lines) {
        EXPECT_FALSE(line.startsWith("Error:") || line.startsWith("Warning:")) << line.toStdString();
        const S_BuildLine parsed = ClassifyBuildLine(line);
        if (parsed.kind != E_BuildLineKind::Progress) continue;
        EXPECT_EQ(parsed.done, ++progress);
        EXPECT_EQ(parsed.total, static_cast<uint32_t>(kResources));
        EXPECT_TRUE(outputs.insert(OutputOf(line)).second) << line.toStdString();
    }
    EXPECT_EQ(progress, static_cast<uint32_t>(kResources));
    size_t written = 0;
    for (const auto& entry : fs::directory_iterator(dir_.file("AudioRes"))) {
        if (entry.path().filename().string().rfind("Audio_", 0) != 0) continue;
        ++written;
        EXPECT_TRUE(outputs.count(entry.path().string())) << entry.path();
    }
    EXPECT_EQ(written, static_cast<size_t>(kResources));
    ASSERT_FALSE(run.lines.isEmpty());
    const QString summary = QString("Information: Tonewright stand-in: %1 of %1 resources converted").arg(kResources);
    EXPECT_TRUE(run.lines.back().startsWith(summary)) << run.lines.back().toStdString();
    int summaries = 0;
    for (const QString& line : run.lines) summaries += line.contains(" resources converted") ? 1 : 0;
    EXPECT_EQ(summaries, 1);
}

// A build stopped by a termination signal removes the job queue's shared-memory block and lock
// file before it ends, as the job-queue feed does. The signal comes while the test holds the queue
// with jobs in it, so the build it stops still has work queued, whatever the converters' speed.
TEST_F(TonewrightTest, InterruptedBuildRemovesItsQueue) {
    std::string resources = "[Resources]\n";
    for (int i = 0; i < 20; ++i) {
        const std::string name = "r" + std::to_string(i) + ".wav";  // an output name of its own
        fs::create_hard_link(dir_.file("sounds/speech2_16k.wav"), dir_.file("sounds/" + name));
        resources += "Res" + std::to_string(i) + "=../sounds/" + name + ", 5, 8000, 0, 0, 0\n";
    }
    WriteTwp(resources);
    platform::PipedProcessOptions options;
    options.workingFolder = dir_.file("AudioRes");
    options.ownProcessGroup = false;
    platform::PipedProcess tool;
    std::string error;
    ASSERT_TRUE(tool.Start(testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright",
                           {"-Hide", "-Build", "-Converters=2", "AudioRes.twp"}, options, &error))
        << error;
    const std::string token = tonewright_test::QueueToken(tool.Pid());
    const std::string block = "/dev/shm" + PosixShmName(QueueBlockName(token));
    const std::string lock = NamedLockPath(QueueMutexName(token));
    tonewright_test::QueueGate gate(tool.Pid());
    size_t jobs = 0;
    ASSERT_TRUE(gate.HoldWithJobs(&jobs, &error)) << error;
    tool.Terminate(SIGTERM);
    const std::string output = tool.ReadAll();
    EXPECT_EQ(tool.Wait().CombinedCode(), 128 + SIGTERM) << output;
    gate.Release();
    EXPECT_NE(output.find("Tonewright: interrupted; the queue's shared-memory block and lock file were removed"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find(" resources converted, "), std::string::npos) << jobs << " jobs were queued\n" << output;
    EXPECT_FALSE(fs::exists(block));
    EXPECT_FALSE(fs::exists(lock));
}

// A resource with user events: the converter reports them in a document of their own before the
// result, which is no incomplete result.
TEST_F(TonewrightTest, ResourcesWithUserEventsConvertWithoutWarnings) {
    const auto added = testing_support::RunProgram(
        std::string(TEST_BUILD_DIR) + "/tools/bin/audiotool",
        {"events", dir_.file("sounds/speech1_8k.wav"), dir_.file("sounds/cued.wav"), "800:1:0", "1600:2:1"});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    WriteTwp("[Resources]\nRes0=../sounds/cued.wav, 5, 0, 0, 0, 0\n[Build]\nSilConEn=0\nSilLen=10\nPcmRng=0\n");
    const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
    EXPECT_EQ(run.exitCode, 0) << run.lines.join("\n").toStdString();
    EXPECT_FALSE(run.Has("Warning:")) << run.lines.join("\n").toStdString();
    EXPECT_TRUE(run.lines.back().startsWith("Information: Tonewright stand-in: 1 of 1 resources converted, 0 errors"))
        << run.lines.join("\n").toStdString();
}

// 12-bit sources: words that fit both readings are read in their low bits, and the build says so
// for that resource alone; 16-bit words under a block align other than 2 a channel are read as
// the words they are, without a word.
TEST_F(TonewrightTest, TwelveBitSourcesThatFitBothReadingsAreSaid) {
    std::vector<int16_t> quiet(1600), wide(1600);
    for (size_t i = 0; i < quiet.size(); ++i) {
        const double wave = std::sin(static_cast<double>(i) * 0.3);
        quiet[i] = static_cast<int16_t>(1000 * wave);
        wide[i] = static_cast<int16_t>(32000 * wave);
    }
    const auto write = [&](const char* name, uint16_t align, const std::vector<int16_t>& words) {
        const wav_test::Bytes bytes = riff_test::RiffBuilder()
                                          .Chunk("fmt ", wav_test::FmtRecord(1, 1, 8000, 12, align))
                                          .Chunk("data", wav_test::Pcm16(words))
                                          .Build();
        WriteFileText(dir_.file(std::string("sounds/") + name), std::string(bytes.begin(), bytes.end()));
    };
    write("quiet.wav", 2, quiet);
    write("wide.wav", 3, wide);
    WriteTwp(
        "[Resources]\nRes0=../sounds/quiet.wav, 5, 0, 0, 0, 0\nRes1=../sounds/wide.wav, 5, 0, 0, 0, 0\n"
        "[Build]\nSilConEn=0\nSilLen=10\nPcmRng=0\n");
    const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
    const std::string text = run.lines.join("\n").toStdString();
    EXPECT_EQ(run.exitCode, 0) << text;
    EXPECT_EQ(run.lines.filter(QRegularExpression("^Warning:")),
              QStringList{"Warning: quiet.wav: its 12-bit samples fit two readings; they are read in the low bits of "
                          "their words, as this system keeps them, 16 times (24 dB) louder than programs that read "
                          "them left-justified"})
        << text;
    EXPECT_TRUE(run.lines.back().startsWith("Information: Tonewright stand-in: 2 of 2 resources converted, 0 errors"))
        << text;
}

// The lines of a build are left beside the tool project for the workbench's resource page; a
// command line that builds nothing leaves no such file.
TEST_F(TonewrightTest, LeavesTheBuildsLinesBesideTheToolProject) {
    WriteTwp("[Resources]\nRes0=missing.wav, 2, 0, 0, 0, 0\n");
    const std::string log = dir_.file("AudioRes/AudioRes.build.log");
    Run({"-Hide", "AudioRes.twp"});
    EXPECT_FALSE(fs::exists(log));
    const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(testing_support::ReadFileText(log), run.lines.join('\n').toStdString() + "\n");
    EXPECT_TRUE(run.Has("Error: AudioRes.twp: Res0: resource \"missing.wav\" not found"));
}

// A row whose output would be written over a row's source (named as that output, or through a
// link to it) is refused before anything is written, naming both rows: the source keeps its bytes
// and the other rows convert, in either order of the rows.
TEST_F(TonewrightTest, AnOutputNeverReplacesTheSourceOfARow) {
    const auto tune = [](uint8_t key) {
        SmfTrack track;
        track.Delta(0).Put({0x90, key, 0x64}).Delta(96).Put({0x80, key, 0x00}).Delta(0).EndOfTrack();
        return Smf(0, 96, {track});
    };
    const fs::path folder = dir_.path() / "AudioRes";
    testing_support::WriteFileBytes((folder / "b.mid").string(), tune(0x3C));
    const std::string speech = "Res2=../sounds/speech1_8k.wav, 5, 0, 0, 0, 0\n";
    struct Case {
        const char* protectedRow;  // the row of the MIDI file kept as Audio_B.bin
        bool throughLink;          // named as tune.mid, a link to Audio_B.bin
        bool first;                // its row before b.mid's
    };
    for (const Case c : {Case{"Audio_B.bin", false, true}, Case{"Audio_B.bin", false, false},
                         Case{"tune.mid", true, true}, Case{"tune.mid", true, false}}) {
        SCOPED_TRACE(std::string(c.protectedRow) + (c.first ? " first" : " second"));
        fs::remove(folder / "tune.mid");
        const Bytes kept = tune(0x3E);
        testing_support::WriteFileBytes((folder / "Audio_B.bin").string(), kept);
        if (c.throughLink) fs::create_symlink("Audio_B.bin", folder / "tune.mid");
        const std::string mine = std::string(c.protectedRow) + ", 9, 0, 0, 0, 0\n";
        const std::string theirs = "b.mid, 9, 0, 0, 0, 0\n";
        WriteTwp("[Resources]\nRes0=" + (c.first ? mine : theirs) + "Res1=" + (c.first ? theirs : mine) + speech);
        const ToolRun run = Run({"-Hide", "-Build", "-R", "AudioRes.twp"});
        const std::string text = run.lines.join("\n").toStdString();
        EXPECT_EQ(run.exitCode, 1) << text;
        EXPECT_EQ(testing_support::ReadFileBytes((folder / "Audio_B.bin").string()), kept);
        const char* refused = c.first ? "Res1" : "Res0";
        const char* owner = c.first ? "Res0" : "Res1";
        EXPECT_TRUE(
            run.lines.contains(Q(std::string("Error: AudioRes.twp: ") + refused +
                                 ": resource \"b.mid\": its output Audio_B.bin is the source of " + owner + " (\"" +
                                 c.protectedRow + "\"); not converted, so that source is not replaced")))
            << text;
        EXPECT_TRUE(
            run.lines.back().startsWith("Information: Tonewright stand-in: 2 of 3 resources converted, 1 errors"))
            << text;
        EXPECT_TRUE(fs::is_regular_file(folder / (c.throughLink ? "Audio_TUNE.bin" : "Audio_AUDIO_B.bin"))) << text;
    }
}

// The [Build] numbers are read whole, as a settings file writes them, within the converter's ranges:
// anything else stops the build before a job is made, naming the key and the text.
TEST_F(TonewrightTest, BuildNumbersAreReadWholeOrRefused) {
    const std::string rows = "[Resources]\nRes0=../sounds/speech1_8k.wav, 5, 0, 0, 0, 0\n[Build]\n";
    struct Case {
        const char* key;
        const char* text;
        const char* range;
    };
    std::vector<Case> cases = {{"SilConEn", "2", "0 to 1"}};
    for (const auto& [key, range] : {std::pair{"SilConEn", "0 to 1"}, std::pair{"SilLen", "0 to 2147483647"},
                                     std::pair{"PcmRng", "0 to 2147483647"}}) {
        for (const char* text : {"0x80000000", "5abc", "4294967306", "-1", "12.9"}) cases.push_back({key, text, range});
    }
    for (const Case& c : cases) {
        WriteTwp(rows + c.key + "=" + c.text + "\n");
        const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
        const std::string text = run.lines.join("\n").toStdString();
        EXPECT_EQ(run.exitCode, 2) << c.key << "=" << c.text << "\n" << text;
        EXPECT_TRUE(run.lines.contains(
            Q(std::string("Error: [Build] ") + c.key + " is not a number from " + c.range + " (\"" + c.text + "\")")))
            << text;
        EXPECT_FALSE(run.Has("Debug: job document")) << text;
    }
    // Hexadecimal is a number as written: the job gets its value.
    WriteTwp(rows + "SilConEn=1\nSilLen=0x20\nPcmRng= 7 \n");
    const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
    EXPECT_EQ(run.exitCode, 0) << run.lines.join("\n").toStdString();
    EXPECT_TRUE(run.Has("Debug: job document: ") &&
                run.lines.filter("Debug: job document: ")
                    .front()
                    .contains("\"SynLib\":{\"PcmRng\":7,\"SilConEn\":true,\"SilLen\":32}"))
        << run.lines.join("\n").toStdString();
}

// A volume boost no job document can carry is refused at its row; the other rows convert.
TEST_F(TonewrightTest, ABoostThatIsNoFiniteNumberIsRefusedAtItsRow) {
    WriteTwp(
        "[Resources]\nRes0=../sounds/speech1_8k.wav, 5, 0, inf, 0, 0\n"
        "Res1=../sounds/speech2_16k.wav, 5, 0, 1.5, 0, 0\n"
        "Res2=../sounds/speech1_8k.wav, 2, 0, -inf, 0, 0\nRes3=../lib/speech3_8k.wav, 5, 0, nan, 0, 0\n");
    const ToolRun run = Run({"-Hide", "-Build", "AudioRes.twp"});
    const std::string text = run.lines.join("\n").toStdString();
    EXPECT_EQ(run.exitCode, 1) << text;
    for (const auto& [row, value] : {std::pair{"Res0", "inf"}, std::pair{"Res2", "-inf"}, std::pair{"Res3", "nan"}})
        EXPECT_TRUE(std::any_of(
            run.lines.begin(), run.lines.end(),
            [&](const QString& line) {
                return line.startsWith(Q(std::string("Error: AudioRes.twp: ") + row + ": resource ")) &&
                       line.endsWith(Q(std::string(": its volume boost is not a finite number (") + value + ")"));
            }))
            << row << "\n"
            << text;
    EXPECT_TRUE(run.lines.back().startsWith("Information: Tonewright stand-in: 1 of 4 resources converted, 3 errors"))
        << text;
}

// One build of a folder at a time, whoever starts it: a second build started while one runs (its
// settings changed meanwhile) from another lock folder (a terminal without the desktop's
// $XDG_RUNTIME_DIR) or through another spelling of the folder, a Build or a Rebuild, is refused,
// naming the first, and writes nothing; the first ends as it would alone, and what the two leave,
// with the next Build, equals a clean build. A build killed while it held the folder lets the next
// one in.
TEST_F(TonewrightTest, ASecondBuildOfTheFolderIsRefusedWhileOneRuns) {
    std::string resources = "[Resources]\n";
    for (int i = 0; i < 8; ++i) {
        const std::string name = "r" + std::to_string(i) + ".wav";
        fs::create_hard_link(dir_.file("sounds/speech2_16k.wav"), dir_.file("sounds/" + name));
        resources += "Res" + std::to_string(i) + "=../sounds/" + name + ", 5, 8000, 0, 0, 0\n";
    }
    const std::string log = dir_.file("AudioRes/AudioRes.build.log");
    const auto outputs = [&] {
        std::map<std::string, std::vector<unsigned char>> bytes;
        for (const std::string& name : testing_support::FolderEntries(dir_.file("AudioRes")))
            if (name.rfind("Audio_", 0) == 0)
                bytes[name] = testing_support::ReadFileBytes(dir_.file("AudioRes/" + name));
        return bytes;
    };
    const auto start = [&](platform::PipedProcess* tool, const std::vector<std::string>& args,
                           const std::string& folder, const std::vector<std::string>& env) {
        platform::PipedProcessOptions options;
        options.workingFolder = folder;
        options.extraEnv = env;
        std::string error;
        EXPECT_TRUE(tool->Start(testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright", args, options, &error))
            << error;
    };
    // What a clean build of the settings the second build was started with leaves.
    WriteTwp(resources + "[Build]\nSilLen=20\n");
    ASSERT_EQ(Run({"-Hide", "-Build", "-R", "AudioRes.twp"}).exitCode, 0);
    const auto clean = outputs();
    ASSERT_EQ(clean.size(), 8u);
    // The second's lock folder is not the first's: the desktop's own when this test runs without
    // one (as from a terminal), else none (/tmp). The first runs with this test's, where the test
    // finds its queue.
    fs::create_directories(dir_.file("desktop-runtime"));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string otherRuntime =
        "XDG_RUNTIME_DIR=" + (runtime && *runtime ? std::string() : dir_.file("desktop-runtime"));
    fs::create_directory_symlink(dir_.file("AudioRes"), dir_.file("Spelled"));
    struct Second {
        const char* what;
        std::string folder;
        std::vector<std::string> env;
    };
    const Second seconds[] = {
        {"another lock folder (the desktop's and a terminal's)", dir_.file("AudioRes"), {otherRuntime}},
        {"another spelling of the folder", dir_.file("Spelled"), {}},
    };
    for (const Second& second : seconds) {
        for (const bool rebuild : {false, true}) {
            SCOPED_TRACE(std::string(second.what) + (rebuild ? ", a Rebuild" : ", a Build"));
            WriteTwp(resources + "[Build]\nSilLen=10\n");
            fs::remove(log);
            platform::PipedProcess first;
            start(&first, {"-Hide", "-Build", "-Converters=2", "AudioRes.twp"}, dir_.file("AudioRes"), {});
            {
                tonewright_test::QueueGate gate(first.Pid());
                size_t jobs = 0;
                std::string error;
                ASSERT_TRUE(gate.HoldWithJobs(&jobs, &error)) << error;
                WriteTwp(resources + "[Build]\nSilLen=20\n");
                platform::PipedProcess refused;
                const std::string project = second.folder + "/AudioRes.twp";
                start(&refused,
                      rebuild ? std::vector<std::string>{"-Hide", "-Build", "-R", project}
                              : std::vector<std::string>{"-Hide", "-Build", project},
                      dir_.file("AudioRes"), second.env);
                EXPECT_EQ(refused.ReadAll(), "Error: another build of this folder is running (process " +
                                                 std::to_string(first.Pid()) +
                                                 " (Tonewright)): this build is not started\n");
                EXPECT_EQ(refused.Wait().CombinedCode(), 1);
                EXPECT_FALSE(fs::exists(log));
            }
            const std::string firstOutput = first.ReadAll();
            EXPECT_EQ(first.Wait().CombinedCode(), 0) << firstOutput;
            EXPECT_EQ(testing_support::ReadFileText(log), firstOutput);
            // The settings changed after the first started: the next Build converts them all again.
            const ToolRun next = Run({"-Hide", "-Build", "AudioRes.twp"});
            EXPECT_EQ(next.exitCode, 0) << next.lines.join("\n").toStdString();
            EXPECT_TRUE(next.lines.back().startsWith("Information: Tonewright stand-in: 8 of 8 resources converted"));
            EXPECT_EQ(outputs(), clean);
        }
    }

    // A build killed while it holds the folder: the next one takes it over.
    platform::PipedProcess killed;
    start(&killed, {"-Hide", "-Build", "-R", "AudioRes.twp"}, dir_.file("AudioRes"), {});
    {
        tonewright_test::QueueGate gate(killed.Pid());
        size_t jobs = 0;
        std::string error;
        ASSERT_TRUE(gate.HoldWithJobs(&jobs, &error)) << error;
        killed.Terminate(SIGKILL);
        killed.ReadAll();
        killed.Wait();
    }
    EXPECT_TRUE(fs::exists(BuildLockPath(dir_.file("AudioRes")))) << "a killed build leaves its lock file";
    const ToolRun after = Run({"-Hide", "-Build", "-R", "AudioRes.twp"});
    EXPECT_EQ(after.exitCode, 0) << after.lines.join("\n").toStdString();
    EXPECT_EQ(outputs(), clean);
    EXPECT_FALSE(fs::exists(BuildLockPath(dir_.file("AudioRes"))));
}

// A build that cannot hold the folder's lock (something else at the lock's name) is not started:
// it says what is there and writes nothing. What another user plants at the name in the user's
// lock folder does not matter: the lock is the folder's own.
TEST_F(TonewrightTest, ABuildThatCannotHoldTheLockIsNotStarted) {
    WriteTwp("[Resources]\nRes0=../sounds/speech1_8k.wav, 5, 8000, 0, 0, 0\n");
    const std::string lock = BuildLockPath(dir_.file("AudioRes"));
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    const ToolRun refused = Run({"-Hide", "-Build", "AudioRes.twp"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.lines, QStringList{"Error: cannot lock this folder for the build: the build lock " + Q(lock) +
                                         " is a FIFO, not a lock file of a build: this build is not started"});
    EXPECT_EQ(testing_support::FolderEntries(dir_.file("AudioRes")),
              (std::set<std::string>{"AudioRes.twp", "Tonewright.build.lock"}));
    fs::remove(lock);

    const std::string planted = RuntimeBuildLockPath(dir_.file("AudioRes"));
    ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
    const ToolRun built = Run({"-Hide", "-Build", "AudioRes.twp"});
    fs::remove(planted);
    EXPECT_EQ(built.exitCode, 0) << built.lines.join("\n").toStdString();
    EXPECT_FALSE(built.Has("Debug: no build lock"));
}

// A build whose folder goes away under it (removed here, as an unmount takes it) ends with exit
// code 1 and its reason, never a signal.
TEST_F(TonewrightTest, ABuildWhoseFolderGoesAwayEndsWithItsReason) {
    std::string resources = "[Resources]\n";
    for (int i = 0; i < 4; ++i)
        resources += "Res" + std::to_string(i) + "=../sounds/speech2_16k.wav, 5, 8000, 0, 0, 0\n";
    WriteTwp(resources);
    platform::PipedProcess tool;
    platform::PipedProcessOptions options;
    options.workingFolder = dir_.file("AudioRes");
    std::string error;
    ASSERT_TRUE(tool.Start(testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright",
                           {"-Hide", "-Build", "-Converters=1", "AudioRes.twp"}, options, &error))
        << error;
    {
        tonewright_test::QueueGate gate(tool.Pid());
        size_t jobs = 0;
        ASSERT_TRUE(gate.HoldWithJobs(&jobs, &error)) << error;
        fs::remove_all(dir_.file("AudioRes"));
    }
    const std::string output = tool.ReadAll();
    const platform::ProcessExit exit = tool.Wait();
    EXPECT_TRUE(exit.exited) << "signal " << exit.signal << "\n" << output;
    EXPECT_EQ(exit.exitCode, 1) << output;
    EXPECT_NE(output.find("\nError: "), std::string::npos) << output;
}
