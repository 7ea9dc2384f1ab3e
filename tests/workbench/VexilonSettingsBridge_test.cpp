// The LED/PWM settings bridge against a recording double of the settings component.
#include "workbench/VexilonSettingsBridge.h"

#include "interfaces/VexilonJsonText.h"
#include "platform/DynamicLoader.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "tests/workbench/vexwrap_double/VexwrapDouble.h"

#include "BoxRecorder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::WriteFileText;

namespace {

using testing_support::shownBoxes;

// Parses expected documents with the same reader the bridge uses, and fails the test with the
// reader's message if the text is refused.
Json::Value Parse(const std::string& text) {
    Json::Value value;
    std::string error;
    EXPECT_TRUE(ParseVexilonText(text, &value, &error)) << error;
    return value;
}

// A stored text nested beyond the JSON reader's depth limit is refused with the reader's reason.
TEST(VexilonJsonText, TooDeepIsARefusal) {
    // Preset to 7 so the check below shows that a refused text leaves the output untouched.
    Json::Value value(7);
    std::string error;
    // 1001 nested arrays inside an object go past the reader's depth limit.
    EXPECT_FALSE(ParseVexilonText("{\"a\": " + std::string(1001, '[') + std::string(1001, ']') + "}", &value, &error));
    EXPECT_NE(error.find("stackLimit"), std::string::npos) << error;
    EXPECT_EQ(value, Json::Value(7));
}

class BridgeTest : public testing::Test {
protected:
    // The bridge is given the bin folder, and the component's path in the messages is Vexwrap.so
    // inside it; the folder is made for each test.
    BridgeTest() { fs::create_directories(dir_.path() / "bin"); }
    ~BridgeTest() override {
        if (module_) platform::FreeModule(module_);
    }
    QString BinFolder() const { return QString::fromStdString(dir_.file("bin")); }
    std::string ComponentPath() const { return dir_.file("bin/Vexwrap.so"); }

    // The double as the program's component; its state is fresh for each test (its own copy).
    VexwrapDoubleState& InstallDouble() {
        // copy_file fails if the target exists, which is why the failure cases remove it before
        // each arrangement.
        fs::copy_file(std::string(TEST_BUILD_DIR) + "/tests/workbench-plugins/vexwrap_double.so", ComponentPath());
        // Loading the same path the bridge loads lets the test read what the bridge's calls
        // recorded.
        module_ = platform::LoadModule(ComponentPath());
        EXPECT_NE(module_, nullptr);
        // The returned reference stays usable only while module_ keeps the component loaded.
        auto state = reinterpret_cast<VexwrapDoubleStateFn>(platform::ModuleSymbol(module_, "VexwrapDoubleState_"));
        return *state();
    }
    std::string Project(const std::string& name, const std::string& text) {
        const std::string path = dir_.file(name);
        WriteFileText(path, text);
        return path;
    }

    testing_support::TempDir dir_;
    testing_support::BoxRecorder boxes_;
    platform::ModuleHandle module_ = nullptr;
};

// Every load in these tests makes these four calls in this order; the dialog test shows that slots
// 4 to 7 are the IO, pattern, curve and further dialogs, here with 1 in place of a dialog's 0.
const std::vector<std::string> kModeOneCalls = {"4:1:0:(null)", "5:1", "6:1", "7:1"};

}  // namespace

TEST_F(BridgeTest, ProjectWithoutSettingsLoadsNullAndStillMakesTheFourModeOneCalls) {
    VexwrapDoubleState& state = InstallDouble();
    VexilonSettingsBridge bridge(BinFolder());
    // The project has no [Json] section, so the settings stay null and reach the component as
    // null, with no box shown.
    bridge.LoadVexilonJson(QString::fromStdString(Project("p.sbp", "[Project_Info]\nDevice=KV3310\n")));
    EXPECT_EQ(state.calls, kModeOneCalls);
    for (const Json::Value& received : state.received) EXPECT_TRUE(received.isNull());
    EXPECT_TRUE(bridge.Settings().isNull());
    EXPECT_TRUE(shownBoxes.empty());
    // The interface is made once and released with the bridge.
    bridge.LoadVexilonJson(QString::fromStdString(dir_.file("missing.sbp")));
    EXPECT_EQ(state.made, 1);
    EXPECT_EQ(state.released, 0);
}

TEST_F(BridgeTest, InterfaceReleasedWhenTheBridgeGoes) {
    VexwrapDoubleState& state = InstallDouble();
    {
        VexilonSettingsBridge bridge(BinFolder());
        IVXLUtilWrap* wrap = nullptr;
        // The bridge owns the interface it hands out; leaving the block destroys the bridge, which
        // releases it once.
        EXPECT_EQ(bridge.GetVexwrapInterface(&wrap), 1);
        EXPECT_NE(wrap, nullptr);
    }
    EXPECT_EQ(state.released, 1);
}

TEST_F(BridgeTest, EachLoadFailureShowsItsMessageAtEveryAttempt) {
    const std::string path = ComponentPath();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    // Every failed load shows its box again, so each case expects four copies of its message, one
    // per call below, and every call answers 0.
    const std::vector<Case> cases = {
        {"missing", [] {}, "Can't find the dll file.\n" + path},
        {"not a shared object", [&] { WriteFileText(path, "not an object"); }, "Can't load Vexwrap from " + path},
        {"no factory", [&] { fs::copy_file(std::string(TEST_BUILD_DIR) + "/tests/plugins/link_client.so", path); },
         "Can't find CreateVXLUtilWrapInterface function from " + path},
        {"factory answers 0", [&] { InstallDouble().factoryMode = 1; },
         "Run CreateVXLUtilWrapInterface function fail\n" + path},
        {"factory gives no object", [&] { InstallDouble().factoryMode = 2; },
         "Run CreateVXLUtilWrapInterface function fail\n" + path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no component file and no handle, so the arrangement alone decides
        // what the bridge finds.
        fs::remove(path);
        if (module_) platform::FreeModule(module_);
        module_ = nullptr;
        c.arrange();
        shownBoxes.clear();
        VexilonSettingsBridge bridge(BinFolder());
        IVXLUtilWrap* wrap = nullptr;
        EXPECT_EQ(bridge.GetVexwrapInterface(&wrap), 0);
        EXPECT_EQ(wrap, nullptr);
        // Preset to 1 so a failed dialog is seen to reset it to 0.
        int changed = 1;
        EXPECT_EQ(bridge.RunVexilonSettingDialog(kVexilonDialogPatternEvents, "KV3310", &changed), 0);
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(bridge.ExportVexilonSettings(QString::fromStdString(dir_.file("a.twp"))), 0);
        EXPECT_EQ(bridge.ImportVexilonSettings(QString::fromStdString(dir_.file("a.twp"))), 0);
        EXPECT_EQ(testing_support::BoxTexts(), std::vector<std::string>(4, c.message));
    }
}

TEST_F(BridgeTest, WithoutTheComponentTheProjectSettingsStillLoadAndSaveByteForByte) {
    // Without the component the settings are still parsed from the CRLF text, one box names the
    // missing file, and saving writes the same bytes back.
    const std::string text =
        "[Project_Info]\r\nDevice=KV3310\r\n[Json]\r\n"
        "Vexilon={\"SLEDInfoMgr\":{\"Count\":2},\"VexilonWrapInfoMgr\":{\"FWPwmFrequency\":60}}\r\n";
    const std::string project = Project("p.sbp", text);
    VexilonSettingsBridge bridge(BinFolder());
    bridge.LoadVexilonJson(QString::fromStdString(project));
    EXPECT_EQ(bridge.Settings()["SLEDInfoMgr"]["Count"].asInt(), 2);
    EXPECT_EQ(testing_support::BoxTexts(), std::vector<std::string>{"Can't find the dll file.\n" + ComponentPath()});
    EXPECT_TRUE(bridge.SaveVexilonJson(QString::fromStdString(project)));
    EXPECT_EQ(ReadFileText(project), text);
}

TEST_F(BridgeTest, SettingsThatDoNotLoadAreNeverWrittenOver) {
    // An unfinished object, an array and a string with text after it: each fails to load.
    for (const std::string stored : {"{\"SLEDInfoMgr\":", "[1,2,3]", "\"text\" 5"}) {
        SCOPED_TRACE(stored);
        shownBoxes.clear();
        const std::string text = "[Json]\nVexilon=" + stored + "\n[Project_Info]\nDevice=KV3310\n";
        const std::string project = Project("p.sbp", text);
        VexwrapDoubleState* state = nullptr;
        // Only the first round installs the double: module_ stays set afterwards, and copy_file
        // would fail on the existing file.
        if (!module_) state = &InstallDouble();
        VexilonSettingsBridge bridge(BinFolder());
        if (state) state->calls.clear();
        bridge.LoadVexilonJson(QString::fromStdString(project));
        EXPECT_TRUE(bridge.Settings().isNull());
        ASSERT_EQ(shownBoxes.size(), 1u);
        // rfind at position 0 is a starts-with test: the box text begins with this line and goes
        // on with the reason.
        EXPECT_EQ(shownBoxes[0].text.rfind("Load Json data fail.\n", 0), 0u) << shownBoxes[0].text;
        EXPECT_EQ(shownBoxes[0].caption, "Load fail");
        // Saving after a failed load leaves the stored text and the section order exactly as they
        // were.
        EXPECT_TRUE(bridge.SaveVexilonJson(QString::fromStdString(project)));
        EXPECT_EQ(ReadFileText(project), text);
    }
}

TEST_F(BridgeTest, FailedSettingsStillReachTheComponentAsNull) {
    VexwrapDoubleState& state = InstallDouble();
    VexilonSettingsBridge bridge(BinFolder());
    // Unparsable settings still go to the component as null through the same four calls.
    bridge.LoadVexilonJson(QString::fromStdString(Project("p.sbp", "[Json]\nVexilon={oops\n")));
    EXPECT_EQ(state.calls, kModeOneCalls);
    for (const Json::Value& received : state.received) EXPECT_TRUE(received.isNull());
}

TEST_F(BridgeTest, AHundredThousandCharacterLineSurvivesLoadAndSave) {
    InstallDouble();
    // With 99960 x's and 51 characters of JSON around them, the stored line is 100011 characters
    // long.
    const std::string big(100000 - 40, 'x');
    const std::string line = "{\"SLEDInfoMgr\":{\"Blob\":\"" + big + "\"},\"VexilonWrapInfoMgr\":{}}";
    const std::string project = Project("p.sbp", "[Json]\nVexilon=" + line + "\n");
    VexilonSettingsBridge bridge(BinFolder());
    bridge.LoadVexilonJson(QString::fromStdString(project));
    EXPECT_TRUE(shownBoxes.empty());
    EXPECT_EQ(bridge.Settings()["SLEDInfoMgr"]["Blob"].asString(), big);
    // The key is emptied first, so the check below proves that the save wrote the whole line back.
    WriteFileText(project, "[Json]\nVexilon=\n");
    EXPECT_TRUE(bridge.SaveVexilonJson(QString::fromStdString(project)));
    EXPECT_EQ(GetProfileString(project, "Json", "Vexilon", ""), line);
}

TEST_F(BridgeTest, OpeningASecondProjectNeverShowsTheFirstOnesSettings) {
    // One project with settings, one without, and one whose text can't be parsed.
    const std::string first = Project("a.sbp", "[Json]\nVexilon={\"SLEDInfoMgr\":{\"A\":1}}\n");
    const std::string second = Project("b.sbp", "[Project_Info]\nDevice=KV3310\n");
    const std::string broken = Project("c.sbp", "[Json]\nVexilon={\n");
    // Each round repeats the checks, first with the component missing and then with it installed.
    for (bool withComponent : {false, true}) {
        SCOPED_TRACE(withComponent);
        if (withComponent) InstallDouble();
        VexilonSettingsBridge bridge(BinFolder());
        bridge.LoadVexilonJson(QString::fromStdString(first));
        EXPECT_EQ(bridge.Settings()["SLEDInfoMgr"]["A"].asInt(), 1);
        bridge.LoadVexilonJson(QString::fromStdString(second));
        // A project without settings clears the previous ones instead of keeping them.
        EXPECT_TRUE(bridge.Settings().isNull());
        bridge.LoadVexilonJson(QString::fromStdString(first));
        // A failed load also ends with null, not with the earlier project's settings.
        bridge.LoadVexilonJson(QString::fromStdString(broken));
        EXPECT_TRUE(bridge.Settings().isNull());
        // Saving the second project writes its own (empty) settings, not the first one's.
        bridge.LoadVexilonJson(QString::fromStdString(second));
        EXPECT_TRUE(bridge.SaveVexilonJson(QString::fromStdString(second)));
        // Null settings are saved as the text null.
        EXPECT_EQ(GetProfileString(second, "Json", "Vexilon", ""), "null");
    }
}

TEST_F(BridgeTest, DialogKindsReachTheirSlotsAndReportChangesOnly) {
    VexwrapDoubleState& state = InstallDouble();
    VexilonSettingsBridge bridge(BinFolder());
    bridge.LoadVexilonJson(QString::fromStdString(Project("p.sbp", "[Json]\nVexilon={\"SLEDInfoMgr\":{}}\n")));
    // Each dialog kind reaches one slot, recorded with 0 where a load records 1.
    const struct {
        int kind;
        const char* call;
    } kinds[] = {
        {kVexilonDialogPatternEvents, "5:0"}, {kVexilonDialogRuntimeCurves, "6:0"}, {kVexilonDialogFurther, "7:0"}};
    for (const auto& k : kinds) {
        state.calls.clear();
        int changed = 1;
        EXPECT_EQ(bridge.RunVexilonSettingDialog(k.kind, "KV3310", &changed), 1);
        EXPECT_EQ(state.calls, std::vector<std::string>{k.call});
        // The dialog answered 1, but the double changed nothing, so no change is reported.
        EXPECT_EQ(changed, 0) << "nothing edited";
    }
    state.calls.clear();
    int changed = 1;
    // A kind outside the listed ones makes no call, yet it answers 1 and reports no change.
    EXPECT_EQ(bridge.RunVexilonSettingDialog(16, "KV3310", &changed), 1);
    EXPECT_TRUE(state.calls.empty());
    EXPECT_EQ(changed, 0);

    // Now the double edits the document inside the dialog; the edit is reported and lands in
    // Settings.
    state.editInDialog = true;
    EXPECT_EQ(bridge.RunVexilonSettingDialog(kVexilonDialogRuntimeCurves, "KV3310", &changed), 1);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(bridge.Settings()["VexilonWrapInfoMgr"]["Edited"].asBool());
    // A dialog that answers "not done" reports no change, whatever it did to the document.
    state.answer = 0;
    // This project has no [Json] section, so the dialog works on null settings.
    bridge.LoadVexilonJson(QString::fromStdString(Project("p.sbp", "[Project_Info]\n")));
    EXPECT_EQ(bridge.RunVexilonSettingDialog(kVexilonDialogPatternEvents, "KV3310", &changed), 0);
    EXPECT_EQ(changed, 0);
}

TEST_F(BridgeTest, IOSettingsGetTheChipsPinsOrNoDialog) {
    VexwrapDoubleState& state = InstallDouble();
    // The chip file sits in the bin folder; its keys chain from Chip_Info through series S and
    // list L to the chip, then on to section P, which holds two output port lines.
    WriteFileText(dir_.file("bin/Chipdex.cfg"),
                  "[Chip_Info]\nChipSeries1=S\n[S]\nChipItemList1=L\n[L]\nChipItem1=KV3310\n"
                  "[KV3310]\nChipItemProgramInfoSection=P\n[P]\nOutputPinPort1=PA,1,2,3,4\n"
                  "OutputPinPort2=PB,1,2,7,8\n");
    VexilonSettingsBridge bridge(BinFolder());
    int changed = 1;
    EXPECT_EQ(bridge.RunVexilonSettingDialog(kVexilonDialogIO, "KV3310", &changed), 1);
    // The IO call carries 4 pins and the chip name.
    EXPECT_EQ(state.calls, std::vector<std::string>{"4:0:4:KV3310"});
    // Port indices follow the order of the two port lines.
    EXPECT_EQ(state.portIndices, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(state.localPins, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(state.pinNames, (std::vector<std::string>{"OUT3", "OUT4", "OUT7", "OUT8"}));
    EXPECT_EQ(changed, 0);

    state.calls.clear();
    // A chip missing from the file shows one box, makes no call and still answers 1.
    EXPECT_EQ(bridge.RunVexilonSettingDialog(kVexilonDialogIO, "KV9999", &changed), 1);
    EXPECT_TRUE(state.calls.empty());
    EXPECT_EQ(shownBoxes.size(), 1u);
}

TEST_F(BridgeTest, ExportSendsTheExchangeDocumentAndImportTakesItsMembers) {
    VexwrapDoubleState& state = InstallDouble();
    VexilonSettingsBridge bridge(BinFolder());
    bridge.LoadVexilonJson(
        QString::fromStdString(Project("p.sbp", "[Json]\nVexilon={\"Other\":7,\"SLEDInfoMgr\":{\"S\":1}}\n")));
    const std::string twp = dir_.file("AudioRes.twp");
    // Export wraps the two component members under VexilonInfoMgr, sending null for the one the
    // settings lack and leaving other members such as Other out.
    EXPECT_EQ(bridge.ExportVexilonSettings(QString::fromStdString(twp)), 1);
    EXPECT_EQ(state.calls.back(), "8:" + twp);
    EXPECT_EQ(state.exported, Parse("{\"VexilonInfoMgr\":{\"SLEDInfoMgr\":{\"S\":1},\"VexilonWrapInfoMgr\":null}}"));

    state.toImport = Parse("{\"VexilonInfoMgr\":{\"SLEDInfoMgr\":{\"T\":2},\"VexilonWrapInfoMgr\":{\"W\":3}}}");
    // Import hands the component a null document and copies back only the two wrapped members, so
    // Other keeps its 7.
    EXPECT_EQ(bridge.ImportVexilonSettings(QString::fromStdString(twp)), 1);
    EXPECT_EQ(state.calls.back(), "9:" + twp);
    EXPECT_TRUE(state.received.back().isNull()) << "the import starts from an empty document";
    EXPECT_EQ(bridge.Settings()["SLEDInfoMgr"], state.toImport["VexilonInfoMgr"]["SLEDInfoMgr"]);
    EXPECT_EQ(bridge.Settings()["VexilonWrapInfoMgr"], state.toImport["VexilonInfoMgr"]["VexilonWrapInfoMgr"]);
    EXPECT_EQ(bridge.Settings()["Other"].asInt(), 7);

    // An import that answers 1 without the document changes nothing.
    const Json::Value before = bridge.Settings();
    state.toImport = Parse("{\"Else\":1}");
    EXPECT_EQ(bridge.ImportVexilonSettings(QString::fromStdString(twp)), 0);
    EXPECT_EQ(bridge.Settings(), before);
    // A document with VexilonInfoMgr is ignored as well when the answer is 0.
    state.toImport = Parse("{\"VexilonInfoMgr\":{\"SLEDInfoMgr\":{\"T\":9}}}");
    state.answer = 0;
    EXPECT_EQ(bridge.ImportVexilonSettings(QString::fromStdString(twp)), 0);
    EXPECT_EQ(bridge.Settings(), before);
}

TEST_F(BridgeTest, AnImportReplacesSettingsThatFailedToLoad) {
    VexwrapDoubleState& state = InstallDouble();
    const std::string project = Project("p.sbp", "[Json]\nVexilon={broken\n");
    VexilonSettingsBridge bridge(BinFolder());
    bridge.LoadVexilonJson(QString::fromStdString(project));
    state.toImport = Parse("{\"VexilonInfoMgr\":{\"SLEDInfoMgr\":{\"T\":2},\"VexilonWrapInfoMgr\":{}}}");
    // The import replaces the settings even though the project failed to load, and saving then
    // writes the imported members over the broken text.
    EXPECT_EQ(bridge.ImportVexilonSettings(QString::fromStdString(dir_.file("a.twp"))), 1);
    EXPECT_TRUE(bridge.SaveVexilonJson(QString::fromStdString(project)));
    EXPECT_EQ(GetProfileString(project, "Json", "Vexilon", ""),
              "{\"SLEDInfoMgr\":{\"T\":2},\"VexilonWrapInfoMgr\":{}}");
}
