// The resource page's project actions on real files: open, save (keys in number order, every
// other line kept, nothing written when nothing changed, an unread list never overwritten),
// Save As / Duplicate and import (the rows found from the new place, the files copied on request),
// the empty-list warning of a build, the build's results and the locate road, and the DoAction
// table.
#include "outside/Respane/BuildReport.h"
#include "outside/Respane/ResourceDispatch.h"
#include "outside/Respane/ResourceProject.h"
#include "buildoutput/BuildLines.h"
#include "outside/Tonewright/StopLog.h"
#include "platform/ProfileFile.h"

#include "ResourceFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace respane;
using namespace respane_test;
using testing_support::ReadFileText;
using testing_support::WriteFileText;

namespace {

class ResourceProjectTest : public testing::Test {
protected:
    ResourceProjectTest() : project_(table_, &log_, &hooks_) {}

    // The rows of a tool project as the build tool reads them, with the files it finds.
    std::vector<std::string> FoundFiles(const std::string& twp) {
        S_ToolProject read;
        std::string error;
        EXPECT_TRUE(ReadToolProject(twp, &read, &error)) << error;
        const auto links = LinkedResources(read);
        std::vector<std::string> found;
        for (const S_ToolResource& res : read.resources) found.push_back(FindResource(read, links, res.file));
        return found;
    }

    testing_support::TempDir dir_;
    ResourceTable table_;
    RecordingLog log_;
    RecordingHooks hooks_;
    ResourceProject project_;
};

// A list another window saved after this one read it: a save asks, and keeps it, reloads it or
// overwrites it as answered; other sections written meanwhile (the wave-table page's keys) do not count.
TEST_F(ResourceProjectTest, AListChangedOnDiskIsNeverOverwrittenUnasked) {
    const std::string sbp = MakeProject(dir_.path(), "Demo", kFive);
    const std::string twp = (dir_.path() / "Demo/AudioRes/AudioRes.twp").string();
    ASSERT_EQ(project_.Open(Q(sbp)), 1);
    WriteProfileString(twp, "Project", "ResourceDirectory1", "../sounds/,x/");
    table_.Remove({0});
    EXPECT_EQ(project_.Save(0), 1);
    EXPECT_EQ(hooks_.asked, 0);

    // The other window removes the last row and saves.
    std::vector<S_ToolResource> theirs = table_.Entries();
    theirs.pop_back();
    QString why;
    ASSERT_TRUE(WriteResources(Q(twp), theirs, &why)) << why.toStdString();
    const std::string onDisk = ReadFileText(twp);
    ASSERT_TRUE(table_.Edit(0, kColBoost, "1", &why));
    EXPECT_EQ(project_.Save(0), 0);  // kept
    EXPECT_EQ(hooks_.asked, 1);
    EXPECT_EQ(ReadFileText(twp), onDisk);
    EXPECT_TRUE(table_.IsModified());

    hooks_.changedOnDisk = ResourcePageHooks::kOverwriteDisk;
    EXPECT_EQ(project_.Save(0), 1);
    EXPECT_EQ(hooks_.asked, 2);
    EXPECT_NE(ReadFileText(twp).find("Res3="), std::string::npos);

    ASSERT_TRUE(WriteResources(Q(twp), theirs, &why));
    ASSERT_TRUE(table_.Edit(0, kColBoost, "2", &why));
    hooks_.changedOnDisk = ResourcePageHooks::kReloadFromDisk;
    EXPECT_EQ(project_.Save(0), 1);
    EXPECT_EQ(table_.rowCount(), static_cast<int>(theirs.size()));
    EXPECT_FALSE(table_.IsModified());
}

// "No, overwrite it" holds for the save it was given in: a save cancelled after it (by another
// page's question) writes nothing, and the next save asks again before it writes over the list.
TEST_F(ResourceProjectTest, AnOverwriteAnswerHoldsForItsOwnSaveOnly) {
    const std::string sbp = MakeProject(dir_.path(), "Demo", kFive);
    const std::string twp = (dir_.path() / "Demo/AudioRes/AudioRes.twp").string();
    ASSERT_EQ(project_.Open(Q(sbp)), 1);
    std::vector<S_ToolResource> theirs = table_.Entries();
    theirs.pop_back();
    QString why;
    ASSERT_TRUE(WriteResources(Q(twp), theirs, &why)) << why.toStdString();
    const std::string onDisk = ReadFileText(twp);
    ASSERT_TRUE(table_.Edit(0, kColBoost, "1", &why));
    hooks_.changedOnDisk = ResourcePageHooks::kOverwriteDisk;

    const auto ask = [this] {
        int32_t answer = 1;
        DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ASK_BEFORE_SAVE, &answer);
        return answer;
    };
    EXPECT_EQ(ask(), 1);
    EXPECT_EQ(hooks_.asked, 1);
    // Another page kept its file: this save ends here, nothing written.
    EXPECT_EQ(ReadFileText(twp), onDisk);
    EXPECT_EQ(ask(), 1);
    EXPECT_EQ(hooks_.asked, 2) << "the next save asks again";
    EXPECT_EQ(DispatchResourceAction(&project_, PLUGIN_ACTION_SAVE_PROJECT, 0, nullptr), 1);
    EXPECT_EQ(hooks_.asked, 2) << "its own write does not ask a third time";
    EXPECT_NE(ReadFileText(twp).find("Res4="), std::string::npos);

    // Kept: said as the user's choice, not as a failure.
    ASSERT_TRUE(WriteResources(Q(twp), theirs, &why));
    ASSERT_TRUE(table_.Edit(0, kColBoost, "2", &why));
    hooks_.changedOnDisk = ResourcePageHooks::kKeepOnDisk;
    log_.lines.clear();
    EXPECT_EQ(ask(), 0);
    ASSERT_EQ(log_.lines.size(), 1u) << log_.Joined();
    EXPECT_EQ(log_.lines[0].level, PLUGIN_LEVEL_WARNING);
    EXPECT_TRUE(log_.lines[0].text.contains("Save cancelled: the resource list of ")) << log_.Joined();
}

// The host's COMMIT_EDITS reaches the page's open editor: 1 when its value was taken, 0 refused.
TEST_F(ResourceProjectTest, CommitEditsAnswersWhatThePageSays) {
    struct RefusingHooks : RecordingHooks {
        bool CommitPendingEdits() override { return taken; }
        bool taken = true;
    } hooks;
    ResourceProject project(table_, &log_, &hooks);
    for (const bool taken : {true, false}) {
        hooks.taken = taken;
        int32_t answer = 1;
        DispatchResourceAction(&project, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_COMMIT_EDITS, &answer);
        EXPECT_EQ(answer, taken ? 1 : 0);
    }
}

// The LED/PWM text is the host's: one that is not JSON does not keep the list from reading.
TEST_F(ResourceProjectTest, SaveWritesTheRowsInNumberOrderAndKeepsEverythingElse) {
    const std::string sbp = MakeProject(
        dir_.path(), "Demo", "Res2=speech3_8k.wav, 2, 0, 0, 0, 0\nNote=kept\nRes0=speech1_8k.wav, 30, 8000, 0, 0, 0\n",
        "[Json]\nVexilon={ not json\n");
    const std::string twp = (dir_.path() / "Demo/AudioRes/AudioRes.twp").string();
    ASSERT_EQ(project_.Open(Q(sbp)), 1);
    ASSERT_EQ(table_.rowCount(), 2);
    EXPECT_EQ(table_.Entries()[0].file, "speech1_8k.wav");

    // Nothing changed: the file is not written.
    const std::string before = ReadFileText(twp);
    EXPECT_EQ(project_.Save(0), 1);
    EXPECT_EQ(ReadFileText(twp), before);

    QString why;
    ASSERT_TRUE(table_.Edit(1, kColBoost, "-2.5", &why));
    ASSERT_EQ(table_.Add({Q((dir_.path() / "Demo/sounds/speech2_16k.wav").string())}), 1);
    int32_t modified = 0;
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_IS_MODIFIED, &modified);
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(DispatchResourceAction(&project_, PLUGIN_ACTION_SAVE_PROJECT, 0, nullptr), 1);
    EXPECT_FALSE(table_.IsModified());
    EXPECT_EQ(ReadFileText(twp),
              "; the example's tool project\n[Project]\nBodyName=KV3310\nResourceDirectory0=../sounds," +
                  (dir_.path() / "Demo/sounds").string() +
                  "\n\n[Resources]\nNote=kept\nRes0=speech1_8k.wav, 30, 8000, 0, 0, 0\n"
                  "Res1=speech3_8k.wav, 2, 0, -2.5, 0, 0\nRes2=../sounds/speech2_16k.wav, 2, 0, 0, 0, 0\n"
                  "\n[Build]\nSilConEn=0\nSilLen=10\n[Json]\nVexilon={ not json\n");
    EXPECT_EQ(table_.Entries()[1].key, "Res1");
}

TEST_F(ResourceProjectTest, AListThatDidNotReadIsNeverOverwritten) {
    const std::string sbp =
        MakeProject(dir_.path(), "Demo", "Res0=speech1_8k.wav, 30\nRes1=speech2_16k.wav, 2, 0, 0, 0, 0\n");
    const std::string twp = (dir_.path() / "Demo/AudioRes/AudioRes.twp").string();
    const std::string before = ReadFileText(twp);
    EXPECT_EQ(project_.Open(Q(sbp)), 0);
    EXPECT_EQ(table_.rowCount(), 0);
    EXPECT_NE(log_.Joined().find("[Resources] The resource list is not read: [Resources] Res0 needs file"),
              std::string::npos)
        << log_.Joined();
    EXPECT_EQ(table_.Add({Q((dir_.path() / "Demo/sounds/speech2_16k.wav").string())}), 1);
    EXPECT_EQ(project_.Save(0), 0);
    EXPECT_EQ(project_.Save(1), 1);
    EXPECT_EQ(ReadFileText(twp), before);
}

TEST_F(ResourceProjectTest, SaveAsKeepsEveryResourceFoundFromTheNewPlace) {
    const std::string sbp = MakeProject(dir_.path(), "Demo", kFive);
    ASSERT_EQ(project_.Open(Q(sbp)), 1);
    const std::vector<std::string> original = FoundFiles((dir_.path() / "Demo/AudioRes/AudioRes.twp").string());
    ASSERT_EQ(original.size(), 5u);

    for (int copy : {0, 1}) {
        SCOPED_TRACE(copy);
        const std::string name = copy ? "Copied" : "Elsewhere";
        const std::string target = MakeTarget(dir_.path() / "other" / "deeper", name);
        // A file of the same name already in the copy's resource folder is never overwritten.
        const fs::path resource = dir_.path() / "other/deeper" / name / "Resource";
        if (copy) {
            fs::create_directories(resource);
            WriteFileText((resource / "speech3_8k.wav").string(), "mine");
        }
        DuplicateProjectRequest request{Q((dir_.path() / "Demo/").string()),
                                        Q((dir_.path() / "other/deeper" / name).string()), Q(target), copy, 0};
        EXPECT_EQ(DispatchResourceAction(&project_, PLUGIN_ACTION_DUPLICATE_PROJECT,
                                         reinterpret_cast<uintptr_t>(&request), nullptr),
                  1)
            << log_.Joined();
        const std::string newTwp = (dir_.path() / "other/deeper" / name / "AudioRes/AudioRes.twp").string();
        const std::vector<std::string> found = FoundFiles(newTwp);
        ASSERT_EQ(found.size(), 5u);
        const std::string text = ReadFileText(newTwp);
        if (copy == 0) {
            EXPECT_EQ(found, original);
            EXPECT_NE(text.find("Res0=../../../../Demo/sounds/speech1_8k.wav, 30, 8000, 0, 0, 0\n"), std::string::npos)
                << text;
        } else {
            for (size_t i = 0; i < 5; ++i) {
                const fs::path copied = resource / fs::path(original[i]).filename();
                EXPECT_EQ(found[i], i == 2 ? original[i] : copied.string()) << i;
            }
            EXPECT_EQ(ReadFileText((resource / "speech3_8k.wav").string()), "mine");
            EXPECT_NE(log_.Joined().find("speech3_8k.wav is not copied"), std::string::npos) << log_.Joined();
            EXPECT_NE(text.find("Res4=../Resource/speech2_16k.wav, 68, 12000, 0, 0, 0\n"), std::string::npos) << text;
        }
        // The template's other sections stay.
        EXPECT_NE(text.find("[Build]\nSilConEn=0"), std::string::npos) << text;
    }
    // The open project is as it was.
    EXPECT_FALSE(table_.IsModified());
    EXPECT_EQ(project_.ToolProject().toStdString(), (dir_.path() / "Demo/AudioRes/AudioRes.twp").string());
}

TEST_F(ResourceProjectTest, ImportAppendsOrReplaces) {
    const std::string other =
        MakeProject(dir_.path() / "x", "Other", "Res0=speech3_8k.wav, 61, 0, 0, 1, 0\nRes1=lost.wav, 2, 0, 0, 0, 0\n");
    const std::string sbp = MakeProject(dir_.path(), "Demo", kFive);
    ASSERT_EQ(project_.Open(Q(sbp)), 1);
    const QString otherTwp = Q((dir_.path() / "x/Other/AudioRes/AudioRes.twp").string());

    ASSERT_EQ(DispatchResourceAction(&project_, PLUGIN_ACTION_IMPORT_PROJECT, reinterpret_cast<uintptr_t>(&otherTwp),
                                     reinterpret_cast<void*>(intptr_t{0})),
              1);
    ASSERT_EQ(table_.rowCount(), 7);
    EXPECT_EQ(table_.Entries()[5].file, "../../x/Other/sounds/speech3_8k.wav");
    EXPECT_TRUE(table_.Entries()[5].loop);
    EXPECT_EQ(table_.Entries()[6].file, "lost.wav");
    EXPECT_EQ(table_.FoundPath(5).toStdString(), (dir_.path() / "x/Other/sounds/speech3_8k.wav").string());
    EXPECT_TRUE(table_.IsModified());

    const QString otherSbp = Q(other);
    ASSERT_EQ(project_.Import(otherSbp, 1), 1);
    ASSERT_EQ(table_.rowCount(), 2);
    EXPECT_EQ(table_.Entries()[0].format, 61);
}

TEST_F(ResourceProjectTest, AnEmptyListIsABuildWarning) {
    const std::string sbp = MakeProject(dir_.path(), "Demo", "");
    ASSERT_EQ(project_.Open(Q(sbp)), 1);
    int32_t touched = 7;
    EXPECT_EQ(DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_PREPARE_BUILD, &touched), 1);
    EXPECT_EQ(touched, 0);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_EQ(log_.lines[0].message, UWM_OUTPUT_LOG);
    EXPECT_EQ(log_.lines[0].level, PLUGIN_LEVEL_WARNING);
    EXPECT_TRUE(
        log_.lines[0].text.startsWith("[Resources] The resource list is empty: this build converts no resources."));

    ASSERT_EQ(table_.Add({Q((dir_.path() / "Demo/sounds/speech1_8k.wav").string())}), 1);
    EXPECT_EQ(project_.PrepareBuild(&touched), 1);
    EXPECT_EQ(log_.lines.size(), 1u);
}

TEST_F(ResourceProjectTest, BuildResultsAndTheLocateRoad) {
    const std::string sbp = MakeProject(dir_.path(), "Demo", kFive);
    ASSERT_EQ(project_.Open(Q(sbp)), 1);
    const std::string audioRes = (dir_.path() / "Demo/AudioRes/").string();
    WriteFileText(audioRes + "Audio_SPEECH1_8K.p16", std::string(1234, 'x'));
    const std::string sounds = (dir_.path() / "Demo/sounds/").string();

    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{0}));
    EXPECT_TRUE(table_.IsReadOnly());
    EXPECT_FALSE(hooks_.enabled);
    WriteFileText(audioRes + "AudioRes.build.log",
                  "Information: Tonewright stand-in: building AudioRes.twp, 5 resources\n"
                  "Information: (1/5) " +
                      sounds + "speech1_8k.wav -> " + audioRes +
                      "Audio_SPEECH1_8K.p16 (format 6)\n"
                      "Error: AudioRes.twp: Res2: resource \"speech3_8k.wav\" not found\n"
                      "Error: speech2_16k:\tResample rate 99999 Hz is over range. (Range:1 ~ 65535, 0 keeps the rate)\n"
                      "Information: " +
                      buildoutput::SummaryText(1, 5, 4) + "\n");
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{1}));
    EXPECT_FALSE(table_.IsReadOnly());
    EXPECT_TRUE(hooks_.enabled);

    const std::vector<BuildResult>& results = table_.Results();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].kind, BuildResult::kConverted);
    EXPECT_EQ(results[0].text,
              "Audio_SPEECH1_8K.p16, 1234 bytes, P16 (30)");  // the row's job format, not the file's code
    EXPECT_EQ(results[1].kind, BuildResult::kFailed);
    EXPECT_TRUE(results[1].text.startsWith("speech2_16k:\tResample rate 99999")) << results[1].text.toStdString();
    EXPECT_EQ(results[2].text, "AudioRes.twp: Res2: resource \"speech3_8k.wav\" not found");
    EXPECT_EQ(results[3].text, "not converted");
    EXPECT_EQ(results[4].text.toStdString(),
              "speech2_16k:\tResample rate 99999 Hz is over range. (Range:1 ~ 65535, 0 keeps the rate)");

    const auto locate = [&](const char* text) {
        LocateRecord record{};
        record.type = 3;
        std::strncpy(record.text, text, sizeof record.text - 1);
        hooks_.selected = -1;
        DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_LOCATE, &record);
        return hooks_.selected;
    };
    EXPECT_EQ(locate("AudioRes.twp: Res2: resource \"speech3_8k.wav\" not found"), 2);
    EXPECT_EQ(locate("Convert speech3_8k.wav to target format Fail!!!"), 2);
    EXPECT_EQ(locate("(5/5) x -> /p/Audio_SPEECH2_16K.qxa (format 224)"), 4);
    EXPECT_EQ(locate("========== Build started =========="), -1);

    // A log older than the build is not this build's.
    table_.SetResults({});
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{0}));
    fs::last_write_time(audioRes + "AudioRes.build.log", fs::file_time_type::clock::now() - std::chrono::hours(1));
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{1}));
    EXPECT_EQ(table_.Results()[0].kind, BuildResult::kNone);

    // Nor is the log an earlier build left a moment before, there when the build started and as it
    // was at its end (a build that could write nothing in the folder), whatever its time says; one
    // written while the build ran is read.
    const std::string earlier = ReadFileText(audioRes + "AudioRes.build.log");
    WriteFileText(audioRes + "AudioRes.build.log", earlier);
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{0}));
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{1}));
    EXPECT_EQ(table_.Results()[0].kind, BuildResult::kNone);
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{0}));
    WriteFileText(audioRes + "new.log", earlier);  // put in place as the build tool does, by a rename
    fs::rename(audioRes + "new.log", audioRes + "AudioRes.build.log");
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{1}));
    EXPECT_EQ(table_.Results()[0].kind, BuildResult::kConverted);
}

// A Rebuild stopped after its clean-up and one conversion: no row keeps the earlier build's
// result; each says what is on disk now (an output the clean-up removed and that is there again
// was made by the stopped build before it could say so).
TEST_F(ResourceProjectTest, AStoppedRebuildsRowsSayWhatIsOnDisk) {
    const std::string sbp = MakeProject(dir_.path(), "Demo", kFive);
    ASSERT_EQ(project_.Open(Q(sbp)), 1);
    const std::string audioRes = (dir_.path() / "Demo/AudioRes/").string();
    const std::string sounds = (dir_.path() / "Demo/sounds/").string();
    table_.SetResults(std::vector<BuildResult>(5, {BuildResult::kConverted, "Audio_X.p16, 16267 bytes, P16 (30)"}));

    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{0}));
    WriteFileText(audioRes + "Audio_SPEECH1_8K.p16", std::string(1234, 'x'));  // converted before the stop
    WriteFileText(audioRes + "Audio_SPEECH3_8K.lp8", "an earlier build's");    // kept by the clean-up
    WriteFileText(audioRes + "Audio_SPEECH1_8K.ima", std::string(77, 'x'));    // made again, not said before the stop
    WriteFileText(audioRes + "AudioRes.build.log",
                  "Information: Tonewright stand-in: rebuilding AudioRes.twp, 5 resources\n"
                  "Debug: " +
                      buildoutput::RemovedText(audioRes + "Audio_SPEECH2_16K.md4") +
                      "\nDebug: " + buildoutput::RemovedText(audioRes + "Audio_SPEECH1_8K.ima") +
                      "\nInformation: " + buildoutput::CleanedUpText(2) +
                      "\n"
                      "Information: (2/7) Tonewright stand-in: rebuild: clean-up done\n"
                      "Information: " +
                      buildoutput::ProgressText(3, 7, sounds + "speech1_8k.wav", audioRes + "Audio_SPEECH1_8K.p16", 6) +
                      "\n" + StoppedLine(1, 5) + "\n");
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{1}));

    const std::vector<std::pair<BuildResult::Kind, std::string>> expected = {
        {BuildResult::kConverted, "Audio_SPEECH1_8K.p16, 1234 bytes, P16 (30)"},
        {BuildResult::kFailed, "Audio_SPEECH2_16K.md4 removed, not built again: stopped"},
        {BuildResult::kStopped, "Audio_SPEECH3_8K.lp8 of an earlier build, not built again: stopped"},
        {BuildResult::kConverted, "Audio_SPEECH1_8K.ima, 77 bytes, IMA (65), made before the stop"},
        {BuildResult::kFailed, "not built: stopped"},
    };
    ASSERT_EQ(table_.Results().size(), expected.size());
    for (size_t row = 0; row < expected.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table_.Results()[row].kind, expected[row].first);
        EXPECT_EQ(table_.Results()[row].text.toStdString(), expected[row].second);
    }
}

// A build stopped before it looked at the rows (a second Stop, soon after the Build): a row it did
// not look at keeps the conversion it showed (made by the build before, itself stopped), as the
// build left its output as it was; a row it said it converts again, or one after its job was made,
// says what is on disk.
TEST_F(ResourceProjectTest, AStopBeforeTheRowsWereLookedAtKeepsWhatTheyShowed) {
    const std::string sbp = MakeProject(dir_.path(), "Demo", kFive);
    ASSERT_EQ(project_.Open(Q(sbp)), 1);
    const std::string audioRes = (dir_.path() / "Demo/AudioRes/").string();
    const std::string sounds = (dir_.path() / "Demo/sounds/").string();
    WriteFileText(audioRes + "Audio_SPEECH1_8K.p16", std::string(1234, 'x'));
    WriteFileText(audioRes + "Audio_SPEECH2_16K.md4", std::string(99, 'x'));
    WriteFileText(audioRes + "Audio_SPEECH3_8K.lp8", "an earlier build's");
    const std::string earlier0 = "Audio_SPEECH1_8K.p16, 1234 bytes, P16 (30)";
    const std::string earlier1 = "Audio_SPEECH2_16K.md4, 99 bytes, MD4 (5)";
    const std::string start =
        "Information: Tonewright stand-in: building AudioRes.twp, 5 resources\n"
        "Debug: the work of a build that was stopped is recorded\n";
    const std::string again =
        "Debug: " + buildoutput::ConvertedAgainText(sounds + "speech2_16k.wav", "its source changed") + "\n";
    const std::string job = "Debug: " + std::string(buildoutput::kJobDocument) + "{}\n";
    struct Case {
        const char* what;
        std::string log;
        bool keeps0, keeps1;
    };
    const Case cases[] = {
        {"stopped at its start", start, true, true},
        {"stopped while it looked", start + again, true, false},
        {"stopped after its job was made", start + again + job, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table_.SetResults({{BuildResult::kConverted, Q(earlier0)}, {BuildResult::kConverted, Q(earlier1)}});
        DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{0}));
        WriteFileText(audioRes + "AudioRes.build.log", c.log + StoppedLine(0, 5) + "\n");
        DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(intptr_t{1}));
        const std::vector<BuildResult>& results = table_.Results();
        ASSERT_EQ(results.size(), 5u);
        EXPECT_EQ(results[0].text.toStdString(),
                  c.keeps0 ? earlier0 : "Audio_SPEECH1_8K.p16 of an earlier build, not built again: stopped");
        EXPECT_EQ(results[1].text.toStdString(),
                  c.keeps1 ? earlier1 : "Audio_SPEECH2_16K.md4 of an earlier build, not built again: stopped");
        EXPECT_EQ(results[1].kind, c.keeps1 ? BuildResult::kConverted : BuildResult::kStopped);
        // No conversion shown before: what is on disk.
        EXPECT_EQ(results[2].text, "Audio_SPEECH3_8K.lp8 of an earlier build, not built again: stopped");
        EXPECT_EQ(results[3].text, "not built: stopped");
    }
}

TEST_F(ResourceProjectTest, SearchFoldersHandedOverThroughThePageStayAsTheyAre) {
    SearchDirBlock block{};
    block.count = 1;
    block.folders[0][0] = u'/';
    block.folders[0][1] = u's';
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_DIRS, &block);
    EXPECT_EQ(block.count, 1);
    EXPECT_EQ(block.folders[0][1], u's');
    int32_t mode = 5;
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_MODE, &mode);
    EXPECT_EQ(mode, 1);  // the page takes the edit commands its edit state names (Undo)
    int32_t bits = 5;
    DispatchResourceAction(&project_, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_EDIT_STATE, &bits);
    EXPECT_EQ(bits, 0);
    // Without an open project a save has nothing to do and succeeds.
    EXPECT_EQ(DispatchResourceAction(&project_, PLUGIN_ACTION_SAVE_PROJECT, 0, nullptr), 1);
    EXPECT_EQ(DispatchResourceAction(nullptr, PLUGIN_ACTION_SAVE_PROJECT, 0, nullptr), 0);
}

}  // namespace
