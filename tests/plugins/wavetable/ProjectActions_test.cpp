/*
 * Tests ProjectActions, which opens a project, applies the wave table to it, prepares a build,
 * duplicates a project and imports one, all against a temporary project. The project is a .sbp
 * project file whose PrjPath names a .twp tool project. The fixture lays out that folder tree and
 * points the setup at a template, the reader folder, a recording log sink and a recording page.
 * Actions() builds ProjectActions lazily over the fixture's table, saved copy, mode, modified flag
 * and attached block, so a test that swaps tpl_ or setup_ resets actions_ first. Checks read keys
 * back with GetProfileString, scan logged lines and compare recorded page calls. A few cases fork
 * a child that drops to user 65534, so folder permissions apply even when the tests run as root.
 */
#include "plugins/wavetable/ProjectActions.h"
#include "plugins/wavetable/WaveTableJson.h"
#include "platform/ProfileFile.h"

#include "ReplaceChecks.h"
#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <functional>
#include <iostream>

using namespace wavetable;
using testing_support::TempDir;
using wavetable_test::RecordingSink;

namespace {

namespace fs = std::filesystem;

// Section name used in both the tool project and the project file for the table's File1 and
// ExtFile1 keys, as the checks below read them.
constexpr char kTable[] = "Audio - Internal Instrument Definition Table File";

// Page double: most hooks append a string to `calls` in the order they arrive, TableChanged only
// bumps `changes`, and ConvertEditorText succeeds or fails as `convertible` says.
class ProjectActionsRecordingPage : public ProjectPageHooks {
public:
    void StopPreparation() override { calls.push_back("stop"); }
    void RebuildTree() override { calls.push_back("rebuild"); }
    void SelectInstrumentsItem() override {}
    // Recorded as "notify <code> <value>", e.g. code 21 with value 1 gives "notify 21 1", the form
    // OpenRulesAndToolProjectPath compares against.
    void NotifyPage(int32_t code, intptr_t value) override {
        calls.push_back("notify " + std::to_string(code) + " " + std::to_string(value));
    }
    void OnSampleSelected(int32_t position) override { calls.push_back(wavetable_test::SampleReport(position)); }
    void OnPaneChanged(PaneKind pane, int32_t index, bool forced) override {
        calls.push_back(wavetable_test::PaneReport(pane, index, forced));
    }
    void StartPreparation() override { calls.push_back("start"); }
    void TableChanged() override { ++changes; }
    void ResetPage() override { calls.push_back("reset page"); }
    // When `convertible` is false the table is left as it was and false comes back, which is how
    // ForcedApplyOfTextThatDoesNotConvert makes a text-mode apply fail.
    bool ConvertEditorText(WaveTableDb* table) override {
        if (!convertible) return false;
        *table = converted;
        return true;
    }
    void StoreExpandState(WaveTableDb*) override {}
    void SetPreviewSubFolder(const QString& name) override { previewFolder = name; }

    std::vector<std::string> calls;
    int changes = 0;
    // Starts true, so editor text converts to `converted` unless a test says otherwise.
    bool convertible = true;
    WaveTableDb converted;
    QString previewFolder;
};

// Links in "<twp folder>/Links"; file links renamed "LNK_<name>"; aliases fail with two lines.
class TestLinkManager : public ILinkManager {
public:
    void SetCleanupOnExit(int32_t) override {}
    void ClearAll() override {}
    void ClearAliasCache() override {}
    void ClearLinkLists() override {}
    void DiscardPath(QString) override {}
    void DeleteWrittenFiles() override {}
    void SetLinkFolder(QString folder) override { linkFolder = folder; }
    void SortSubstitutions() override {}
    QString GetLinkFolder() override { return linkFolder; }
    QString MakeLinkName(QString path) override { return path; }
    int32_t GetShortAlias(QString, QString*, QString) override { return 0; }
    // The folder is "Links" beside the path it is given; with the tool project proj/Audio/Game.twp
    // that is proj/Audio/Links, as the alias test expects. It answers 1 when mkpath succeeds,
    // which includes a folder that already exists.
    int32_t CreateLinkFolder(QString projectFile, QString* folder) override {
        *folder = QFileInfo(projectFile).absolutePath() + "/Links";
        return QDir().mkpath(*folder) ? 1 : 0;
    }
    // Every record's linkName gets the "LNK_" prefix, so the sample "piano" becomes "LNK_piano",
    // the text the file-link check later finds in the .idt.
    int32_t CreateFileLinks(std::vector<FileLinkRecord>* records, QString*) override {
        for (FileLinkRecord& record : *records) record.linkName = "LNK_" + record.linkName;
        return 1;
    }
    int32_t CreateFileLink(QString, QString, FileLinkRecord*) override { return 0; }
    // Always fails, with an error holding a CRLF break, an empty line and a trailing newline; the
    // caller is expected to log it as exactly two lines, "first problem" and "second problem", so
    // empty pieces must be dropped.
    int32_t CreateFolderAliases(std::vector<FolderAliasPair>*, QString* error) override {
        *error = "first problem\r\n\nsecond problem\n";
        return 0;
    }
    int32_t WriteMappingFile(QString) override { return 0; }
    int32_t MapBack(QString, QString*) override { return 0; }
    int32_t CreateLink(const char16_t*, const char16_t*, int32_t) override { return 0; }

    // Set by SetLinkFolder, so a test can see which folder the preparation chose.
    QString linkFolder;
};

// Template parsed from the shipped template text, with no error target passed.
PropertyTemplate Shipped() {
    PropertyTemplate tpl;
    tpl.LoadText(ShippedTemplateText(), nullptr);
    return tpl;
}

// Template whose only JSON member is SupportProperty, e.g. "14,15,16" yields
// {"SupportProperty":"14,15,16"}; the settings test uses it to switch single properties on and
// off.
PropertyTemplate SupportOnly(const char* support) {
    PropertyTemplate tpl;
    tpl.LoadText(QByteArray("{\"SupportProperty\":\"") + support + "\"}", nullptr);
    return tpl;
}

// proj/Game.sbp -> proj/Audio/Game.twp; one sample proj/Sounds/piano.wav.
class ProjectActionsTest : public ::testing::Test, protected wavetable_test::EventApp {
protected:
    // The tool project starts with a stale ResourceDirectory7, which the first apply must remove,
    // and the project file's PrjPath has a relative part and then an absolute part. The members
    // are constructed before this body runs, so dir_ already exists and setup_ can take pointers
    // to the other members.
    ProjectActionsTest() {
        fs::create_directories(root() / "Audio");
        fs::create_directories(root() / "Sounds");
        testing_support::WriteFileText((root() / "Sounds" / "piano.wav").string(), "RIFF");
        testing_support::WriteFileText(twp(), "[Project]\nName=Game\nResourceDirectory7=old,/old\n");
        testing_support::WriteFileText(sbp(), "[TonewrightPrj]\nPrjPath=Audio/Game.twp," + twp() + "\n");
        setup_.tpl = &tpl_;
        setup_.reader = {QString::fromStdString(testing_support::BinDir()), nullptr};
        setup_.log = &sink_;
        setup_.page = &page_;
    }

    // Every file of the project lives under "proj" inside the temporary folder, so paths can be
    // built both relative and absolute.
    fs::path root() const { return dir_.path() / "proj"; }
    std::string sbp() const { return (root() / "Game.sbp").string(); }
    std::string twp() const { return (root() / "Audio" / "Game.twp").string(); }
    QString Q(const fs::path& p) const { return QString::fromStdString(p.string()); }
    std::string Twp(const char* section, const char* key) { return GetProfileString(twp(), section, key, "<none>"); }

    // Built on first use from the fixture's fields, so later changes to db_, modified_ or
    // attached_ are seen through the pointers. Changes to setup_ or tpl_ only take effect after
    // actions_.reset(). actions_ is the last member, so it is destroyed before anything its
    // pointers refer to.
    ProjectActions& Actions() {
        if (!actions_)
            actions_ = std::make_unique<ProjectActions>(ProjectPageState{&db_, &saved_, &mode_, &modified_, &attached_},
                                                        setup_);
        return *actions_;
    }

    // Replaces the search folders with Sounds alone and adds one instrument at index 0, holding
    // piano.wav with key 60 over the range 60 to 72; the table only resolves while Sounds is
    // searched.
    void AddPiano() {
        InstrumentEntry ins;
        ins.index = 0;
        WaveEntry wave;
        wave.title = "piano";
        wave.extension = ".wav";
        wave.key = wave.lowPitch = 60;
        wave.highPitch = 72;
        ins.samples.push_back(wave);
        db_.instruments.push_back(ins);
        db_.searchDirs = {Q(root() / "Sounds")};
    }

    // Matches a substring of any logged line, so prefixes such as "[MIDI Wave Table] " need not be
    // spelled out.
    bool HasLine(const QString& text) const {
        for (const auto& line : sink_.lines)
            if (line.text.contains(text)) return true;
        return false;
    }

    TempDir dir_;
    PropertyTemplate tpl_ = Shipped();
    RecordingSink sink_;
    ProjectActionsRecordingPage page_;
    ProjectActionsSetup setup_;
    WaveTableDb db_, saved_;
    // modified_ starts at 1, so the table counts as changed until a successful apply clears it.
    int32_t mode_ = 0, modified_ = 1;
    // Null until ASearchFolderTooLongToShareIsNamed attaches a block for the open to fill.
    SearchDirBlock* attached_ = nullptr;
    std::unique_ptr<ProjectActions> actions_;
};

// Each supported property gates its own key. With "14" present, format 0 writes IDTFormat "14",
// format 1 writes "2" and format 2 writes nothing. Generate 1 writes WTBL_GEN "1", while 0 and 7
// both write "0". The default table is written as given, e.g. -2 stays "-2". With "14" alone,
// WTBL_GEN and DefaultWaveTable stay absent.
TEST_F(ProjectActionsTest, SettingKeysFollowTheSupportedProperties) {
    struct Case {
        const char* support;
        double format, generate, defaultTable;
        const char *idtFormat, *wtblGen, *defaultWaveTable;
    };
    const Case cases[] = {
        {"14,15,16", 0, 1, 3, "14", "1", "3"},       {"14,15,16", 1, 0, 0, "2", "0", "0"},
        {"14,15,16", 2, 7, -2, "<none>", "0", "-2"}, {"15,16", 0, 1, 5, "<none>", "1", "5"},
        {"14", 1, 1, 5, "2", "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.support) + " " + std::to_string(c.format));
        // Each case starts from a bare tool project, so no key from the case before can pass the
        // check.
        testing_support::WriteFileText(twp(), "[Project]\n");
        tpl_ = SupportOnly(c.support);
        // The swapped template is only seen by a new ProjectActions.
        actions_.reset();
        ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
        // Set after the open, because the open replaces the table. The first value, 5, is the same
        // in every case and is not checked.
        db_.settingValues = {5, c.format, c.generate, c.defaultTable};
        EXPECT_EQ(Actions().ApplyToProject(nullptr, 0), 1);
        EXPECT_EQ(Twp("DefaultCodecSettings", "IDTFormat"), c.idtFormat);
        EXPECT_EQ(Twp("DefaultCodecSettings", "WTBL_GEN"), c.wtblGen);
        EXPECT_EQ(Twp("SynthLibConfigInfo", "DefaultWaveTable"), c.defaultWaveTable);
    }
}

// The first apply writes File1 into the tool project and records the JSON as ExtFile1 in the
// project file only. A later apply also writes ExtFile1 into the tool project, relative to the
// tool project's folder.
TEST_F(ProjectActionsTest, FirstApplyWritesFile1AndTheSecondExtFile1) {
    AddPiano();
    // Kept aside because the open replaces db_; it is put back after the open.
    const WaveTableDb table = db_;
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    EXPECT_EQ(Actions().Paths().toolProject, QString::fromStdString(twp()));
    EXPECT_EQ(page_.previewFolder.size() > 0, true);
    db_ = table;
    modified_ = 1;

    ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 1);
    EXPECT_EQ(Twp(kTable, "File1"), "QxTemplateIDT.idt," + (root() / "Audio" / "QxTemplateIDT.idt").string());
    EXPECT_EQ(Twp(kTable, "ExtFile1"), "<none>");
    // The stale ResourceDirectory7 is gone, and Sounds takes slot 1 as "relative,absolute", each
    // ending in a slash.
    EXPECT_EQ(Twp("Project", "ResourceDirectory7"), "<none>");
    EXPECT_EQ(Twp("Project", "ResourceDirectory1"), "../Sounds/," + (root() / "Sounds").string() + "/");
    EXPECT_EQ(Twp("Project", "Name"), "Game");
    EXPECT_TRUE(fs::exists(root() / "Audio" / "QxTemplateIDT.idt"));
    EXPECT_TRUE(fs::exists(root() / "QxTemplateIDT.json"));
    EXPECT_EQ(GetProfileString(sbp(), kTable, "ExtFile1", ""),
              "QxTemplateIDT.json," + (root() / "QxTemplateIDT.json").string());
    // A successful apply clears the modified flag and makes the saved copy equal the table.
    EXPECT_EQ(modified_, 0);
    EXPECT_EQ(saved_, db_);
    EXPECT_TRUE(HasLine("Apply MIDI wave table setting successfully."));

    // A planted slot-3 key shows whether the next successful apply clears the old search folder
    // keys.
    WriteProfileString(twp(), "Project", "ResourceDirectory3", "x");
    db_.searchDirs.clear();
    // With no search folder the piano sample cannot be found, so the apply refuses.
    ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 0);  // piano is no longer found
    db_.searchDirs = table.searchDirs;
    ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 1);
    EXPECT_EQ(Twp(kTable, "ExtFile1"), "../QxTemplateIDT.json," + (root() / "QxTemplateIDT.json").string());
    EXPECT_EQ(Twp("Project", "ResourceDirectory3"), "<none>");

    // The table comes back on the next open, from the project file's ExtFile1.
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    // The reopened table holds the one piano instrument, read from the JSON the project file
    // names.
    EXPECT_EQ(db_.instruments.size(), 1u);
    EXPECT_EQ(Actions().Paths().waveTableJson, Q(root() / "QxTemplateIDT.json"));
}

// The folder the tool project's own ResourceDirectory0 names, however spelled, is not written again
// as a search folder, by a save or by a build's preparation; the others follow it from 1.
TEST_F(ProjectActionsTest, TheFirstResourceFolderIsNotWrittenTwice) {
    AddPiano();
    fs::create_directories(root() / "More");
    const WaveTableDb table = db_;
    // Three spellings of the same folder: "relative,absolute", relative only, and an absolute path
    // that passes through "..". Each should be recognised as Sounds.
    for (const std::string& first :
         {"../Sounds," + (root() / "Sounds").string(), std::string("../Sounds/"),
          (root() / "Audio" / ".." / "Sounds").string() + "/," + (root() / "Sounds").string()}) {
        SCOPED_TRACE(first);
        testing_support::WriteFileText(twp(), "[Project]\nResourceDirectory0=" + first + "\nResourceDirectory1=x\n");
        actions_.reset();
        ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
        db_ = table;
        // The search folders become Sounds then More; since Sounds is the folder
        // ResourceDirectory0 already names, More is the one that lands in slot 1 and slot 2 stays
        // empty.
        db_.searchDirs << Q(root() / "More");
        ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 1);
        // Slot 0 keeps its text exactly as written, whichever spelling was used.
        EXPECT_EQ(Twp("Project", "ResourceDirectory0"), first);
        EXPECT_EQ(Twp("Project", "ResourceDirectory1"), "../More/," + (root() / "More").string() + "/");
        EXPECT_EQ(Twp("Project", "ResourceDirectory2"), "<none>");
        // The build's folders (no alias made here) keep the same rule.
        TestLinkManager links;
        // GUI mode with a link manager lets PrepareBuild run; with this double the alias step
        // fails and writes no alias.
        Actions().SetHost(PLUGIN_SUPPORT_GUI_MODE, &links);
        int32_t touched = 0;
        ASSERT_EQ(Actions().PrepareBuild(&touched), 1);
        EXPECT_EQ(Twp("Project", "ResourceDirectory1"), "../More/," + (root() / "More").string() + "/");
        EXPECT_EQ(Twp("Project", "ResourceDirectory2"), "<none>");
    }
}

// Passing an existing path is refused with exactly one line in the output log. Applying with no
// project opened fails because no tool project path is known.
TEST_F(ProjectActionsTest, ApplyRefusesAnExistingPathAndAMissingToolProject) {
    const QString existing = QString::fromStdString(sbp());
    EXPECT_EQ(Actions().ApplyToProject(&existing, 0), 0);
    ASSERT_EQ(sink_.lines.size(), 1u);
    EXPECT_EQ(sink_.lines[0].text, "[MIDI Wave Table] Apply MIDI wave table setting failed.");
    EXPECT_EQ(sink_.lines[0].message, UWM_OUTPUT_LOG);
    EXPECT_EQ(Actions().ApplyToProject(nullptr, 0), 0);
    EXPECT_TRUE(HasLine("Apply MIDI wave table setting failed. Can't find Tonewright project path."));
}

// Runs `body` in a child process that has dropped to the unprivileged user and group 65534, where
// folder permissions hold (root writes into read-only folders); what the body returns comes back.
// Empty with `skip` set when the child cannot become that user or reach `fixture`; a child that
// dies answers a line saying so.
std::string AsUnprivilegedUser(const fs::path& fixture, const std::function<std::string()>& body, std::string* skip) {
    constexpr uid_t kNobody = 65534;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        *skip = "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    // In the child: the supplementary groups are cleared first, then the group id, then the user
    // id. This order matters, because once the user id is no longer root the process cannot change
    // its groups.
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string answer;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            answer = std::string("skip:cannot become user 65534: ") + std::strerror(errno);
        else if (::access(fixture.c_str(), R_OK | W_OK | X_OK) != 0)
            answer = "skip:user 65534 cannot reach " + fixture.string() + ": " + std::strerror(errno);
        else answer = "ran:" + body();
        // Loops because a pipe write may take only part of the text; on an error it stops and the
        // parent gets what arrived.
        for (size_t at = 0; at < answer.size();) {
            const ssize_t n = ::write(pipeFds[1], answer.data() + at, answer.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char buffer[4096];
    // Reads until end of file, appending each chunk of up to 4096 bytes.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An answer starting "ran:" returns what the body said, with the four-character prefix cut
    // off.
    if (answer.rfind("ran:", 0) == 0) return answer.substr(4);
    if (answer.rfind("skip:", 0) == 0) {
        *skip = answer.substr(5);
        return {};
    }
    return "<the child ended without an answer, status " + std::to_string(status) + ">";
}

// Gives the fixture below `top` to user 65534, `top`'s own folder included; the reason when it cannot.
std::string GiveToUnprivilegedUser(const fs::path& top) {
    constexpr uid_t kNobody = 65534;
    // The top folder is changed on its own, since recursive_directory_iterator does not list its
    // root.
    if (::chown(top.c_str(), kNobody, kNobody) != 0)
        return "cannot give " + top.string() + " away: " + std::strerror(errno);
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        // lchown changes a link itself and not its target. The loop stops at the first entry it
        // cannot change and says which one.
        if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0)
            return "cannot give " + entry.path().string() + " away: " + std::strerror(errno);
    }
    return {};
}

// A write the apply cannot make is refused with the file and the system's reason. A read-only
// folder is tried as an unprivileged user when the tests run as root.
TEST_F(ProjectActionsTest, ApplyFailuresNameTheFileAndTheReason) {
    const std::string link = (root() / "link").string();
    const struct {
        const char* name;
        bool needsPermissions;  // root writes into read-only folders
        bool toolProjectKept;   // refused before the tool project is written
        std::function<void()> arrange;
        std::function<std::string()> reason;  // after "Apply MIDI wave table setting failed. "
    } cases[] = {
        {"read-only tool project folder", true, true,
         [&] { fs::permissions(root() / "Audio", fs::perms::owner_write, fs::perm_options::remove); },
         [&] { return "Can't write the file (cannot create a file beside " + twp() + ": Permission denied)."; }},
        {"the JSON's name is a folder", false, false,
         [&] { fs::create_directories(root() / "link" / "QxTemplateIDT.json"); },
         [&] { return "Can't write the file (cannot replace " + link + "/QxTemplateIDT.json: Is a directory)."; }},
        {"the link folder holding the project and its JSON is gone", false, true,
         [&] { fs::remove_all(root() / "link"); },
         [&] {
             // The link folder holding the project file and where the JSON would go is removed, so
             // the write names both the JSON and the missing project file.
             return "Can't write the file (cannot write " + link + "/QxTemplateIDT.json: the project file " + link +
                    "/Game.sbp is gone: No such file or directory).";
         }},
        {"the .idt's name is a folder", false, false,
         [&] { fs::create_directories(root() / "Audio" / "QxTemplateIDT.idt"); },
         [&] {
             return "Can't write the file (cannot replace " + (root() / "Audio" / "QxTemplateIDT.idt").string() +
                    ": Is a directory).";
         }},
    };
    // Collects cases that could not run as 65534, so the other cases still run and the skip is
    // reported once at the end.
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The project is opened from a folder of its own, as a link folder holds it.
        fs::create_directories(root() / "link");
        // The project file in the link folder names the real tool project by absolute path in both
        // parts of PrjPath.
        testing_support::WriteFileText(link + "/Game.sbp", "[TonewrightPrj]\nPrjPath=" + twp() + "," + twp() + "\n");
        testing_support::WriteFileText(twp(), "[Project]\nName=Game\n");
        db_ = WaveTableDb{};
        AddPiano();
        const WaveTableDb table = db_;
        ASSERT_EQ(Actions().OpenProject(Q(root() / "link" / "Game.sbp")), 1);
        db_ = table;
        sink_.lines.clear();
        // The arrangement runs inside the lambda, so in the forked case the read-only change is
        // made by 65534 on a folder it owns. A success is turned into a marker line that the check
        // for "succeeded" catches.
        const auto apply = [&] {
            c.arrange();
            std::string lines = Actions().ApplyToProject(nullptr, 0) == 0 ? "" : "<the apply succeeded>\n";
            for (const auto& line : sink_.lines) lines += line.text.toStdString() + "\n";
            return lines;
        };
        std::string lines;
        // Only the permission case needs another user, and only when the effective user is root.
        if (c.needsPermissions && ::geteuid() == 0) {
            std::string skip = GiveToUnprivilegedUser(dir_.path());
            if (skip.empty()) lines = AsUnprivilegedUser(dir_.path(), apply, &skip);
            // Runs whether or not the child ran, since the handover changed the owner of the
            // temporary folder.
            ASSERT_EQ(::chown(dir_.path().c_str(), 0, 0), 0);  // the folder the fixture removes is root's again
            if (!skip.empty()) {
                skipped += std::string(c.name) + ": " + skip + "\n";
                continue;
            }
        } else {
            lines = apply();
        }
        // Each reason follows the common failure prefix, so the check is a substring of the
        // collected lines.
        const std::string expected = "[MIDI Wave Table] Apply MIDI wave table setting failed. " + c.reason() + "\n";
        EXPECT_NE(lines.find(expected), std::string::npos) << lines;
        EXPECT_EQ(lines.find("succeeded"), std::string::npos) << lines;
        // For the cases refused before the tool project is written, its text must still be the two
        // lines written above.
        if (c.toolProjectKept) {
            EXPECT_EQ(testing_support::ReadFileText(twp()), "[Project]\nName=Game\n");
        }
        // Restores write permission and removes what the case planted, so the next case starts
        // from the same tree.
        fs::permissions(root() / "Audio", fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root() / "Audio" / "QxTemplateIDT.idt");
        fs::remove_all(root() / "link");
    }
    if (!skipped.empty()) GTEST_SKIP() << "not tried as an unprivileged user:\n" << skipped;
}

// With GUI mode the apply leaves the build inputs out: no slot-1 key and no .idt, only the JSON.
// PrepareBuild then writes both, makes the link folder and reports the alias error.
TEST_F(ProjectActionsTest, FolderAliasesLeaveTheBuildInputToPrepareBuild) {
    AddPiano();
    const WaveTableDb table = db_;
    TestLinkManager links;
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    db_ = table;
    Actions().SetHost(PLUGIN_SUPPORT_GUI_MODE, &links);  // folder aliases, no file links

    ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 1);
    EXPECT_EQ(Twp("Project", "ResourceDirectory1"), "<none>");
    EXPECT_FALSE(fs::exists(root() / "Audio" / "QxTemplateIDT.idt"));
    EXPECT_TRUE(fs::exists(root() / "QxTemplateIDT.json"));

    // Starts at -1, so the check sees that PrepareBuild set it.
    int32_t touched = -1;
    sink_.lines.clear();
    EXPECT_EQ(Actions().PrepareBuild(&touched), 1);
    EXPECT_EQ(touched, 1);
    EXPECT_EQ(links.linkFolder, Q(root() / "Audio" / "Links"));
    EXPECT_EQ(Twp("Project", "ResourceDirectory1"), "../Sounds/," + (root() / "Sounds").string() + "/");
    EXPECT_TRUE(fs::exists(root() / "Audio" / "QxTemplateIDT.idt"));
    // The alias error's two lines arrive as separate warnings in the debug log, with the line
    // breaks and the empty line gone.
    ASSERT_EQ(sink_.lines.size(), 2u);
    EXPECT_EQ(sink_.lines[0].text, "[MIDI Wave Table] first problem");
    EXPECT_EQ(sink_.lines[1].text, "[MIDI Wave Table] second problem");
    EXPECT_EQ(sink_.lines[1].message, UWM_DEBUG_LOG);
    EXPECT_EQ(sink_.lines[1].level, PLUGIN_LEVEL_WARNING);

    // File links win: the link folder is the only resource folder and the .idt names links.
    Actions().SetHost(PLUGIN_SUPPORT_FILE_LINKS | PLUGIN_SUPPORT_FOLDER_ALIASES, &links);
    EXPECT_EQ(Actions().PrepareBuild(&touched), 1);
    EXPECT_EQ(Twp("Project", "ResourceDirectory1"), "Links/," + (root() / "Audio" / "Links").string() + "/");
    EXPECT_EQ(Twp("Project", "ResourceDirectory2"), "<none>");
    const std::string idt = testing_support::ReadFileText((root() / "Audio" / "QxTemplateIDT.idt").string());
    // The .idt is rebuilt from the file-link records, so it names the "LNK_" link of the piano
    // sample.
    EXPECT_NE(idt.find("LNK_piano"), std::string::npos);

    // Without a link bit nothing is prepared, and the keys stay deleted.
    Actions().SetHost(0, nullptr);
    EXPECT_EQ(Actions().PrepareBuild(&touched), 0);
    EXPECT_EQ(touched, 0);
    // The keys the file-link build wrote are gone, and this preparation does not write them again.
    EXPECT_EQ(Twp("Project", "ResourceDirectory1"), "<none>");
}

// The .idt the page generates, at an apply and before a build, replaces a link planted at its
// name: the file the link points to, outside the project, keeps its bytes and its mode.
TEST_F(ProjectActionsTest, TheGeneratedIdtReplacesALinkAtItsName) {
    AddPiano();
    const WaveTableDb table = db_;
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    db_ = table;
    testing_support::TempDir outside;
    const std::string victim = outside.file("victim.idt");
    const fs::path idt = root() / "Audio" / "QxTemplateIDT.idt";
    testing_support::WriteFileText(victim, "victim");
    // The target is read-only, so writing through the link would also have to change its mode, and
    // the check below would show it.
    fs::permissions(victim, fs::perms::owner_read);
    TestLinkManager links;
    // Two writers of the .idt: a plain apply, and a build preparation under GUI mode, which writes
    // the build's .idt.
    const std::function<int32_t()> writers[] = {
        [&] { return Actions().ApplyToProject(nullptr, 0); },
        [&] {
            Actions().SetHost(PLUGIN_SUPPORT_GUI_MODE, &links);  // folder aliases: the build's .idt
            int32_t touched = 0;
            return Actions().PrepareBuild(&touched);
        },
    };
    for (const auto& write : writers) {
        // Each round plants a new link at the .idt's name pointing outside the project.
        fs::remove(idt);
        fs::create_symlink(victim, idt);
        ASSERT_EQ(write(), 1);
        EXPECT_FALSE(fs::is_symlink(idt));
        // The replacement is a real file holding generated text with "INS" in it.
        EXPECT_NE(testing_support::ReadFileText(idt.string()).find("INS"), std::string::npos);
        EXPECT_EQ(testing_support::ReadFileText(victim), "victim");
        EXPECT_EQ(fs::status(victim).permissions(), fs::perms::owner_read);
    }
}

// ResourceDirectory1 to 50 are the page's: a folder listed there by hand is still dropped, but the
// apply and the build say which key went and which of the tool project's resources were found there.
TEST_F(ProjectActionsTest, AHandListedResourceFolderIsDroppedWithAWarning) {
    AddPiano();
    const WaveTableDb table = db_;
    fs::create_directories(root() / "Extra");
    fs::create_directories(root() / "Own");
    // bell and horn live in Extra, own.wav in Own and beside.wav beside the tool project. The tool
    // project's resources name all four, one of them as "sub\horn.wav".
    for (const char* file : {"Extra/bell.wav", "Extra/horn.wav", "Own/own.wav", "Audio/beside.wav"})
        testing_support::WriteFileText((root() / file).string(), "RIFF");
    const std::string extra = "../Extra/," + (root() / "Extra").string() + "/";
    const std::string head = "[Project]\nResourceDirectory0=../Own/\nResourceDirectory1=../Sounds/\n";
    // horn is listed under a subfolder yet is reported as found in Extra, so the lookup in a
    // dropped folder goes by the last part of each resource name. beside.wav and piano.wav are not
    // in Extra and are not named.
    const std::string resources =
        "[Resources]\nRes0=bell.wav, 5, 8000, 0, 0, 0\nRes1=sub\\horn.wav, 2, 0, 0, 0, 0\n"
        "Res2=beside.wav, 2, 0, 0, 0, 0\nRes3=piano.wav, 2, 0, 0, 0, 0\n";
    testing_support::WriteFileText(twp(), head + "ResourceDirectory2=" + extra + "\n" + resources);
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    db_ = table;
    sink_.lines.clear();
    ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 1);
    const QString dropped = QString::fromStdString(
        "[MIDI Wave Table] ResourceDirectory2=" + extra +
        " of the tool project is dropped: ResourceDirectory1 to 50 are the wave table's search folders (list a folder "
        "of your own as ResourceDirectory0). Resources found there: bell.wav, horn.wav.");
    // Every warning must go to the output log, and the dropped slot must be the only warning.
    std::vector<QString> warnings;
    for (const auto& line : sink_.lines) {
        if (line.level != PLUGIN_LEVEL_WARNING) continue;
        EXPECT_EQ(line.message, UWM_OUTPUT_LOG);
        warnings.push_back(line.text);
    }
    EXPECT_EQ(warnings, std::vector<QString>{dropped});
    EXPECT_EQ(Twp("Project", "ResourceDirectory2"), "<none>");
    // ResourceDirectory0 is the user's own and is kept as written.
    EXPECT_EQ(Twp("Project", "ResourceDirectory0"), "../Own/");

    // The build drops it likewise (the link folder and the search folders pass without a word);
    // a folder that is gone has served nothing.
    TestLinkManager links;
    Actions().SetHost(PLUGIN_SUPPORT_FILE_LINKS, &links);
    // A slot pointing at a folder that does not exist, to check the "nothing found" ending.
    WriteProfileString(twp(), "Project", "ResourceDirectory3", "../Gone/");
    int32_t touched = 0;
    sink_.lines.clear();
    ASSERT_EQ(Actions().PrepareBuild(&touched), 1);
    // Extra was already dropped by the apply, so the only line here is about ../Gone/.
    ASSERT_EQ(sink_.lines.size(), 1u);
    EXPECT_EQ(sink_.lines[0].level, PLUGIN_LEVEL_WARNING);
    EXPECT_TRUE(
        sink_.lines[0].text.startsWith("[MIDI Wave Table] ResourceDirectory3=../Gone/ of the tool project is "
                                       "dropped"));
    EXPECT_TRUE(sink_.lines[0].text.endsWith("No resource was found there.")) << sink_.lines[0].text.toStdString();
    sink_.lines.clear();
    // The Gone key was deleted by the first build, so a second one has nothing to warn about.
    ASSERT_EQ(Actions().PrepareBuild(&touched), 1);
    EXPECT_TRUE(sink_.lines.empty()) << sink_.lines[0].text.toStdString();
}

// A device, a FIFO or a socket at the name of the build's instrument table fails the preparation
// with its kind named, and stays as it was.
TEST_F(ProjectActionsTest, PrepareBuildNamesWhatStandsAtTheTableName) {
    AddPiano();
    const WaveTableDb table = db_;
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    db_ = table;
    TestLinkManager links;
    Actions().SetHost(PLUGIN_SUPPORT_GUI_MODE, &links);
    const std::string idt = (root() / "Audio" / "QxTemplateIDT.idt").string();
    // Each special kind is made at the .idt's name. A kind that cannot be made here gives a
    // reason, is reported as skipped and is passed over.
    for (const testing_support::SpecialTarget& target : testing_support::kSpecialTargets) {
        SCOPED_TRACE(target.name);
        // A link at the name is replaced (TheGeneratedIdtReplacesALinkAtItsName).
        if (target.kind == testing_support::E_Special::LinkToDevice) continue;
        fs::remove(idt);
        if (const std::string why = testing_support::MakeSpecial(target.kind, idt, dir_); !why.empty()) {
            std::cout << "[  SKIPPED ] " << target.name << ": " << why << "\n";
            continue;
        }
        // A snapshot of what stands at the name, compared afterwards to show it was not changed.
        const std::string state = testing_support::SpecialState(idt);
        sink_.lines.clear();
        int32_t touched = -1;
        // The preparation fails but still reports that it touched the build, and the log names the
        // path and what stands there.
        EXPECT_EQ(Actions().PrepareBuild(&touched), 0);
        EXPECT_EQ(touched, 1);
        EXPECT_TRUE(HasLine(QString::fromStdString("The build's instrument table is left as it is: cannot write " +
                                                   idt + ": " + target.said)))
            << (sink_.lines.empty() ? "" : sink_.lines.back().text.toStdString());
        EXPECT_EQ(testing_support::SpecialState(idt), state);
    }
    // With the name free again the same preparation succeeds, so the failures came only from the
    // special files.
    fs::remove(idt);
    int32_t touched = -1;
    EXPECT_EQ(Actions().PrepareBuild(&touched), 1);
}

// A search folder longer than the pages' shared slots comes back cut, and its samples are not
// found: taking the table says so, naming the folder; a folder that fits says nothing.
TEST_F(ProjectActionsTest, ASearchFolderTooLongToShareIsNamed) {
    AddPiano();
    // The root, a folder name of kSearchDirChars 'd's and "/Sounds" are together longer than a
    // shared slot can hold.
    const QString deep = Q(root()) + "/" + QString(kSearchDirChars, u'd') + "/Sounds";
    db_.searchDirs << deep;
    const WaveTableDb table = db_;
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    db_ = table;
    modified_ = 1;
    ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 1);
    // An attached block makes the open copy the search folders into it, where the long one is cut.
    auto block = std::make_unique<SearchDirBlock>();
    attached_ = block.get();
    sink_.lines.clear();
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    // The table itself keeps the full path; only the shared copy is cut.
    ASSERT_EQ(db_.searchDirs, table.searchDirs);
    ASSERT_EQ(sink_.lines.size(), 1u);
    EXPECT_EQ(sink_.lines[0].level, PLUGIN_LEVEL_ERROR);
    EXPECT_TRUE(sink_.lines[0].text.contains(QStringLiteral("The search folder %1 is %2 characters long; the pages "
                                                            "share search folders of at most 519 characters")
                                                 .arg(deep)
                                                 .arg(deep.size())))
        << sink_.lines[0].text.toStdString();
    // Both search folders, Sounds and the long one, are counted in the block.
    EXPECT_EQ(block->count, 2);
}

// Without an opened project no tool project path is known, so the preparation fails and touches
// nothing.
TEST_F(ProjectActionsTest, PrepareBuildWithoutToolProjectFails) {
    int32_t touched = -1;
    EXPECT_EQ(Actions().PrepareBuild(&touched), 0);
    EXPECT_EQ(touched, 0);
    EXPECT_TRUE(HasLine("Can't find Tonewright project path."));
}

TEST_F(ProjectActionsTest, OpenRulesAndToolProjectPath) {
    // A .uvprojx without its settings file: 0 and the page reset.
    testing_support::WriteFileText((root() / "Chip.uvprojx").string(), "<Project/>");
    // Two instruments, so the check below shows the failed open empties the table.
    db_.instruments.resize(2);
    EXPECT_EQ(Actions().OpenProject(Q(root() / "Chip.uvprojx")), 0);
    EXPECT_TRUE(db_.instruments.empty());
    EXPECT_EQ(modified_, 0);
    EXPECT_TRUE(Actions().Paths().projectFile.isEmpty());
    // The failed open ends by notifying code 21 with 0.
    EXPECT_EQ(page_.calls.back(), "notify 21 0");

    // With it, the settings file is the project file.
    testing_support::WriteFileText((root() / "Sonavek.settings").string(), "[TonewrightPrj]\nPrjPath=Audio/Game.twp\n");
    EXPECT_EQ(Actions().OpenProject(Q(root() / "Chip.uvprojx")), 1);
    EXPECT_EQ(Actions().Paths().projectFile, Q(root() / "Sonavek.settings"));
    EXPECT_EQ(Actions().Paths().foreignProject, Q(root() / "Chip.uvprojx"));
    // The open ends with "start", then notify 21 with 1, then notify 6.
    const std::vector<std::string> tail(page_.calls.end() - 3, page_.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"start", "notify 21 1", "notify 6 0"}));
    // A .txt path is not an accepted project file.
    EXPECT_EQ(Actions().OpenProject(Q(root() / "Game.txt")), 0);

    // Relative part first when it exists, else the absolute part.
    const std::string cwd = fs::current_path().string();
    testing_support::WriteFileText(sbp(), "[TonewrightPrj]\nPrjPath=Audio/Game.twp,/nowhere/Other.twp\n");
    // The relative part resolves against the project file's folder and exists, so it wins over the
    // absolute /nowhere path.
    EXPECT_EQ(ReadToolProjectPath(QString::fromStdString(sbp())), QString::fromStdString(twp()));
    testing_support::WriteFileText(sbp(), "[TonewrightPrj]\nPrjPath=Gone/Game.twp," + twp() + "\n");
    // The relative part does not exist, so the absolute part is used.
    EXPECT_EQ(ReadToolProjectPath(QString::fromStdString(sbp())), QString::fromStdString(twp()));
    // A project file that does not exist gives an empty path.
    EXPECT_EQ(ReadToolProjectPath(Q(root() / "missing.sbp")), QString());
    EXPECT_EQ(fs::current_path().string(), cwd);
}

TEST_F(ProjectActionsTest, ForcedApplyOfTextThatDoesNotConvert) {
    AddPiano();
    const WaveTableDb table = db_;
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    db_ = table;
    // Mode 1 makes the apply take the table from the page's editor text, which this page refuses
    // to convert.
    mode_ = 1;
    page_.convertible = false;

    EXPECT_EQ(Actions().ApplyToProject(nullptr, 0), 0);
    EXPECT_FALSE(fs::exists(root() / "Audio" / "QxTemplateIDT.idt"));

    // Without link bits the unchanged table is written and the writes decide.
    EXPECT_EQ(Actions().ApplyToProject(nullptr, 1), 1);
    EXPECT_EQ(db_.instruments, table.instruments);
    EXPECT_TRUE(fs::exists(root() / "Audio" / "QxTemplateIDT.idt"));
    EXPECT_TRUE(fs::exists(root() / "QxTemplateIDT.json"));

    // With a link bit the result stays 0: no JSON, no ExtFile1 in the project file.
    fs::remove(root() / "QxTemplateIDT.json");
    WriteProfileString(sbp(), kTable, nullptr, nullptr);
    TestLinkManager links;
    Actions().SetHost(PLUGIN_SUPPORT_FOLDER_ALIASES, &links);
    // A forced apply with a link bit still fails, writing neither the JSON nor ExtFile1.
    EXPECT_EQ(Actions().ApplyToProject(nullptr, 1), 0);
    EXPECT_FALSE(fs::exists(root() / "QxTemplateIDT.json"));
    EXPECT_EQ(GetProfileString(sbp(), kTable, "ExtFile1", "<none>"), "<none>");
}

// A table file that did not read is never overwritten: a plain save stops with a reason, a forced
// one moves it aside under a free name (reported) and writes the table in its place.
TEST_F(ProjectActionsTest, AnUnreadableTableFileIsNeverOverwritten) {
    // 1001 nested arrays, deeper than the reader will go.
    const std::string deep = "{\"IDT_Instruments\":" + std::string(1001, '[') + std::string(1001, ']') + "}";
    const struct {
        const char* name;
        std::string text;  // empty: a FIFO
    } cases[] = {{"truncated", "{\"IDT_Instruments\":[{\"Instrument_Index\":3,\"WaveInfo\":[{\"Wave_FileName\":\"pia"},
                 {"nested past the bound", deep},
                 {"wrong type", "{\"IDT_Instruments\":[{\"Instrument_Index\":\"five\"}]}"},
                 {"a FIFO", ""}};
    const fs::path json = root() / "QxTemplateIDT.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the table file and both names for set-aside files left by the case before.
        for (const char* name : {"QxTemplateIDT.json", "QxTemplateIDT.unread.json", "QxTemplateIDT.unread2.json"})
            fs::remove(root() / name);
        if (c.text.empty()) {
            // A FIFO is not read as a file; its mode 0600 lets only the test's user open it.
            ASSERT_EQ(::mkfifo(json.c_str(), 0600), 0);
        } else {
            testing_support::WriteFileText(json.string(), c.text);
        }
        // An earlier set-aside file already holds the first free name, so the next one must be
        // taken.
        testing_support::WriteFileText((root() / "QxTemplateIDT.unread.json").string(), "an older one");
        wavetable_test::RecordingPrompt prompt;
        setup_.prompt = &prompt;
        actions_.reset();
        sink_.lines.clear();
        ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
        // The reader explains the failure once, in a box.
        EXPECT_EQ(prompt.boxes.size(), 1u) << "the reader said why";

        EXPECT_EQ(Actions().ApplyToProject(nullptr, 0), 0);
        EXPECT_TRUE(
            HasLine(QStringLiteral("The wave table file %1 could not be read; it is kept as it is.").arg(Q(json))));
        // A FIFO's content is not read back, since opening it would wait for a writer.
        if (!c.text.empty()) {
            EXPECT_EQ(testing_support::ReadFileText(json.string()), c.text);
        }

        AddPiano();
        // A forced save moves the unread file to unread2, leaves unread untouched and writes the
        // table.
        EXPECT_EQ(Actions().ApplyToProject(nullptr, 1), 1);
        const fs::path aside = root() / "QxTemplateIDT.unread2.json";
        EXPECT_TRUE(HasLine(
            QStringLiteral("The wave table file %1 could not be read; it is kept as %2.").arg(Q(json), Q(aside))));
        if (c.text.empty()) {
            EXPECT_TRUE(fs::is_fifo(aside));
        } else {
            EXPECT_EQ(testing_support::ReadFileText(aside.string()), c.text);
        }
        EXPECT_EQ(testing_support::ReadFileText((root() / "QxTemplateIDT.unread.json").string()), "an older one");
        WaveTableDb read;
        // The new file reads cleanly and holds the table that was just saved.
        ASSERT_EQ(ReadWaveTableJson(Q(json), &prompt, &read), 1);
        EXPECT_EQ(read.instruments, db_.instruments);

        // The file is ours now: the next save replaces it as usual.
        EXPECT_EQ(Actions().ApplyToProject(nullptr, 0), 1);
        // No further set-aside file is made once the file was written here.
        EXPECT_FALSE(fs::exists(root() / "QxTemplateIDT.unread3.json"));
        // Empties the table, so the next case's open starts clean.
        db_.Reset();
    }
}

// A table file changed on disk since it was read or written here is never written over unasked:
// the page asks, and Cancel keeps every file as it is, No overwrites, Yes reads it again.
TEST_F(ProjectActionsTest, ATableFileChangedOnDiskIsNotWrittenOverUnasked) {
    AddPiano();
    const WaveTableDb table = db_;
    const std::string json = (root() / "QxTemplateIDT.json").string();
    for (const pluginbase::E_ChangedOnDisk answer :
         {pluginbase::kKeepOnDisk, pluginbase::kOverwriteDisk, pluginbase::kReloadFromDisk}) {
        SCOPED_TRACE(static_cast<int>(answer));
        fs::remove(json);
        wavetable_test::RecordingPrompt prompt;
        setup_.prompt = &prompt;
        actions_.reset();
        sink_.lines.clear();
        ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
        db_ = table;
        ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 1);
        // The second save finds the file exactly as this code wrote it, so there is nothing to
        // ask.
        ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 1) << "its own file, unchanged: no question";
        EXPECT_TRUE(prompt.changedAsked.isEmpty());

        WaveTableDb other = table;
        // One key changed from 60 to 62 makes the disk copy differ from what was written here.
        other.instruments[0].samples[0].key = 62;
        const std::string theirs = WaveTableJsonText(other, Q(root()) + "/").toStdString();
        testing_support::WriteFileText(json, theirs);
        const std::string twpBefore = testing_support::ReadFileText(twp());
        prompt.changedOnDisk = answer;
        modified_ = 1;
        // Keep cancels the save and returns 0; Overwrite and Reload both return 1.
        EXPECT_EQ(Actions().ApplyToProject(nullptr, 0), answer == pluginbase::kKeepOnDisk ? 0 : 1);
        EXPECT_EQ(prompt.changedAsked, QStringList{"The wave table " + Q(json)});
        // Overwrite writes the table over the changed file, so reading it back gives the original
        // instruments.
        if (answer == pluginbase::kOverwriteDisk) {
            WaveTableDb read;
            ASSERT_EQ(ReadWaveTableJson(Q(json), &prompt, &read), 1);
            EXPECT_EQ(read.instruments, table.instruments);
            continue;
        }
        // Keep and Reload both leave the changed JSON and the tool project as they were.
        EXPECT_EQ(testing_support::ReadFileText(json), theirs);
        EXPECT_EQ(testing_support::ReadFileText(twp()), twpBefore);
        // Keep is reported as a cancelled save, with no failure line and no error level, and the
        // table is not changed.
        if (answer == pluginbase::kKeepOnDisk) {
            // The user's choice, not a failure: no "Apply ... failed" and nothing in red.
            EXPECT_TRUE(HasLine(QStringLiteral("Save cancelled: the wave table file %1 was changed on disk after it "
                                               "was read here; it is kept as it is.")
                                    .arg(Q(json))));
            EXPECT_FALSE(HasLine(QStringLiteral("Apply MIDI wave table setting failed.")));
            for (const auto& line : sink_.lines) EXPECT_NE(line.level, PLUGIN_LEVEL_ERROR) << line.text.toStdString();
            EXPECT_EQ(db_.instruments, table.instruments);
        } else {
            // Reload takes the disk version into the table, copies it to saved_ and clears the
            // modified flag. The next save finds nothing to ask about.
            EXPECT_TRUE(
                HasLine(QStringLiteral("The wave table was reloaded from %1; the changes made here are dropped.")
                            .arg(Q(json))));
            EXPECT_EQ(db_.instruments, other.instruments);
            EXPECT_EQ(saved_, db_);
            EXPECT_EQ(modified_, 0);
            prompt.changedAsked.clear();
            ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 1) << "what was reloaded is as read";
            EXPECT_TRUE(prompt.changedAsked.isEmpty());
        }
    }
}

// "No, overwrite it" holds for the save it was given in: when that save is cancelled after the
// question (another page kept its file), the next save asks again before it writes.
TEST_F(ProjectActionsTest, AnOverwriteAnswerHoldsForItsOwnSaveOnly) {
    AddPiano();
    const WaveTableDb table = db_;
    const std::string json = (root() / "QxTemplateIDT.json").string();
    wavetable_test::RecordingPrompt prompt;
    setup_.prompt = &prompt;
    actions_.reset();
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    db_ = table;
    ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 1);
    WaveTableDb other = table;
    other.instruments[0].samples[0].key = 62;
    const std::string theirs = WaveTableJsonText(other, Q(root()) + "/").toStdString();
    testing_support::WriteFileText(json, theirs);
    prompt.changedOnDisk = pluginbase::kOverwriteDisk;
    modified_ = 1;

    // AskBeforeSave asks and returns 1 without writing. The second call asks again, and the
    // ApplyToProject after it uses that answer instead of asking once more.
    EXPECT_EQ(Actions().AskBeforeSave(), 1);
    EXPECT_EQ(prompt.changedAsked.size(), 1);
    EXPECT_EQ(testing_support::ReadFileText(json), theirs) << "the question alone writes nothing";
    EXPECT_EQ(Actions().AskBeforeSave(), 1);
    EXPECT_EQ(prompt.changedAsked.size(), 2) << "the next save asks again";
    EXPECT_EQ(Actions().ApplyToProject(nullptr, 0), 1);
    EXPECT_EQ(prompt.changedAsked.size(), 2) << "its own write does not ask a third time";
    EXPECT_NE(testing_support::ReadFileText(json), theirs);
}

// A tool project that is there but cannot be read is never replaced by the keys alone.
TEST_F(ProjectActionsTest, AnUnreadableToolProjectIsNotWrittenOver) {
    AddPiano();
    const WaveTableDb table = db_;
    fs::remove(twp());
    // A FIFO at the tool project's name exists but cannot be read as a project.
    ASSERT_EQ(::mkfifo(twp().c_str(), 0600), 0);
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    db_ = table;
    EXPECT_EQ(Actions().ApplyToProject(nullptr, 0), 0);
    EXPECT_TRUE(HasLine(QStringLiteral("Can't read Tonewright project %1.").arg(QString::fromStdString(twp()))));
    TestLinkManager links;
    Actions().SetHost(PLUGIN_SUPPORT_FOLDER_ALIASES, &links);
    int32_t touched = 0;
    // The build preparation refuses too, leaving the FIFO in place and no JSON written.
    EXPECT_EQ(Actions().PrepareBuild(&touched), 0);
    EXPECT_TRUE(fs::is_fifo(twp()));
    EXPECT_FALSE(fs::exists(root() / "QxTemplateIDT.json"));
}

TEST_F(ProjectActionsTest, DuplicateWithResourcesGetsItsOwnFiles) {
    AddPiano();
    const WaveTableDb table = db_;
    ASSERT_EQ(Actions().OpenProject(QString::fromStdString(sbp())), 1);
    db_ = table;

    const fs::path copy = dir_.path() / "copy";
    fs::create_directories(copy / "Audio");
    testing_support::WriteFileText((copy / "Audio" / "Copy.twp").string(), "[Project]\n");
    // The copy's project file names its tool project by a relative path only.
    testing_support::WriteFileText((copy / "Copy.sbp").string(), "[TonewrightPrj]\nPrjPath=Audio/Copy.twp\n");
    // The open project already has its files: the duplicate must not point at them.
    ASSERT_EQ(Actions().ApplyToProject(nullptr, 0), 1);

    DuplicateProjectRequest request;
    request.newProjectFile = Q(copy / "Copy.sbp");
    request.targetFolder = Q(copy);
    // Asks for the samples to be copied, which puts them into Resource beside the copy.
    request.copyResources = 1;
    ASSERT_EQ(Actions().DuplicateProject(&request), 1);

    EXPECT_EQ(testing_support::ReadFileText((copy / "Resource" / "piano.wav").string()), "RIFF");
    const std::string copyTwp = (copy / "Audio" / "Copy.twp").string();
    // The copy's tool project points at its own .idt and at Resource, never at the open project's
    // files.
    EXPECT_EQ(GetProfileString(copyTwp, kTable, "File1", ""),
              "QxTemplateIDT.idt," + (copy / "Audio" / "QxTemplateIDT.idt").string());
    EXPECT_EQ(GetProfileString(copyTwp, "Project", "ResourceDirectory1", ""),
              "../Resource/," + (copy / "Resource").string() + "/");
    EXPECT_TRUE(fs::exists(copy / "QxTemplateIDT.json"));
    WaveTableDb duplicate;
    ASSERT_EQ(ReadWaveTableJson(Q(copy / "QxTemplateIDT.json"), nullptr, &duplicate), 1);
    ASSERT_FALSE(duplicate.searchDirs.isEmpty());
    // The copy's JSON lists Resource as its first search folder.
    EXPECT_EQ(duplicate.searchDirs.front(), Q(copy / "Resource"));

    // The open project is untouched.
    EXPECT_EQ(db_.searchDirs, table.searchDirs);
    EXPECT_EQ(Actions().Paths().toolProject, QString::fromStdString(twp()));
    EXPECT_EQ(Twp("Project", "ResourceDirectory2"), "<none>");

    // A null request is refused and logged.
    EXPECT_EQ(Actions().DuplicateProject(nullptr), 0);
    EXPECT_TRUE(HasLine("pDuplicateProject pointer is NULL."));

    // A sample that cannot be copied fails the duplicate with its reason, and the old file stays.
    fs::remove(copy / "Resource" / "piano.wav");
    // A folder standing at the sample's target name makes the copy fail.
    fs::create_directories(copy / "Resource" / "piano.wav" / "inside");
    EXPECT_EQ(Actions().DuplicateProject(&request), 0);
    EXPECT_TRUE(
        HasLine("Can't copy " + Q(root() / "Sounds" / "piano.wav") + " to " + Q(copy / "Resource" / "piano.wav")));
    // The failed copy leaves the folder at the target in place, and the open table keeps its
    // search folders.
    EXPECT_TRUE(fs::is_directory(copy / "Resource" / "piano.wav" / "inside"));
    EXPECT_EQ(db_.searchDirs, table.searchDirs);
}

// The imported project file names its JSON only by a relative ExtFile1. After the table is reset,
// importing it reads back the one instrument; a .txt path is refused.
TEST_F(ProjectActionsTest, ImportBySbpLoadsItsTable) {
    AddPiano();
    ASSERT_EQ(WriteWaveTableJson(db_, Q(root() / "Other.json")), 1);
    testing_support::WriteFileText((root() / "Other.sbp").string(),
                                   std::string("[") + kTable + "]\nExtFile1=Other.json\n");
    db_.Reset();
    EXPECT_EQ(Actions().ImportProject(Q(root() / "Other.sbp"), 0), 1);
    EXPECT_EQ(db_.instruments.size(), 1u);
    EXPECT_EQ(Actions().ImportProject(Q(root() / "Other.txt"), 0), 0);
}

}  // namespace
