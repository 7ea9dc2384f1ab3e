// The resource list's rows: editing by the converter's rules (a refused value keeps the old one
// and names the range), moving, removing, adding files relative to the tool project, and what
// each row shows (format by name and id, output file, found mark, where a missing file was
// looked for).
#include "outside/Respane/ResourceTable.h"
#include "outside/Respane/BuildReport.h"

#include "ResourceFixture.h"
#include "buildoutput/BuildLines.h"
#include "jobformats/FormatTable.h"

#include <gtest/gtest.h>

using namespace respane;
using namespace respane_test;

namespace {

class ResourceTableTest : public testing::Test {
protected:
    ResourceTableTest() {
        sbp_ = MakeProject(dir_.path(), "Demo", kFive);
        std::string error;
        EXPECT_TRUE(ReadToolProject(twp(), &project_, &error)) << error;
        table_.SetProject(project_);
    }
    std::string twp() const { return (dir_.path() / "Demo/AudioRes/AudioRes.twp").string(); }

    testing_support::TempDir dir_;
    std::string sbp_;
    S_ToolProject project_;
    ResourceTable table_;
};

TEST_F(ResourceTableTest, EditsFollowTheConvertersRules) {
    struct Case {
        int column;
        QVariant value;
        bool accepted;
        const char* shown;  // the cell's text afterwards, or a piece of the refusal
    };
    const Case cases[] = {
        {kColFormat, 62, true, "QXO (62), 1.0 bits a sample"},
        {kColFormat, 47, true, "MD4 (47)"},
        {kColFormat, 3, false, "format \"3\" is not one the converter converts. (Formats: LP8 (2), LP8 (8)"},
        {kColFormat, "x", false, "is not one the converter converts"},
        {kColResample, 16000, true, "16000"},
        {kColResample, 0, true, "as recorded"},
        {kColResample, 70000, false,
         "speech1_8k: Resample rate 70000 Hz is over range. (Range:1 ~ 65535, 0 keeps the rate)"},
        {kColResample, -1, false, "(Range:1 ~ 65535, 0 keeps the rate)"},
        {kColResample, "4e9", false, "whole number"},
        {kColBoost, "1.5", true, "1.5"},
        {kColBoost, "-96", true, "-96"},
        {kColBoost, "96.5", false, "speech1_8k: Volume boost 96.5 dB is over range. (Range:-96 ~ 96 dB)"},
        {kColBoost, "nan", false, "over range"},
        {kColBoost, "loud", false, "must be a number of dB"},
        {kColFile, "  ../sounds/speech3_8k.wav ", true, "../sounds/speech3_8k.wav"},
        {kColFile, "", false, "needs a file name"},
        {kColFile, "a\nRes9=b.wav", false, "line break"},
        {kColOutput, "x", false, "cannot be edited"},
    };
    for (const Case& c : cases) {
        ResourceTable table;
        table.SetProject(project_);
        const QString before = table.data(table.index(0, c.column)).toString();
        QString why;
        EXPECT_EQ(table.Edit(0, c.column, c.value, &why), c.accepted) << c.shown;
        EXPECT_EQ(table.IsModified(), c.accepted) << c.shown;
        if (c.accepted) {
            EXPECT_EQ(table.data(table.index(0, c.column)).toString().toStdString(), c.shown);
        } else {
            EXPECT_NE(why.toStdString().find(c.shown), std::string::npos) << why.toStdString();
            EXPECT_FALSE(why.contains(u'\t')) << why.toStdString();  // a message box shows a tab raw
            EXPECT_EQ(table.data(table.index(0, c.column)).toString(), before) << c.shown;
        }
    }
}

TEST_F(ResourceTableTest, RowsShowFormatOutputAndFoundMark) {
    ASSERT_EQ(table_.rowCount(), 5);
    EXPECT_EQ(table_.headerData(3, Qt::Vertical).toString(), "Res3");
    const char* const formats[] = {"P16 (30)", "MD4 (5)", "LP8 (2)", "IMA (65)", "QXA (68)"};
    const char* const outputs[] = {"Audio_SPEECH1_8K.p16", "Audio_SPEECH2_16K.md4", "Audio_SPEECH3_8K.lp8",
                                   "Audio_SPEECH1_8K.ima", "Audio_SPEECH2_16K.qxa"};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(table_.data(table_.index(row, kColFormat)).toString().toStdString(), formats[row]);
        EXPECT_EQ(table_.data(table_.index(row, kColOutput)).toString().toStdString(), outputs[row]);
        EXPECT_EQ(table_.data(table_.index(row, kColFound)).toString(), "found");
    }
    EXPECT_EQ(table_.FoundPath(0).toStdString(), (dir_.path() / "Demo/sounds/speech1_8k.wav").string());
    // The QXV format's file name follows the encoder's default bit rate (0.8).
    QString why;
    ASSERT_TRUE(table_.Edit(2, kColFormat, 64, &why)) << why.toStdString();
    EXPECT_EQ(table_.OutputName(2), "Audio_SPEECH3_8K.qxv63");
    EXPECT_EQ(FormatLabel(3), "unknown (3)");

    ASSERT_TRUE(table_.Edit(1, kColFile, "../sounds/gone.wav", &why));
    EXPECT_EQ(table_.data(table_.index(1, kColFound)).toString(), "missing");
    const QStringList places = table_.SearchPlaces(1);
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[0].toStdString(), (dir_.path() / "Demo/sounds/gone.wav").string());  // no "AudioRes/.."
    EXPECT_EQ(places[1].toStdString(), (dir_.path() / "Demo/sounds/gone.wav").string());
}

// The format list reads as a person reads it: each entry's tooltip describes the format, and a
// format with a bit rate shows the rate the build uses, in its cell and in the list.
TEST_F(ResourceTableTest, FormatsCarryTheirDescriptionAndRate) {
    for (const S_FormatChoice& choice : FormatChoices()) {
        const QString tip = FormatToolTip(choice.format);
        EXPECT_TRUE(tip.startsWith(FormatLabel(choice.format) + u':')) << tip.toStdString();
        EXPECT_TRUE(tip.contains(QStringLiteral("Chips: "))) << tip.toStdString();
    }
    QString why;
    ASSERT_TRUE(table_.Edit(2, kColFormat, 64, &why)) << why.toStdString();
    EXPECT_EQ(table_.data(table_.index(2, kColFormat)).toString(), "QXV (64), 0.8 bits a sample");
    EXPECT_TRUE(table_.data(table_.index(2, kColFormat), Qt::ToolTipRole).toString().contains(".qxv63"));
    EXPECT_EQ(FormatLabelWithRate(47), "MD4 (47)");
}

// A Build that left an output as it was says so on the row, with the row's job format.
TEST_F(ResourceTableTest, AnUnchangedOutputReadsAsSuch) {
    const std::string audioRes = (dir_.path() / "Demo/AudioRes/").string();
    testing_support::WriteFileText(audioRes + "Audio_SPEECH2_16K.md4", std::string(321, 'x'));
    const QStringList lines = {
        QString::fromStdString("Information: " +
                               buildoutput::UnchangedText("/s/speech2_16k.wav", audioRes + "Audio_SPEECH2_16K.md4")),
        QString::fromStdString("Information: " + buildoutput::SummaryText(0, 5, 0))};
    const std::vector<BuildResult> results = ResultsFromBuildLines(lines, table_);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[1].kind, BuildResult::kConverted);
    EXPECT_EQ(results[1].text, "Audio_SPEECH2_16K.md4, 321 bytes, MD4 (5), unchanged");
}

// A new look for the files tells the view of the rows whose mark changed, and of nothing when
// none did (a view sized to its contents measures every row again for each change).
TEST_F(ResourceTableTest, RefreshFoundTellsOfTheRowsThatChanged) {
    std::vector<std::pair<int, int>> told;
    QObject::connect(&table_, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { told.emplace_back(from.row(), to.row()); });
    table_.RefreshFound();
    EXPECT_TRUE(told.empty());

    fs::remove(dir_.path() / "Demo/sounds/speech1_8k.wav");  // rows 0 and 3
    table_.RefreshFound();
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{0, 0}, {3, 3}}));
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(table_.data(table_.index(row, kColFound)).toString(), row == 0 || row == 3 ? "missing" : "found")
            << row;
}

TEST_F(ResourceTableTest, MoveRemoveAndAdd) {
    EXPECT_FALSE(table_.Move(0, -1));
    EXPECT_FALSE(table_.Move(4, 1));
    EXPECT_FALSE(table_.IsModified());
    ASSERT_TRUE(table_.Move(0, 1));
    EXPECT_EQ(table_.Entries()[0].format, 5);
    EXPECT_EQ(table_.Entries()[1].format, 30);
    ASSERT_TRUE(table_.Move(4, -1));
    EXPECT_EQ(table_.Entries()[3].format, 68);
    EXPECT_TRUE(table_.IsModified());

    table_.Remove({3, 0, 3, 9});
    ASSERT_EQ(table_.rowCount(), 3);
    EXPECT_EQ(table_.Entries()[0].format, 30);
    EXPECT_EQ(table_.Entries()[1].format, 2);
    EXPECT_EQ(table_.Entries()[2].format, 65);

    const fs::path demo = dir_.path() / "Demo";
    testing_support::WriteFileText((demo / "AudioRes/tune.mid").string(), "MThd");
    testing_support::WriteFileText((demo / "notes.txt").string(), "x");
    QStringList refused;
    EXPECT_EQ(table_.Add({Q((demo / "sounds/speech2_16k.wav").string()), Q((demo / "AudioRes/tune.mid").string()),
                          Q((demo / "notes.txt").string()), Q((demo / "sounds/none.wav").string())},
                         &refused),
              2);
    EXPECT_EQ(refused.size(), 2);
    ASSERT_EQ(table_.rowCount(), 5);
    EXPECT_EQ(table_.Entries()[3].file, "../sounds/speech2_16k.wav");
    EXPECT_EQ(table_.Entries()[3].format, 2);
    EXPECT_EQ(table_.Entries()[4].file, "tune.mid");
    EXPECT_EQ(table_.Entries()[4].format, 9);
    EXPECT_EQ(table_.data(table_.index(4, kColFound)).toString(), "found");

    table_.SetReadOnly(true);
    QString why;
    EXPECT_FALSE(table_.Edit(0, kColBoost, "1", &why));
    EXPECT_EQ(table_.Add({Q((demo / "sounds/speech1_8k.wav").string())}), 0);
    EXPECT_FALSE(table_.Move(1, 1));
    EXPECT_FALSE(table_.flags(table_.index(0, kColBoost)) & Qt::ItemIsEditable);
}

// A build after a change: the rows Undo brings back show what that build says of the same resource
// with the same settings, never an earlier build's result (a Rebuild removed every output first).
TEST_F(ResourceTableTest, UndoneRowsShowTheLastBuildsResults) {
    const auto converted = [](const char* text) { return BuildResult{BuildResult::kConverted, text}; };
    table_.SetResults({converted("r0 first"), converted("r1 first"), converted("r2 first"), converted("r3 first"),
                       converted("r4 first")});
    QString why;
    ASSERT_TRUE(table_.Edit(0, kColBoost, "2", &why)) << why.toStdString();
    table_.Remove({2});
    // Rows 0 (now boosted), 1, 3 and 4 built again.
    table_.SetResults(
        {converted("r0 boosted"), converted("r1 again"), {BuildResult::kFailed, "r3 failed"}, converted("r4 again")});

    ASSERT_TRUE(table_.Undo());  // the removed row is back: the last build did not have it
    ASSERT_EQ(table_.rowCount(), 5);
    const std::vector<std::pair<BuildResult::Kind, const char*>> afterRemove = {{BuildResult::kConverted, "r0 boosted"},
                                                                                {BuildResult::kConverted, "r1 again"},
                                                                                {BuildResult::kNone, ""},
                                                                                {BuildResult::kFailed, "r3 failed"},
                                                                                {BuildResult::kConverted, "r4 again"}};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table_.Results()[row].kind, afterRemove[row].first);
        EXPECT_EQ(table_.data(table_.index(row, kColResult)).toString().toStdString(), afterRemove[row].second);
    }
    ASSERT_TRUE(table_.Undo());  // row 0 without its boost: the last build converted it with one
    EXPECT_EQ(table_.Results()[0].kind, BuildResult::kNone);
    EXPECT_EQ(table_.Results()[1].text, "r1 again");
    EXPECT_EQ(table_.Results()[3].text, "r3 failed");
}

TEST_F(ResourceTableTest, CheckBoxesSetLoopAndEqualizer) {
    EXPECT_TRUE(table_.setData(table_.index(2, kColLoop), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(table_.Entries()[2].loop);
    EXPECT_EQ(table_.data(table_.index(2, kColLoop), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(table_.setData(table_.index(2, kColEqualizer), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(table_.setData(table_.index(2, kColLoop), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(table_.Entries()[2].loop);
    EXPECT_TRUE(table_.Entries()[2].equalizer);
    EXPECT_EQ(ResourceValueText(table_.Entries()[2]), "speech3_8k.wav, 2, 0, 0, 0, 1");
}

}  // namespace
