// The resource list through Save As, Duplicate and Import, then built by the workbench on the
// command line with the real plug-ins (Respane.so first, wavetabler.so) and the real build tool:
// every copy converts all five resources of the example-like project; a project whose list is
// empty builds with a warning that says so.
#include "outside/Respane/ResourceProject.h"

#include "ResourceFixture.h"

#include <gtest/gtest.h>

using namespace respane;
using namespace respane_test;
using testing_support::RunResult;

namespace {

class SoundbenchBuildTest : public testing::Test {
protected:
    SoundbenchBuildTest() : project_(table_, &log_, nullptr) {
        bin_ = dir_.path() / "root/bin";
        fs::create_directories(dir_.path() / "config");
        InstallWorkbench(bin_);
    }

    RunResult Build(const std::string& sbp) {
        return testing_support::RunProgram((bin_ / "soundbench").string(), {sbp, "-build"}, {},
                                           {"XDG_CONFIG_HOME=" + dir_.file("config"), "QT_QPA_PLATFORM=offscreen"});
    }

    testing_support::TempDir dir_;
    fs::path bin_;
    ResourceTable table_;
    RecordingLog log_;
    ResourceProject project_;
};

bool Has(const RunResult& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

TEST_F(SoundbenchBuildTest, SaveAsDuplicateAndImportKeepEveryResource) {
    const std::string demo = MakeProject(dir_.path(), "Demo", kFive);
    ASSERT_EQ(project_.Open(Q(demo)), 1);
    ASSERT_EQ(table_.rowCount(), 5);

    std::vector<std::string> copies;
    for (int copy : {0, 1}) {
        const std::string name = copy ? "Duplicated" : "SavedAs";
        const std::string target = MakeTarget(dir_.path() / "elsewhere", name);
        DuplicateProjectRequest request{QString(), Q((dir_.path() / "elsewhere" / name).string()), Q(target), copy, 0};
        ASSERT_EQ(project_.Duplicate(request), 1) << log_.Joined();
        copies.push_back(target);
    }
    const std::string imported = MakeTarget(dir_.path() / "elsewhere", "Imported");
    {
        ResourceTable table;
        ResourceProject into(table, &log_, nullptr);
        ASSERT_EQ(into.Open(Q(imported)), 1);
        ASSERT_EQ(into.Import(Q((dir_.path() / "Demo/AudioRes/AudioRes.twp").string()), 0), 1);
        ASSERT_EQ(into.Save(0), 1) << log_.Joined();
    }
    copies.push_back(imported);

    for (const std::string& sbp : copies) {
        SCOPED_TRACE(sbp);
        const RunResult run = Build(sbp);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Has(run, "building AudioRes.twp, 5 resources")) << run.output;
        EXPECT_TRUE(Has(run, "5 of 5 resources converted, 0 errors")) << run.output;
        const fs::path audioRes = fs::path(sbp).parent_path() / "AudioRes";
        for (const char* output : {"Audio_SPEECH1_8K.p16", "Audio_SPEECH2_16K.md4", "Audio_SPEECH3_8K.lp8",
                                   "Audio_SPEECH1_8K.ima", "Audio_SPEECH2_16K.qxa"})
            EXPECT_TRUE(fs::is_regular_file(audioRes / output)) << output;
        EXPECT_TRUE(fs::is_regular_file(audioRes / "AudioRes.build.log"));
    }
}

TEST_F(SoundbenchBuildTest, AnEmptyListBuildsWithAWarning) {
    const std::string empty = MakeProject(dir_.path(), "Empty", "");
    const RunResult run = Build(empty);
    EXPECT_TRUE(Has(run, "[Resources] The resource list is empty: this build converts no resources.")) << run.output;
    EXPECT_TRUE(Has(run, "building AudioRes.twp, 0 resources")) << run.output;
}

}  // namespace
