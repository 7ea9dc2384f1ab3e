// The page base: a page that cannot be built says so in a box; boxes on the command line are
// lines on standard error that never wait; the question about a file changed on disk.
#include "plugins/base/gui/HostBridge.h"
#include "plugins/base/gui/QxPluginDlg.h"

#include "tests/plugins/wavetable/WaveTableTestDoubles.h"

#include "BoxRecorder.h"
#include "OffscreenApp.h"

#include <gtest/gtest.h>

using namespace pluginbase;

namespace {

class TestPage : public CQxPluginDlg {
public:
    explicit TestPage(bool builds) : CQxPluginDlg(102, nullptr), builds_(builds) {}
    wavetable_test::RecordingPrompt boxes;

protected:
    bool OnInitDialog() override { return builds_; }
    Prompt& Boxes() override { return boxes; }

private:
    bool builds_;
};

}  // namespace

TEST(QxPluginDlg, CreationFailureShowsTheBox) {
    TestPage failing(false);
    EXPECT_EQ(failing.CreatePluginWindow(), 0);
    ASSERT_EQ(failing.boxes.boxes.size(), 1u);
    EXPECT_EQ(failing.boxes.boxes[0].title, "Failed to load plugin, create UI fail.");
    EXPECT_EQ(failing.boxes.boxes[0].icon, 16);

    TestPage hidden(true);
    EXPECT_EQ(hidden.GetTemplateId(), 102);
    hidden.SetVisibleOnCreate(0);
    EXPECT_EQ(hidden.CreatePluginWindow(), 1);
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_TRUE(hidden.boxes.boxes.empty());
}

TEST(QxPluginDlg, CommandLineBoxesAreErrorLines) {
    QWidget owner;
    PagePrompt prompt(&owner);
    prompt.SetCommandLine(true);
    testing::internal::CaptureStderr();
    prompt.Show("Exception to parse json data.\r\nline 3", "Exception", 16);
    // The box's line ends join its lines; other control characters still show by their code.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Exception: Exception to parse json data. line 3\n");
    testing::internal::CaptureStderr();
    prompt.Show("bad\x01name\r\n", "Exception", 16);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Exception: bad\\x01name\n");
}

// Yes reloads, No overwrites, Cancel keeps; the question names the file. On the command line
// nothing is asked and the file is kept.
TEST(QxPluginDlg, AFileChangedOnDiskIsReloadedOverwrittenOrKept) {
    QWidget owner;
    PagePrompt prompt(&owner);
    testing_support::BoxRecorder recorder;
    const struct {
        int button;
        E_ChangedOnDisk answer;
    } cases[] = {
        {platform::IDYES, kReloadFromDisk}, {platform::IDNO, kOverwriteDisk}, {platform::IDCANCEL, kKeepOnDisk}};
    for (const auto& c : cases) {
        testing_support::boxAnswers = {c.button};
        EXPECT_EQ(prompt.AskChangedOnDisk("The wave table", "/p/QxTemplateIDT.json", "MIDI Wave Table"), c.answer);
        const testing_support::ShownBox box = testing_support::LastBox();
        EXPECT_EQ(box.caption, "MIDI Wave Table");
        EXPECT_EQ(
            box.text.rfind("The wave table in /p/QxTemplateIDT.json was changed on disk after it was read here", 0), 0u)
            << box.text;
        EXPECT_NE(box.text.find("\n\nYes: reload it from disk (the changes made here are dropped).\nNo: "),
                  std::string::npos)
            << box.text;
    }
    prompt.SetCommandLine(true);
    testing_support::shownBoxes.clear();
    EXPECT_EQ(prompt.AskChangedOnDisk("The resource list", "/p/AudioRes.twp", "Resources"), kKeepOnDisk);
    EXPECT_TRUE(testing_support::shownBoxes.empty());
}
