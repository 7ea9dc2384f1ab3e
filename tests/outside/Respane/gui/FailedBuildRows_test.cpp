// The resource page over a build that fails in every way a resource can: each failed row shows
// failed, in red, with its reason, and only the converted ones show their output. Two rows of one
// output name are marked as soon as the second comes, before any build.
#include "outside/Respane/gui/ResourcePage.h"

#include "tests/outside/Respane/ResourceFixture.h"

#include "FailingProject.h"
#include "OffscreenApp.h"

#include <QBrush>

#include <gtest/gtest.h>

namespace {

constexpr QRgb kRed = 0xFFC00000;

QRgb Colour(const respane::ResourceTable& table, int row, int column) {
    return table.data(table.index(row, column), Qt::ForegroundRole).value<QBrush>().color().rgba();
}

class FailedBuildRowsTest : public testing::Test {
protected:
    FailedBuildRowsTest() : layout_(failing_project::Write(dir_)) {
        page_.SetCommandLine(true);
        EXPECT_EQ(page_.CreatePluginWindow(), 1);
        sbp_ = dir_.file("Demo.sbp");
        testing_support::WriteFileText(
            sbp_,
            "[Project_Info]\nDevice=KV3310\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp," + layout_.twp + "\n");
        EXPECT_EQ(page_.Project().Open(respane_test::Q(sbp_)), 1);
    }

    testing_support::TempDir dir_;
    failing_project::Layout layout_;
    std::string sbp_;
    respane::ResourcePage page_;
};

TEST_F(FailedBuildRowsTest, EachFailedRowShowsFailedWithItsReason) {
    const respane::ResourceTable& table = page_.Table();
    ASSERT_EQ(table.rowCount(), static_cast<int>(layout_.resources.size()));
    page_.Project().BuildState(false);
    const auto build = testing_support::RunProgram(testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright",
                                                   {"-Hide", "-Build", "AudioRes.twp"}, layout_.folder);
    EXPECT_EQ(build.exitCode, 1) << build.output;
    page_.Project().BuildState(true);
    page_.Project().FinishBuildEnd();

    for (int row = 0; row < table.rowCount(); ++row) {
        const failing_project::Resource& r = layout_.resources[static_cast<size_t>(row)];
        SCOPED_TRACE(r.file);
        const respane::BuildResult& result = table.Results()[static_cast<size_t>(row)];
        const QString shown = table.data(table.index(row, respane::kColResult)).toString();
        if (r.good) {
            EXPECT_EQ(result.kind, respane::BuildResult::kConverted) << result.text.toStdString();
            EXPECT_TRUE(shown.startsWith(respane_test::Q(r.output) + ", ")) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QStringLiteral(" 0 bytes"))) << shown.toStdString();
            continue;
        }
        EXPECT_EQ(result.kind, respane::BuildResult::kFailed) << shown.toStdString();
        EXPECT_TRUE(shown.contains(respane_test::Q(r.reason))) << shown.toStdString() << "\n" << build.output;
        EXPECT_EQ(Colour(table, row, respane::kColResult), kRed);
    }
}

TEST_F(FailedBuildRowsTest, RowsOfOneOutputNameAreMarkedAsTheSecondComes) {
    respane::ResourceTable& table = page_.Table();
    const int second = 7;  // sub2/hello.wav, the output of Res1
    ASSERT_EQ(table.OutputName(1), table.OutputName(second));
    EXPECT_TRUE(table.OutputWarning(1).contains(QStringLiteral("also the output of Res7")));
    EXPECT_TRUE(table.OutputWarning(second).contains(QStringLiteral("also the output of Res1")));
    EXPECT_EQ(Colour(table, 1, respane::kColOutput), kRed);
    // A name outside plain letters, digits and underscores is taken as it is, and marked.
    EXPECT_EQ(table.OutputName(8), QStringLiteral("Audio_X=Y.lp8"));
    EXPECT_TRUE(table.OutputWarning(8).contains(QStringLiteral("other than plain letters")));
    EXPECT_TRUE(table.OutputWarning(0).isEmpty());

    table.Remove({second});
    EXPECT_TRUE(table.OutputWarning(1).isEmpty());
    // Added again, at first in another format (another output), then edited into the first's.
    int changedRow = -1;
    QObject::connect(&table, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        if (from.column() <= respane::kColOutput && to.column() >= respane::kColOutput && from.row() <= 1 &&
            to.row() >= 1)
            changedRow = 1;
    });
    ASSERT_EQ(table.Add({respane_test::Q(dir_.file("sounds/sub2/hello.wav"))}), 1);
    const int added = table.rowCount() - 1;
    QString why;
    ASSERT_TRUE(table.Edit(added, respane::kColFormat, 5, &why)) << why.toStdString();
    EXPECT_TRUE(table.OutputWarning(1).isEmpty());
    changedRow = -1;
    ASSERT_TRUE(table.Edit(added, respane::kColFormat, 2, &why)) << why.toStdString();
    EXPECT_EQ(changedRow, 1);  // the first row's output cell is told to show its mark
    EXPECT_FALSE(table.OutputWarning(1).isEmpty());
    EXPECT_FALSE(table.OutputWarning(added).isEmpty());
}

}  // namespace
