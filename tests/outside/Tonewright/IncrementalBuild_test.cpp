// Build converts what changed and Rebuild cleans first: the build tool's stand-in run twice and more
// on one tool project. A Build after a Build converts nothing and says so; a changed source, row or
// format, a removed output and another converter each reconvert only what they touch; a Rebuild
// removes the outputs earlier builds made (an earlier format's too) and keeps a file no build
// wrote; a damaged record converts everything and removes nothing; a stopped Rebuild leaves a log
// of what it did.
#include "outside/Tonewright/BuildRecord.h"
#include "outside/Tonewright/IncrementalBuild.h"
#include "outside/Tonewright/StopLog.h"
#include "buildoutput/OutputRules.h"
#include "ConverterStandIn.h"
#include "PipedTool.h"
#include "ReplaceChecks.h"
#include "test_support.h"

#include "common/JsonText.h"
#include "platform/PipedProcess.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <json/json.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using testing_support::WriteFileText;

namespace {

struct IncrementalRun {
    int exitCode = -1;
    QStringList lines;
    int Count(const QString& start) const {
        int n = 0;
        for (const QString& line : lines) n += line.startsWith(start) ? 1 : 0;
        return n;
    }
    std::string Text() const { return lines.join('\n').toStdString(); }
};

class IncrementalBuildTest : public testing::Test {
protected:
    IncrementalBuildTest() {
        fs::create_directories(dir_.path() / "AudioRes");
        fs::create_directories(dir_.path() / "sounds");
        const std::string speech = testing_support::SourceDir() + "/tests/data/speech/";
        fs::copy_file(speech + "speech1_8k.wav", dir_.file("sounds/a.wav"));
        fs::copy_file(speech + "speech2_16k.wav", dir_.file("sounds/b.wav"));
        fs::copy_file(speech + "speech3_8k.wav", dir_.file("sounds/c.wav"));
        rows_ = {"../sounds/a.wav, 5, 0, 0, 0, 0", "../sounds/b.wav, 2, 0, 0, 0, 0", "../sounds/c.wav, 30, 0, 0, 0, 0"};
        WriteProject();
    }
    void WriteProject() {
        std::string twp = "[Project]\nBodyName=KV3310\n[Resources]\n";
        for (size_t i = 0; i < rows_.size(); ++i) twp += "Res" + std::to_string(i) + "=" + rows_[i] + "\n";
        WriteFileText(dir_.file("AudioRes/AudioRes.twp"), twp + "[Build]\nSilConEn=0\nSilLen=10\n");
    }
    IncrementalRun Run(bool rebuild = false,
                       const std::string& program = testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright") {
        const QString tool = QString::fromStdString(program);
        QStringList args = {"-Hide", "-Build"};
        if (rebuild) args << "-R";
        args << "AudioRes.twp";
        IncrementalRun run;
        run.exitCode = tonewright_test::RunPiped(QString::fromStdString(dir_.file("AudioRes")), tool, args, &run.lines);
        return run;
    }
    std::string Out(const char* name) const { return dir_.file(std::string("AudioRes/") + name); }
    // The conversions of a run: "Information: (i/n) <source> -> <output> ..." lines.
    static QStringList Converted(const IncrementalRun& run) {
        QStringList sources;
        for (const QString& line : run.lines)
            if (line.startsWith("Information: (") && !line.startsWith("Information: (unchanged)") &&
                line.contains(" -> "))
                sources << line.section(" -> ", 0, 0).section(' ', 2).section('/', -1);
        return sources;
    }
    // The file's bytes with its last sample changed: the same size, other content.
    std::string SameSizeEdit(const char* name) const {
        std::string bytes = testing_support::ReadFileText(dir_.file(name));
        bytes.back() = static_cast<char>(bytes.back() ^ 0x55);
        return bytes;
    }
    static int64_t Time(const std::string& path) {
        S_FileStamp stamp;
        return StampFile(path, &stamp) ? stamp.time : -1;
    }

    testing_support::TempDir dir_;
    std::vector<std::string> rows_;
};

TEST_F(IncrementalBuildTest, BuildConvertsOnlyWhatChanged) {
    IncrementalRun first = Run();
    ASSERT_EQ(first.exitCode, 0) << first.Text();
    EXPECT_EQ(Converted(first), (QStringList{"a.wav", "b.wav", "c.wav"}));
    ASSERT_TRUE(fs::exists(RecordPath(dir_.file("AudioRes/AudioRes.twp"))));
    const int64_t madeA = Time(Out("Audio_A.md4")), madeB = Time(Out("Audio_B.lp8"));
    ASSERT_GT(madeA, 0);

    // Nothing changed: nothing converted, each resource said to be unchanged, the outputs untouched.
    IncrementalRun again = Run();
    EXPECT_EQ(again.exitCode, 0) << again.Text();
    EXPECT_TRUE(Converted(again).isEmpty()) << again.Text();
    EXPECT_EQ(again.Count("Information: (unchanged) "), 3);
    EXPECT_EQ(again.Count("Information: Tonewright stand-in: 3 of 3 resources unchanged since the last build"), 1);
    EXPECT_EQ(Time(Out("Audio_A.md4")), madeA);

    // Each change reconverts its resource only.
    struct Case {
        const char* what;
        std::function<void()> change;
        QStringList converted;
    };
    const Case cases[] = {
        {"a new source",
         [&] {
             fs::copy_file(dir_.file("sounds/c.wav"), dir_.file("sounds/a.wav"), fs::copy_options::overwrite_existing);
         },
         {"a.wav"}},
        {"a row's boost",
         [&] {
             rows_[1] = "../sounds/b.wav, 2, 0, 1.5, 0, 0";
             WriteProject();
         },
         {"b.wav"}},
        {"a row's format",
         [&] {
             rows_[2] = "../sounds/c.wav, 65, 0, 0, 0, 0";
             WriteProject();
         },
         {"c.wav"}},
        {"a removed output", [&] { fs::remove(Out("Audio_B.lp8")); }, {"b.wav"}},
        {"an output changed by hand", [&] { WriteFileText(Out("Audio_A.md4"), "mine"); }, {"a.wav"}},
        // Takes cut to one length and copied with their times (cp -p, rsync -t, tar x), then moved
        // into place: only the file it is tells them apart.
        {"another file of the same size and times moved into place",
         [&] {
             WriteFileText(dir_.file("sounds/take.wav"), SameSizeEdit("sounds/a.wav"));
             fs::last_write_time(dir_.file("sounds/take.wav"), fs::last_write_time(dir_.file("sounds/a.wav")));
             fs::rename(dir_.file("sounds/take.wav"), dir_.file("sounds/a.wav"));
         },
         {"a.wav"}},
        // A sound written and built within one second, then edited within it: on a file system
        // of a one-second time step the edit leaves the time the last build saw.
        {"a same-size edit with the time set back to the second of the last build",
         [&] {
             const auto second = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now());
             fs::last_write_time(dir_.file("sounds/b.wav"), second);
             ASSERT_EQ(Converted(Run()), QStringList{"b.wav"});
             WriteFileText(dir_.file("sounds/b.wav"), SameSizeEdit("sounds/b.wav"));
             fs::last_write_time(dir_.file("sounds/b.wav"), second);
         },
         {"b.wav"}},
    };
    for (const Case& c : cases) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a new file time
        c.change();
        const IncrementalRun run = Run();
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.Text();
        EXPECT_EQ(Converted(run), c.converted) << c.what << "\n" << run.Text();
    }
    EXPECT_TRUE(fs::exists(Out("Audio_C.ima")));
    EXPECT_TRUE(fs::exists(Out("Audio_C.p16"))) << "a Build removes nothing";
    EXPECT_NE(Time(Out("Audio_B.lp8")), madeB);

    // Another converter (the record names the one that made each output) converts everything.
    const std::string record = RecordPath(dir_.file("AudioRes/AudioRes.twp"));
    std::string text = testing_support::ReadFileText(record);
    for (size_t at = text.find("resforge:"); at != std::string::npos; at = text.find("resforge:", at + 1))
        text.replace(at, 9, "resforgE:");
    WriteFileText(record, text);
    EXPECT_EQ(Converted(Run()).size(), 3);
}

// A source given through a symbolic link (of the file, or of a folder on its way) is stamped as
// what it resolves to: pointing the link elsewhere, or changing what it points to, converts it
// again, even when the new file has the old one's size and time.
TEST_F(IncrementalBuildTest, ALinkedSourceIsConvertedWhenWhatItResolvesToChanges) {
    // A copy with the same bytes and the same time: only where it lies tells it apart.
    const auto twin = [this](const std::string& from, const std::string& to) {
        fs::copy_file(dir_.file(from), dir_.file(to), fs::copy_options::overwrite_existing);
        fs::last_write_time(dir_.file(to), fs::last_write_time(dir_.file(from)));
    };
    fs::create_directories(dir_.path() / "takes");
    fs::create_directories(dir_.path() / "setA");
    fs::create_directories(dir_.path() / "setB");
    fs::rename(dir_.file("sounds/a.wav"), dir_.file("takes/one.wav"));
    twin("takes/one.wav", "takes/two.wav");
    fs::create_symlink("../takes/one.wav", dir_.file("sounds/a.wav"));
    fs::rename(dir_.file("sounds/c.wav"), dir_.file("setA/c.wav"));
    twin("setA/c.wav", "setB/c.wav");
    fs::create_directory_symlink("setA", dir_.file("linked"));
    rows_[2] = "../linked/c.wav, 30, 0, 0, 0, 0";
    WriteProject();
    const IncrementalRun first = Run();
    ASSERT_EQ(first.exitCode, 0) << first.Text();
    ASSERT_EQ(Converted(first), (QStringList{"a.wav", "b.wav", "c.wav"})) << first.Text();
    const IncrementalRun again = Run();
    EXPECT_TRUE(Converted(again).isEmpty()) << "links left as they were\n" << again.Text();

    const auto retarget = [this](const char* link, const char* target) {
        fs::remove(dir_.file(link));
        fs::create_symlink(target, dir_.file(link));
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        QStringList converted;
    };
    const Case cases[] = {
        {"the source link pointed at another file", [&] { retarget("sounds/a.wav", "../takes/two.wav"); }, {"a.wav"}},
        {"the file the source link points to edited",
         [&] {
             const auto time = fs::last_write_time(dir_.file("takes/two.wav"));
             fs::copy_file(dir_.file("sounds/b.wav"), dir_.file("takes/two.wav"), fs::copy_options::overwrite_existing);
             fs::last_write_time(dir_.file("takes/two.wav"), time + std::chrono::seconds(1));
         },
         {"a.wav"}},
        {"the linked folder pointed at another", [&] { retarget("linked", "setB"); }, {"c.wav"}},
    };
    for (const Case& c : cases) {
        c.change();
        const IncrementalRun run = Run();
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.Text();
        EXPECT_EQ(Converted(run), c.converted) << c.what << "\n" << run.Text();
        EXPECT_TRUE(Converted(Run()).isEmpty()) << c.what << ": converted again on the next Build";
    }
}

// The converter reads the source after the build stamped it: a source link pointed at another
// take while the converter reads it, and back after the build, leaves a record whose stamp is not
// of the file converted. The next Build converts it again (and the one after converts nothing).
TEST_F(IncrementalBuildTest, ALinkFlippedDuringABuildAndBackIsConvertedAgain) {
    fs::create_directories(dir_.path() / "takes");
    fs::rename(dir_.file("sounds/a.wav"), dir_.file("takes/one.wav"));
    fs::copy_file(dir_.file("sounds/c.wav"), dir_.file("takes/two.wav"));
    const std::string link = dir_.file("sounds/a.wav"), flip = dir_.file("flip");
    fs::create_symlink("../takes/one.wav", link);
    testing_support::TempDir delivery;
    const fs::path bin = delivery.path() / "bin";
    converter_stand_in::InstallTool(bin);
    // The converter's place is the same script in every build (the record names the converter by
    // its files): the first converter started points the link at the other take (in one rename)
    // while the flip folder is there to take away.
    converter_stand_in::ScriptConverter(bin, "if rmdir '" + flip + "' 2>/dev/null; then ln -s ../takes/two.wav '" +
                                                 link + ".new' && mv -T '" + link + ".new' '" + link + "'; fi\nexec '" +
                                                 converter_stand_in::RealConverter() + "' \"$@\"\n");
    fs::create_directory(flip);
    const std::string tool = (bin / "Tool/Tonewright_V3/Tonewright").string();
    const IncrementalRun flipped = Run(false, tool);
    ASSERT_EQ(Converted(flipped).size(), 3) << flipped.Text();
    ASSERT_FALSE(fs::exists(flip)) << flipped.Text();
    EXPECT_EQ(fs::read_symlink(link), "../takes/two.wav");
    fs::remove(link);
    fs::create_symlink("../takes/one.wav", link);  // back, as it was stamped
    const IncrementalRun next = Run(false, tool);
    EXPECT_EQ(next.exitCode, 0) << next.Text();
    EXPECT_EQ(Converted(next), QStringList{"a.wav"}) << next.Text();
    EXPECT_TRUE(Converted(Run(false, tool)).isEmpty());
}

// A converter that brings no result for a resource (it ends without one, answers with no output
// file, or is killed in the job) fails that resource: the build ends with 1 and its summary, the
// log ends with it too, the record is written and parses, and the next Build converges.
TEST_F(IncrementalBuildTest, AResourceWithoutAResultIsAFailedOne) {
    testing_support::TempDir delivery;
    const fs::path bin = delivery.path() / "bin";
    converter_stand_in::InstallTool(bin);
    const std::string tool = (bin / "Tool/Tonewright_V3/Tonewright").string();
    std::string noOutput;  // one result without a format, the others with one
    for (int i = 0; i < 3; ++i)
        noOutput += "printf 'Result:{\\n\"Fmt\": " + std::to_string(i == 0 ? 0 : 5) +
                    ", \"LocIdx\": 0, \"OpF\": \"\", \"ResIdx\": " + std::to_string(i) + "\\n}\\n'\n";
    struct Case {
        const char* what;
        std::string script;
        QString said;  // a line of the build that tells it
    };
    const Case cases[] = {
        {"ends without results", "exit 0\n", "was not converted"},
        {"answers with no output file", noOutput, "not converted: the converter wrote no output file for it"},
        // The first file it writes passes the size limit: SIGXFSZ in the job.
        {"killed in the job", "ulimit -c 0\nulimit -f 0\nexec '" + converter_stand_in::RealConverter() + "' \"$@\"\n",
         "Error: resforge ended by signal"},
    };
    const std::string record = RecordPath(dir_.file("AudioRes/AudioRes.twp"));
    for (const Case& c : cases) {
        for (const bool rebuild : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (rebuild ? ", Rebuild" : ", Build"));
            converter_stand_in::ScriptConverter(bin, c.script);
            const IncrementalRun failed = Run(rebuild, tool);
            EXPECT_EQ(failed.exitCode, 1) << failed.Text();
            ASSERT_FALSE(failed.lines.isEmpty());
            EXPECT_TRUE(
                failed.lines.back().startsWith("Information: Tonewright stand-in: 0 of 3 resources converted, "))
                << failed.Text();
            EXPECT_EQ(failed.Count("Information: (unchanged)"), 0) << failed.Text();
            EXPECT_FALSE(failed.lines.filter(c.said).isEmpty()) << failed.Text();
            const std::string log = testing_support::ReadFileText(Out("AudioRes.build.log"));
            EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1), failed.lines.back().toStdString() + "\n");
            Json::Value root;
            std::string reason;
            // None when nothing was ever recorded (a failure changes nothing in an empty record).
            if (fs::exists(record)) {
                EXPECT_EQ(ParseJsonText(testing_support::ReadFileText(record), &root, &reason), E_JsonParse::Parsed)
                    << reason;
            }
            converter_stand_in::UseRealConverter(bin);
            const IncrementalRun next = Run(false, tool);
            EXPECT_EQ(next.exitCode, 0) << next.Text();
            EXPECT_EQ(Converted(next).size(), 3) << next.Text();
            EXPECT_TRUE(Converted(Run(false, tool)).isEmpty());
        }
    }
}

// The journal of a stopped build that is damaged (a line in it, not the last one cut short by the
// stop, or its header) is said and dropped; the build goes on and converts what it cannot prove.
TEST_F(IncrementalBuildTest, ADamagedJournalIsSaidAndDropped) {
    ASSERT_EQ(Run().exitCode, 0);
    const std::string journal = JournalPath(dir_.file("AudioRes/AudioRes.twp"));
    const std::string header =
        "{\"Cleared\":false,\"Converter\":\"x\",\"Folder\":\"" + dir_.file("AudioRes/") + "\",\"Journal\":1}\n";
    struct Case {
        const char* what;
        std::string text;
        const char* said;  // "" for none
    };
    const Case cases[] = {
        {"a damaged line", header + "{\"Output\": 7}\n{\"Output\":\"x\",\"Failed\":true}\n", "its line 2 is damaged"},
        {"no header", "not a journal\n", "its first line is no journal header"},
        {"the last line cut short by the stop", header + "{\"Output\":", ""},
        // A "Failed" the reader cannot take as a boolean is a damaged line, never the build's end.
        {"Failed as a string", header + "{\"Output\":\"x\",\"Failed\":\"yes\"}\n", "its line 2 is damaged"},
        {"Failed as an array", header + "{\"Output\":\"x\",\"Failed\":[1]}\n", "its line 2 is damaged"},
        {"Failed as an object", header + "{\"Output\":\"x\",\"Failed\":{\"a\":true}}\n", "its line 2 is damaged"},
        {"Failed as a number", header + "{\"Output\":\"x\",\"Failed\":1}\n", "its line 2 is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileText(journal, c.text);
        const IncrementalRun run = Run();
        EXPECT_EQ(run.exitCode, 0) << run.Text();
        EXPECT_EQ(run.Count("Warning: " + QString::fromStdString(journal) +
                            ", the journal of a build that was stopped: " + c.said),
                  *c.said ? 1 : 0)
            << run.Text();
        EXPECT_EQ(run.Count("Warning:"), *c.said ? 1 : 0) << run.Text();
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_TRUE(Converted(run).isEmpty()) << run.Text();
    }
}

// A project copied with its outputs and its record (cp -a): the record names the original's
// folder. It is said once to be another folder's and the copy builds as with no record, its
// Rebuild touching nothing of the original's; from then on the copy has a record of its own.
TEST_F(IncrementalBuildTest, ACopiedProjectBuildsAsWithNoRecord) {
    ASSERT_EQ(Run().exitCode, 0);
    const testing_support::TempDir copies;
    const std::string original = dir_.path().string();
    for (const char* copy : {"built", "rebuilt"}) {
        const auto cp = testing_support::RunProgram("/bin/cp", {"-a", original, copies.file(copy)});
        ASSERT_EQ(cp.exitCode, 0) << cp.output;
    }
    for (const bool rebuild : {false, true}) {
        SCOPED_TRACE(rebuild ? "Rebuild" : "Build");
        const std::string copy = copies.file(rebuild ? "rebuilt" : "built");
        const QString tool = QString::fromStdString(testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright");
        const QStringList args = rebuild ? QStringList{"-Hide", "-Build", "-R", "AudioRes.twp"}
                                         : QStringList{"-Hide", "-Build", "AudioRes.twp"};
        IncrementalRun run;
        run.exitCode = tonewright_test::RunPiped(QString::fromStdString(copy + "/AudioRes"), tool, args, &run.lines);
        EXPECT_EQ(run.exitCode, 0) << run.Text();
        EXPECT_EQ(Converted(run).size(), 3) << run.Text();
        EXPECT_EQ(run.Count("Warning:"), 1) << run.Text();
        EXPECT_EQ(run.Count("Warning: " + QString::fromStdString(RecordPath(copy + "/AudioRes/AudioRes.twp")) +
                            " is the record of builds in " + QString::fromStdString(original + "/AudioRes")),
                  1)
            << run.Text();
        for (const char* output : {"Audio_A.md4", "Audio_B.lp8", "Audio_C.p16"})
            EXPECT_TRUE(fs::exists(Out(output))) << "the original's " << output;
        IncrementalRun next;
        next.exitCode = tonewright_test::RunPiped(QString::fromStdString(copy + "/AudioRes"), tool,
                                                  {"-Hide", "-Build", "AudioRes.twp"}, &next.lines);
        EXPECT_TRUE(Converted(next).isEmpty()) << next.Text();
        EXPECT_EQ(next.Count("Warning:"), 0) << next.Text();
    }
}

// The record keeps the converter's version (the name, size and time of every file beside it) once,
// not once a resource; a record of the earlier layout, which did, is still read.
TEST_F(IncrementalBuildTest, TheRecordKeepsTheConverterOnceAndReadsTheEarlierLayout) {
    ASSERT_EQ(Run().exitCode, 0);
    const std::string record = RecordPath(dir_.file("AudioRes/AudioRes.twp"));
    const std::string text = testing_support::ReadFileText(record);
    size_t versions = 0;
    for (size_t at = text.find("resforge:"); at != std::string::npos; at = text.find("resforge:", at + 1)) ++versions;
    EXPECT_EQ(versions, 1u) << text;

    // The same record as the earlier layout writes it: no folder, every entry with the whole text.
    Json::Value root;
    std::string reason;
    ASSERT_EQ(ParseJsonText(text, &root, &reason), E_JsonParse::Parsed) << reason;
    ASSERT_EQ(root["Converters"].size(), 1u) << text;
    const Json::Value converter = root["Converters"][0];
    Json::Value earlier(Json::objectValue);
    earlier["Version"] = 1;
    earlier["Outputs"] = root["Outputs"];
    for (Json::Value& item : earlier["Outputs"]) item["Converter"] = converter;
    WriteFileText(record, WriteJsonText(earlier, true));
    const IncrementalRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_TRUE(Converted(run).isEmpty()) << run.Text();
    EXPECT_EQ(run.Count("Warning:"), 0) << run.Text();
    EXPECT_EQ(run.Count("Information: Tonewright stand-in: 3 of 3 resources unchanged since the last build"), 1);

    // Damaged ones of either layout are no record, said as such.
    struct Case {
        const char* what;
        const Json::Value& layout;
        std::function<void(Json::Value&)> damage;
    };
    const Case cases[] = {
        {"an entry's converter text missing", earlier,
         [](Json::Value& r) { r["Outputs"][0].removeMember("Converter"); }},
        {"a converter numbered past the list", root, [](Json::Value& r) { r["Outputs"][0]["Converter"] = 7; }},
        {"the list of converters missing", root, [](Json::Value& r) { r.removeMember("Converters"); }},
        {"a version of the future", root, [](Json::Value& r) { r["Version"] = 3; }},
    };
    for (const Case& c : cases) {
        Json::Value damaged = c.layout;
        c.damage(damaged);
        WriteFileText(record, WriteJsonText(damaged, true));
        const IncrementalRun broken = Run();
        EXPECT_EQ(broken.Count("Warning: " + QString::fromStdString(record) + " is not a build record"), 1)
            << c.what << "\n"
            << broken.Text();
        EXPECT_EQ(Converted(broken).size(), 3) << c.what;
    }
}

// The build tool before stamped files by their path, size and time only. Its record proves no
// source (each converts once, without a word), but the outputs it names are still known: a
// Rebuild removes them as its own.
TEST_F(IncrementalBuildTest, StampsOfTheEarlierToolConvertOnceAndRemoveQuietly) {
    ASSERT_EQ(Run().exitCode, 0);
    const std::string record = RecordPath(dir_.file("AudioRes/AudioRes.twp"));
    const auto stripStamps = [&] {
        Json::Value root;
        std::string reason;
        ASSERT_EQ(ParseJsonText(testing_support::ReadFileText(record), &root, &reason), E_JsonParse::Parsed) << reason;
        for (Json::Value& item : root["Outputs"]) {
            item.removeMember("Digest");
            for (Json::Value* stamp : {&item["Source"], &item["Made"][0]})
                for (const char* field : {"Change", "Device", "Inode"}) stamp->removeMember(field);
        }
        WriteFileText(record, WriteJsonText(root, true));
    };
    stripStamps();
    const IncrementalRun build = Run();
    EXPECT_EQ(build.exitCode, 0) << build.Text();
    EXPECT_EQ(Converted(build).size(), 3) << build.Text();
    EXPECT_EQ(build.Count("Warning:"), 0) << build.Text();
    EXPECT_TRUE(Converted(Run()).isEmpty());

    stripStamps();
    const IncrementalRun rebuild = Run(true);
    EXPECT_EQ(rebuild.exitCode, 0) << rebuild.Text();
    EXPECT_EQ(rebuild.Count("Warning:"), 0) << rebuild.Text();
    EXPECT_EQ(rebuild.lines.filter(QRegularExpression("^Debug: removed .*, made by an earlier build$")).size(), 3)
        << rebuild.Text();
}

// A source whose times are too close to its conversion's to prove it (an edit within a file
// system's time step leaves them as they were): the record keeps a digest of its content, and
// the content then tells. Once its times are old enough, the stamp alone proves it.
TEST(BuildRecordStamp, ASourceTooRecentForItsTimesIsProvenByItsContent) {
    testing_support::TempDir dir;
    const std::string source = dir.file("take.wav"), output = dir.file("Audio_TAKE.p16");
    WriteFileText(source, "RIFF take one");
    WriteFileText(output, "converted");
    S_ConversionStamp stamp;
    ASSERT_TRUE(StampSource(source, &stamp.source));
    EXPECT_TRUE(stamp.source.Full());
    stamp.sourceDigest = FileDigest(source);
    ASSERT_EQ(stamp.sourceDigest.size(), 21u);
    stamp.settings = "row";
    stamp.converter = "resforge:1:1;";
    S_FileStamp made;
    ASSERT_TRUE(StampFile(output, &made));
    C_BuildRecord record(dir.file("x.build.record"), dir.path().string());
    record.Remember(output, stamp, {made});
    EXPECT_EQ(record.WhyNotCurrent(output, stamp), "");

    // The next build sees the very stamp (a coarse file system) and times now old enough.
    S_ConversionStamp later = stamp;
    later.sourceDigest.clear();
    WriteFileText(source, "RIFF take two");
    std::string error, warning;
    ASSERT_TRUE(record.Save(&error)) << error;
    C_BuildRecord loaded(dir.file("x.build.record"), dir.path().string());
    ASSERT_TRUE(loaded.Load(&warning)) << warning;
    for (const C_BuildRecord* r : {&record, &loaded})
        EXPECT_EQ(r->WhyNotCurrent(output, later), "the source changed within its file system's time step");

    WriteFileText(source, "RIFF take one");
    EXPECT_EQ(loaded.WhyNotCurrent(output, later), "");
    loaded.Settled(output, later);
    WriteFileText(source, "RIFF take two");
    EXPECT_EQ(loaded.WhyNotCurrent(output, later), "") << "settled: the times alone prove it";
    S_ConversionStamp now = later;
    ASSERT_TRUE(StampSource(source, &now.source));
    EXPECT_EQ(loaded.WhyNotCurrent(output, now), "the source changed") << "this file system's own times";
}

// The content digest is XXH3's 64-bit hash with its kind; a record of the tool before kept a bare
// FNV-1a of 16 hex digits, which proves nothing now: that source converts once.
TEST(BuildRecordStamp, TheDigestKeepsItsKindAndAnEarlierKindConvertsOnce) {
    testing_support::TempDir dir;
    const std::string empty = dir.file("empty.wav"), source = dir.file("take.wav"), output = dir.file("Audio_TAKE.p16");
    WriteFileText(empty, "");
    WriteFileText(source, "abc");
    WriteFileText(output, "converted");
    EXPECT_EQ(FileDigest(empty), "xxh3:2d06800538d394c2");
    EXPECT_EQ(FileDigest(source), "xxh3:78af5f94892f3950");
    EXPECT_TRUE(IsCurrentDigestKind(FileDigest(source)));
    EXPECT_FALSE(IsCurrentDigestKind(TextDigest("abc")));
    EXPECT_EQ(TextDigest("abc"), "e16801510db89efd") << "the settings digest the records hold";
    S_ConversionStamp stamp;
    ASSERT_TRUE(StampSource(source, &stamp.source));
    stamp.settings = "row";
    stamp.converter = "resforge:1:1;";
    S_FileStamp made;
    ASSERT_TRUE(StampFile(output, &made));
    for (const auto& [kept, why] :
         {std::pair{TextDigest("abc"), "its digest is of an earlier kind"}, std::pair{FileDigest(source), ""}}) {
        C_BuildRecord record(dir.file("x.build.record"), dir.path().string());
        S_ConversionStamp then = stamp;
        then.sourceDigest = kept;
        record.Remember(output, then, {made});
        S_ConversionStamp now = stamp;
        now.sourceDigest = FileDigest(source);
        EXPECT_EQ(record.WhyNotCurrent(output, now), why) << kept;
    }
}

// A file system whose times prove nothing (FAT and exFAT through their drivers: the change time
// follows the modification time and the inode stays), played by stand-ins for lstat and statfs
// over the test's own folder: a same-size edit with its time put back, or an equal-size take
// copied over the source with its time (cp -p), leaves the whole stamp as it was. There every
// source keeps a digest of its content, however old its times, and the content tells; on a file
// system whose times prove it, the same stamp is taken for proof.
int ChangeFollowsModification(const char* path, struct stat* info) {
    const int got = ::lstat(path, info);
    if (got == 0) info->st_ctim = info->st_mtim;
    return got;
}
int StatfsAs(const char* path, struct statfs* info, unsigned type) {
    const int got = ::statfs(path, info);
    if (got == 0) info->f_type = type;
    return got;
}
// The stand-ins in force for one scope.
class StampCallsInForce {
public:
    explicit StampCallsInForce(S_StampCalls calls) : m_before(SetStampCalls(calls)) {}
    ~StampCallsInForce() { SetStampCalls(m_before); }

private:
    S_StampCalls m_before;
};
int StatfsFat(const char* path, struct statfs* info) { return StatfsAs(path, info, 0x4d44); }
int StatfsExfat(const char* path, struct statfs* info) { return StatfsAs(path, info, 0x2011bab0); }
int StatfsFuse(const char* path, struct statfs* info) { return StatfsAs(path, info, 0x65735546); }
int StatfsExt4(const char* path, struct statfs* info) { return StatfsAs(path, info, 0xef53); }
// An overlay mounted over the test's folder, its lower layer a folder in it ("lower layer", whose
// name mountinfo writes with an escaped space) on a FUSE file system or on ext4: the file system
// of the layer that holds the file tells.
std::string g_overlay, g_lowerLayer;
bool g_metacopy = false;
bool OverlayMountInfo(std::string* text) {
    const auto escaped = [](std::string path) {
        for (size_t at; (at = path.find(' ')) != std::string::npos;) path.replace(at, 1, "\\040");
        return path;
    };
    *text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:40 / " +
        escaped(g_overlay) + " rw,relatime shared:9 - overlay overlay rw,lowerdir=" + escaped(g_lowerLayer) +
        ",upperdir=" + escaped(g_overlay) + "-upper,workdir=/w,uuid=on" + (g_metacopy ? ",metacopy=on" : "") + "\n";
    return true;
}
// The same overlay mounted with metacopy=on: a chmod copies only the metadata up.
bool MetacopyOverlayMountInfo(std::string* text) {
    g_metacopy = true;
    const bool read = OverlayMountInfo(text);
    g_metacopy = false;
    return read;
}
int StatfsOverlayOver(const char* path, struct statfs* info, unsigned layer) {
    const bool inLayer =
        std::string(path).rfind(g_lowerLayer + "/", 0) == 0 || std::string(path).rfind(g_overlay + "-upper/", 0) == 0;
    return StatfsAs(path, info, inLayer ? layer : 0x794c7630);
}
int StatfsOverlayOverFuse(const char* path, struct statfs* info) { return StatfsOverlayOver(path, info, 0x65735546); }
int StatfsOverlayOverExt4(const char* path, struct statfs* info) { return StatfsOverlayOver(path, info, 0xef53); }

TEST(BuildRecordStamp, WhereTimesProveNothingEverySourceIsProvenByItsContent) {
    struct FileSystem {
        const char* name;
        int (*statfs)(const char*, struct statfs*);
        bool timesProve;
        bool (*mountInfo)(std::string*) = OverlayMountInfo;
        bool copiedUp = false;  // the upper layer holds the file too
    };
    const FileSystem systems[] = {
        {"FAT", StatfsFat, false},
        {"exFAT", StatfsExfat, false},
        {"FUSE", StatfsFuse, false},
        {"ext4", StatfsExt4, true},
        {"overlay over FUSE", StatfsOverlayOverFuse, false},
        {"overlay over ext4", StatfsOverlayOverExt4, true},
        {"overlay over ext4, copied up whole", StatfsOverlayOverExt4, true, OverlayMountInfo, true},
        // The upper's file may hold the metadata alone: its times say nothing of the lower's data.
        {"overlay over ext4 with metacopy=on, copied up", StatfsOverlayOverExt4, false, MetacopyOverlayMountInfo, true},
        {"overlay over ext4 with metacopy=on, not copied up", StatfsOverlayOverExt4, true, MetacopyOverlayMountInfo},
    };
    struct Change {
        const char* what;
        std::function<void(const std::string& source, const testing_support::TempDir& dir)> make;
    };
    const Change changes[] = {
        {"a same-size edit with its time put back",
         [](const std::string& source, const testing_support::TempDir&) {
             const auto time = fs::last_write_time(source);
             WriteFileText(source, "RIFF take TWO");
             fs::last_write_time(source, time);
         }},
        {"cp -p of an equal-size take made in the same time step",
         [](const std::string& source, const testing_support::TempDir& dir) {
             WriteFileText(dir.file("other.wav"), "RIFF take two");
             fs::last_write_time(dir.file("other.wav"), fs::last_write_time(source));
             const auto cp = testing_support::RunProgram("/bin/cp", {"-p", dir.file("other.wav"), source});
             ASSERT_EQ(cp.exitCode, 0) << cp.output;
         }},
    };
    const int64_t start =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    for (const FileSystem& system : systems) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(system.name) + ": " + change.what);
            testing_support::TempDir dir;
            const std::string source = dir.file("take.wav"), output = dir.file("Audio_TAKE.p16");
            WriteFileText(source, "RIFF take one");
            // Times long settled before the build.
            fs::last_write_time(source, fs::last_write_time(source) - std::chrono::hours(1));
            WriteFileText(output, "converted");
            g_overlay = dir.path().string();
            g_lowerLayer = dir.file("lower layer");
            fs::create_directories(g_lowerLayer);
            WriteFileText(g_lowerLayer + "/take.wav", "the take as the lower layer holds it");
            if (system.copiedUp) {
                fs::create_directories(g_overlay + "-upper");
                WriteFileText(g_overlay + "-upper/take.wav", "the take as the upper layer holds it");
            }
            const StampCallsInForce calls({ChangeFollowsModification, system.statfs, system.mountInfo});
            EXPECT_EQ(TimesCanProve(source), system.timesProve);
            S_ConversionStamp stamp;
            stamp.settings = "row";
            stamp.converter = "resforge:1:1;";
            ASSERT_TRUE(StampConversionSource(source, start, &stamp));
            EXPECT_EQ(stamp.sourceDigest.empty(), system.timesProve);
            S_FileStamp made;
            ASSERT_TRUE(StampFile(output, &made));
            C_BuildRecord record(dir.file("x.build.record"), dir.path().string());
            record.Remember(output, stamp, {made});
            // A record of the tool before, which kept no digest of a settled source.
            C_BuildRecord earlier(dir.file("y.build.record"), dir.path().string());
            S_ConversionStamp undigested = stamp;
            undigested.sourceDigest.clear();
            earlier.Remember(output, undigested, {made});
            change.make(source, dir);
            S_ConversionStamp now = stamp;
            ASSERT_TRUE(StampConversionSource(source, start, &now));
            EXPECT_EQ(now.source, stamp.source) << "the stand-in's times and inode tell nothing";
            EXPECT_EQ(record.WhyNotCurrent(output, now),
                      system.timesProve ? "" : "the source changed within its file system's time step");
            EXPECT_EQ(earlier.WhyNotCurrent(output, now),
                      system.timesProve ? "" : "its times cannot prove the source and no digest of it was kept");
            fs::remove_all(g_overlay + "-upper");
        }
    }
    // An overlay whose layers are out of sight (a container's root, its layers in the host's
    // folders) proves nothing.
    testing_support::TempDir dir;
    WriteFileText(dir.file("take.wav"), "RIFF");
    g_overlay = dir.path().string();
    g_lowerLayer = "/nowhere/lower";
    const StampCallsInForce calls({nullptr, StatfsOverlayOverExt4, OverlayMountInfo});
    EXPECT_FALSE(TimesCanProve(dir.file("take.wav")));
}

int g_mountReads = 0;
int g_statfsCalls = 0;
bool CountedMountInfo(std::string* text) {
    ++g_mountReads;
    return OverlayMountInfo(text);
}
int CountedStatfs(const char* path, struct statfs* info) {
    ++g_statfsCalls;
    return StatfsOverlayOverExt4(path, info);
}

// A Build on an overlay reads the mount table once for all its sources (stamped before and after
// their conversions), and asks each folder's file system once; an unchanged Build then keeps the
// record as it is, nothing in it having changed.
TEST(BuildRecordStamp, ABuildReadsTheMountTableOnceAndAnUnchangedOneKeepsTheRecord) {
    testing_support::TempDir dir;
    g_overlay = dir.path().string();
    g_lowerLayer = dir.file("lower layer");
    fs::create_directories(g_lowerLayer + "/AudioRes");
    fs::create_directories(dir.file("AudioRes"));
    fs::create_directories(dir.file("delivery"));
    const std::string twp = dir.file("AudioRes/AudioRes.twp");
    std::string rows = "[Resources]\n";
    std::map<Json::UInt, std::string> sources;
    for (Json::UInt i = 0; i < 3; ++i) {
        const std::string name = "s" + std::to_string(i) + ".wav";
        WriteFileText(dir.file("AudioRes/" + name), "RIFF " + name);
        WriteFileText(g_lowerLayer + "/AudioRes/" + name, "RIFF " + name);
        fs::last_write_time(dir.file("AudioRes/" + name), fs::file_time_type::clock::now() - std::chrono::hours(1));
        rows += "Res" + std::to_string(i) + "=" + name + ", 5, 0, 0, 0, 0\n";
        sources[i] = dir.file("AudioRes/" + name);
    }
    WriteFileText(twp, rows);
    S_ToolProject project;
    std::string error;
    ASSERT_TRUE(ReadToolProject(twp, &project, &error)) << error;
    // Times long settled (the change time too): the file systems are asked whether they prove.
    const StampCallsInForce calls({ChangeFollowsModification, CountedStatfs, CountedMountInfo});
    const std::function<void(const std::string&)> print = [](const std::string&) {};
    const auto build = [&] {
        C_IncrementalBuild incremental(project, dir.file("delivery"), false, print);
        std::map<Json::UInt, std::string> queued = sources;
        incremental.Prepare(&queued, buildoutput::C_OutputRules());
        std::map<Json::UInt, std::string> converted;
        for (const auto& [index, found] : queued) {
            converted[index] = incremental.ExpectedOutput(project.resources[index], found);
            WriteFileText(converted[index], "converted");
            incremental.Done(queued, index, converted[index], false);
        }
        incremental.Finish(queued, converted);
        return queued.size();
    };
    g_mountReads = g_statfsCalls = 0;
    EXPECT_EQ(build(), 3u);
    EXPECT_EQ(g_mountReads, 1);
    EXPECT_EQ(g_statfsCalls, 2) << "the overlay's folder and the lower layer's";
    S_FileStamp record;
    ASSERT_TRUE(StampFile(RecordPath(twp), &record));
    g_mountReads = g_statfsCalls = 0;
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(g_mountReads, 1);
    S_FileStamp kept;
    ASSERT_TRUE(StampFile(RecordPath(twp), &kept));
    EXPECT_EQ(kept, record);
    EXPECT_FALSE(fs::exists(JournalPath(twp)));
}

// A file name in another encoding than UTF-8 (Latin-1 here) is kept byte for byte in the record, so
// the next Build finds its output unchanged rather than converting it again every time.
TEST_F(IncrementalBuildTest, ANameOfAnotherEncodingIsUnchangedOnTheNextBuild) {
    const std::string latin1 = "sounds/caf\xE9.wav";
    fs::rename(dir_.file("sounds/c.wav"), dir_.file(latin1));
    rows_[2] = "../" + latin1 + ", 30, 0, 0, 0, 0";
    WriteProject();
    const IncrementalRun first = Run();
    ASSERT_EQ(first.exitCode, 0) << first.Text();
    ASSERT_EQ(Converted(first).size(), 3) << first.Text();
    const IncrementalRun again = Run();
    EXPECT_EQ(again.exitCode, 0) << again.Text();
    EXPECT_TRUE(Converted(again).isEmpty()) << again.Text();
    EXPECT_EQ(again.Count("Information: Tonewright stand-in: 3 of 3 resources unchanged since the last build"), 1);
}

TEST_F(IncrementalBuildTest, RebuildRemovesOnlyWhatEarlierBuildsMade) {
    ASSERT_EQ(Run().exitCode, 0);
    // Every row to another format: the old outputs stay beside the new ones after a Build.
    rows_ = {"../sounds/a.wav, 30, 0, 0, 0, 0", "../sounds/b.wav, 65, 0, 0, 0, 0", "../sounds/c.wav, 2, 0, 0, 0, 0"};
    WriteProject();
    ASSERT_EQ(Run().exitCode, 0);
    for (const char* old : {"Audio_A.md4", "Audio_B.lp8", "Audio_C.p16"}) EXPECT_TRUE(fs::exists(Out(old))) << old;
    // Files no build wrote: one of the same kind, one changed since its build, one elsewhere.
    WriteFileText(Out("Audio_MINE.lp8"), "mine");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteFileText(Out("Audio_C.p16"), "edited by hand");
    WriteFileText(dir_.file("notes.txt"), "keep");

    const IncrementalRun rebuild = Run(true);
    EXPECT_EQ(rebuild.exitCode, 0) << rebuild.Text();
    EXPECT_EQ(Converted(rebuild).size(), 3) << rebuild.Text();
    // The clean-up (five files removed, one kept) is the first part of the progress.
    EXPECT_EQ(rebuild.Count("Information: (6/9) Tonewright stand-in: rebuild: clean-up done"), 1) << rebuild.Text();
    EXPECT_EQ(rebuild.Count("Information: (9/9) "), 1) << rebuild.Text();
    EXPECT_FALSE(fs::exists(Out("Audio_A.md4")));
    EXPECT_FALSE(fs::exists(Out("Audio_B.lp8")));
    for (const char* now : {"Audio_A.p16", "Audio_B.ima", "Audio_C.lp8"}) EXPECT_TRUE(fs::exists(Out(now))) << now;
    EXPECT_EQ(testing_support::ReadFileText(Out("Audio_MINE.lp8")), "mine");
    EXPECT_EQ(testing_support::ReadFileText(Out("Audio_C.p16")), "edited by hand");
    EXPECT_EQ(rebuild.Count("Warning: " + QString::fromStdString(Out("Audio_C.p16"))), 1) << rebuild.Text();
    EXPECT_TRUE(fs::exists(dir_.file("notes.txt")));
    // A Build after the Rebuild converts nothing.
    EXPECT_TRUE(Converted(Run()).isEmpty());
}

// A Rebuild stopped while its converter has the job (a stand-in the test holds): the clean-up is
// the first part of the progress, and the log says what the stopped build did (the outputs it
// removed) and that it was stopped, never what the build before it did.
TEST_F(IncrementalBuildTest, AStoppedRebuildLeavesALogOfWhatItDid) {
    testing_support::TempDir delivery;
    const fs::path bin = delivery.path() / "bin";
    converter_stand_in::InstallTool(bin);
    converter_stand_in::UseRealConverter(bin);
    const std::string tool = (bin / "Tool/Tonewright_V3/Tonewright").string();
    ASSERT_EQ(Run(false, tool).exitCode, 0);
    const std::string log = Out("AudioRes.build.log");
    ASSERT_NE(testing_support::ReadFileText(log).find("3 of 3 resources converted"), std::string::npos);

    const std::string busy = converter_stand_in::HoldConverter(bin);
    platform::PipedProcessOptions options;
    options.workingFolder = dir_.file("AudioRes");
    platform::PipedProcess rebuild;
    std::string error;
    ASSERT_TRUE(rebuild.Start(tool, {"-Hide", "-Build", "-R", "AudioRes.twp"}, options, &error)) << error;
    for (int i = 0; i < 6000 && !fs::exists(busy); ++i) usleep(10000);
    const bool started = fs::exists(busy);
    // As the workbench stops a build: the tool's whole group.
    rebuild.Terminate(SIGTERM);
    const std::string output = rebuild.ReadAll();
    ASSERT_TRUE(started) << "the converter stand-in was never started on the rebuild's job\n" << output;
    EXPECT_EQ(rebuild.Wait().CombinedCode(), 128 + SIGTERM) << output;

    for (const char* removed : {"Audio_A.md4", "Audio_B.lp8", "Audio_C.p16"})
        EXPECT_FALSE(fs::exists(Out(removed))) << removed;
    const QStringList lines =
        QString::fromStdString(testing_support::ReadFileText(log)).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << output;
    EXPECT_EQ(lines.back().toStdString(), StoppedLine(0, 3)) << output;
    EXPECT_NE(output.find(StoppedLine(0, 3)), std::string::npos) << output;
    EXPECT_EQ(lines.filter(QRegularExpression("^Debug: removed .*, made by an earlier build$")).size(), 3) << output;
    EXPECT_TRUE(lines.contains("Information: (3/6) Tonewright stand-in: rebuild: clean-up done")) << output;
    EXPECT_TRUE(lines.filter("resources converted").isEmpty()) << output;
}

// The record is a file anyone can edit: a damaged one converts everything and removes nothing,
// and one naming files outside the output folder (or not "Audio_" files) never removes them.
TEST_F(IncrementalBuildTest, ARecordDecidesNothingOutsideTheOutputs) {
    ASSERT_EQ(Run().exitCode, 0);
    const std::string record = RecordPath(dir_.file("AudioRes/AudioRes.twp"));
    WriteFileText(record, "{ not json");
    IncrementalRun damaged = Run(true);
    EXPECT_EQ(damaged.exitCode, 0) << damaged.Text();
    EXPECT_EQ(damaged.Count("Warning: " + QString::fromStdString(record) + " is not a build record"), 1)
        << damaged.Text();
    EXPECT_EQ(Converted(damaged).size(), 3);
    EXPECT_TRUE(fs::exists(Out("Audio_A.md4")));

    WriteFileText(dir_.file("precious.txt"), "x");
    WriteFileText(Out("settings.ini"), "y");
    S_FileStamp outside, plain;
    ASSERT_TRUE(StampFile(dir_.file("precious.txt"), &outside));
    ASSERT_TRUE(StampFile(Out("settings.ini"), &plain));
    C_BuildRecord forged(record, dir_.file("AudioRes"));
    forged.Remember(outside.path, {}, {outside});
    forged.Remember(plain.path, {}, {plain});
    std::string error;
    ASSERT_TRUE(forged.Save(&error)) << error;
    ASSERT_EQ(Run(true).exitCode, 0);
    EXPECT_TRUE(fs::exists(dir_.file("precious.txt")));
    EXPECT_TRUE(fs::exists(Out("settings.ini")));
}

// The record goes in place together with the build log: a record that cannot be kept is said,
// the build still succeeds, and the log holds the warning beside the summary.
TEST_F(IncrementalBuildTest, ARecordThatCannotBeKeptIsSaidAndLogged) {
    const std::string record = RecordPath(dir_.file("AudioRes/AudioRes.twp"));
    fs::create_directories(record);  // a folder where the record goes
    const IncrementalRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_EQ(Converted(run).size(), 3);
    EXPECT_EQ(run.Count("Warning: cannot keep the record of this build"), 1) << run.Text();
    EXPECT_TRUE(fs::is_directory(record));
    const std::string log = testing_support::ReadFileText(Out("AudioRes.build.log"));
    EXPECT_NE(log.find("Warning: cannot keep the record of this build"), std::string::npos) << log;
    EXPECT_NE(log.find("Information: Tonewright stand-in: 3 of 3 resources converted, 0 errors"), std::string::npos)
        << log;

    // Once it can be kept again, the next Build writes it and converts everything once more.
    fs::remove(record);
    const IncrementalRun next = Run();
    EXPECT_EQ(next.exitCode, 0) << next.Text();
    EXPECT_EQ(Converted(next).size(), 3);
    EXPECT_TRUE(fs::is_regular_file(record));
    EXPECT_TRUE(Converted(Run()).isEmpty());
}

// The files a build leaves beside the tool project, its record and its log, replace a link
// planted at their names: what the link points to, outside the project, is left as it was.
TEST_F(IncrementalBuildTest, TheRecordAndTheLogReplaceALinkAtTheirNames) {
    testing_support::TempDir outside;
    const std::string record = RecordPath(dir_.file("AudioRes/AudioRes.twp")), log = Out("AudioRes.build.log");
    WriteFileText(outside.file("record.txt"), "outside record");
    WriteFileText(outside.file("log.txt"), "outside log");
    fs::create_symlink(outside.file("record.txt"), record);
    fs::create_symlink(outside.file("log.txt"), log);
    const IncrementalRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_EQ(Converted(run).size(), 3);
    for (const std::string& path : {record, log}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_TRUE(fs::is_regular_file(path));
    }
    EXPECT_EQ(testing_support::ReadFileText(outside.file("record.txt")), "outside record");
    EXPECT_EQ(testing_support::ReadFileText(outside.file("log.txt")), "outside log");
    EXPECT_EQ(testing_support::FolderEntries(outside.path()), (std::set<std::string>{"log.txt", "record.txt"}));
    // The record kept is this build's own: the next Build converts nothing.
    EXPECT_TRUE(Converted(Run()).isEmpty());
}

// A device, a FIFO or a socket at the log's name is neither replaced nor written into: the build
// says why the log is not written and leaves the thing as it was. (A link there is replaced, above.)
TEST_F(IncrementalBuildTest, ALogNameThatIsNoFileIsLeftAsItWas) {
    const std::string log = Out("AudioRes.build.log");
    for (const testing_support::SpecialTarget& target : testing_support::kSpecialTargets) {
        if (target.kind == testing_support::E_Special::LinkToDevice) continue;
        SCOPED_TRACE(target.name);
        testing_support::TempDir scratch;
        if (const std::string why = testing_support::MakeSpecial(target.kind, log, scratch); !why.empty()) {
            std::cout << "[  SKIPPED ] " << target.name << ": " << why << "\n";
            continue;
        }
        const std::string state = testing_support::SpecialState(log);
        const IncrementalRun run = Run();
        EXPECT_EQ(run.exitCode, 1) << run.Text();
        // The tool project is named relative to the folder the tool runs in, and so is its log.
        EXPECT_EQ(run.Count(QString("Error: cannot write AudioRes.build.log: ") + target.said), 1) << run.Text();
        EXPECT_EQ(testing_support::SpecialState(log), state);
        fs::remove(log);
    }
}

}  // namespace
