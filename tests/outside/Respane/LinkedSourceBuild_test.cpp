// A resource whose file is a symbolic link, built by the real build tool and read back as the page
// reads a build's end: pointed at another recording, the link's row shows the resource converted
// again, not left unchanged with the old sound.
#include "outside/Respane/ResourceProject.h"

#include "ResourceFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace respane;
using namespace respane_test;

TEST(LinkedSourceBuild, ALinkPointedElsewhereShowsConverted) {
    testing_support::TempDir dir;
    MakeProject(dir.path(), "Linked", "Res0=count.wav, 30, 0, 0, 0, 0\n");
    const fs::path sounds = dir.path() / "Linked/sounds";
    fs::create_symlink("speech1_8k.wav", sounds / "count.wav");
    const std::string folder = dir.file("Linked/AudioRes");
    const QString twp = Q(folder + "/AudioRes.twp");
    S_ToolProject rows;
    std::string error;
    ASSERT_TRUE(ReadToolProject(twp.toStdString(), &rows, &error, false)) << error;
    const auto build = [&] {
        const auto run = testing_support::RunProgram(testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright",
                                                     {"-Hide", "-Build", "AudioRes.twp"}, folder);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // Any log: the file's time may lag behind the clock read just before the build.
        const S_BuildEnd end = ReadBuildEnd(rows, twp, QDateTime::fromSecsSinceEpoch(0));
        EXPECT_TRUE(end.hasResults);
        return end.results.empty() ? BuildResult{} : end.results[0];
    };
    struct Step {
        const char* what;
        const char* target;  // the link's target before the build, or null to leave it
        bool unchanged;
    };
    const Step steps[] = {
        {"the first build", nullptr, false},
        {"nothing changed", nullptr, true},
        {"the link pointed at another recording", "speech3_8k.wav", false},
    };
    for (const Step& step : steps) {
        if (step.target) {
            fs::remove(sounds / "count.wav");
            fs::create_symlink(step.target, sounds / "count.wav");
        }
        const BuildResult result = build();
        EXPECT_EQ(result.kind, BuildResult::kConverted) << step.what << ": " << result.text.toStdString();
        EXPECT_EQ(result.text.contains(QStringLiteral(", unchanged")), step.unchanged)
            << step.what << ": " << result.text.toStdString();
    }
}
