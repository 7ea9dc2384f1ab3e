// The resource page's widgets without a display: a drop of files from the desktop adds the ones
// the converter reads, the buttons follow the selection and the build state, and double-clicking
// a missing file's row says where the build tool looked for it.
#include "outside/Respane/gui/ResourcePage.h"

#include "tests/outside/Respane/ResourceFixture.h"

#include "OffscreenApp.h"

#include <QBrush>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace respane;
using namespace respane_test;

namespace {

class ResourcePageTest : public testing::Test {
protected:
    ResourcePageTest() {
        page_.SetCommandLine(true);  // boxes become lines on standard error
        EXPECT_EQ(page_.CreatePluginWindow(), 1);
        sbp_ = MakeProject(dir_.path(), "Demo", "Res0=speech1_8k.wav, 30, 0, 0, 0, 0\nRes1=gone.wav, 2, 0, 0, 0, 0\n");
        EXPECT_EQ(page_.Project().Open(Q(sbp_)), 1);
    }
    QPushButton* Button(const char* name) { return page_.findChild<QPushButton*>(QString::fromLatin1(name)); }
    void Drop(const QStringList& files) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& file : files) urls << QUrl::fromLocalFile(file);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&page_, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&page_, &drop);
    }

    testing_support::TempDir dir_;
    std::string sbp_;
    ResourcePage page_;
};

TEST_F(ResourcePageTest, DroppedFilesAreAdded) {
    const fs::path sounds = dir_.path() / "Demo/sounds";
    testing::internal::CaptureStderr();
    Drop({Q((sounds / "speech2_16k.wav").string()), Q((sounds / "speech3_8k.wav").string()), Q(sbp_)});
    const std::string boxes = testing::internal::GetCapturedStderr();
    ASSERT_EQ(page_.Table().rowCount(), 4);
    EXPECT_EQ(page_.Table().Entries()[2].file, "../sounds/speech2_16k.wav");
    EXPECT_EQ(page_.Table().Entries()[3].file, "../sounds/speech3_8k.wav");
    EXPECT_NE(boxes.find("These files are not added"), std::string::npos) << boxes;
    EXPECT_TRUE(page_.Table().IsModified());
    EXPECT_EQ(page_.findChild<QLabel*>("Summary")->text(), "4 resources, 1 missing");
}

TEST_F(ResourcePageTest, ButtonsFollowSelectionAndBuildState) {
    EXPECT_TRUE(Button("Add")->isEnabled());
    EXPECT_FALSE(Button("Remove")->isEnabled());
    page_.SelectRow(1);
    EXPECT_TRUE(Button("Remove")->isEnabled());
    EXPECT_TRUE(Button("MoveUp")->isEnabled());
    EXPECT_FALSE(Button("MoveDown")->isEnabled());
    QTest::mouseClick(Button("MoveUp"), Qt::LeftButton);
    EXPECT_EQ(page_.Table().Entries()[0].file, "gone.wav");
    EXPECT_FALSE(Button("MoveUp")->isEnabled());

    page_.Project().BuildState(false);
    EXPECT_FALSE(Button("Add")->isEnabled());
    EXPECT_FALSE(Button("Remove")->isEnabled());
    EXPECT_EQ(page_.findChild<QLabel*>("Summary")->text(), "2 resources, 1 missing (building)");
    page_.Project().BuildState(true);
    QTest::mouseClick(Button("Remove"), Qt::LeftButton);
    EXPECT_EQ(page_.Table().rowCount(), 1);
}

// Every cell's text, colour and tool tip, row by row.
std::vector<QString> Cells(const ResourceTable& table) {
    std::vector<QString> cells;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < kColumnCount; ++column) {
            for (int role : {Qt::DisplayRole, Qt::ForegroundRole, Qt::ToolTipRole})
                cells.push_back(
                    table.data(table.index(row, column), role).toString() + u'|' +
                    QString::number(table.data(table.index(row, column), role).value<QBrush>().color().rgb()));
        }
    }
    return cells;
}

// The page reads a build's end in the background: the rows end as a project without a window
// leaves them at once; a close or another build in between drops it, changed rows get their own.
TEST_F(ResourcePageTest, ABuildsEndTakenLaterLeavesTheRowsAsAtOnce) {
    ResourceTable atOnceTable;
    ResourceProject atOnce(atOnceTable, nullptr, nullptr);
    ASSERT_EQ(atOnce.Open(Q(sbp_)), 1);
    const auto build = [&](const std::function<void()>& meanwhile) {
        page_.Project().BuildState(false);
        atOnce.BuildState(false);
        const fs::path audioRes = dir_.path() / "Demo/AudioRes";
        testing_support::WriteFileText((audioRes / "Audio_SPEECH1_8K.p16").string(), std::string(1234, 'x'));
        testing_support::WriteFileText((dir_.path() / "Demo/sounds/gone.wav").string(), "RIFF");
        testing_support::WriteFileText((audioRes / "AudioRes.build.log").string(),
                                       "Information: (1/2) x -> " + (audioRes / "Audio_SPEECH1_8K.p16").string() +
                                           " (format 30)\nInformation: 1 of 2 resources converted, 1 error\n");
        page_.Project().BuildState(true);
        atOnce.BuildState(true);
        EXPECT_TRUE(Button("Add")->isEnabled());
        meanwhile();
        page_.Project().FinishBuildEnd();
    };
    const std::vector<QString> before = Cells(page_.Table());

    build([&] { EXPECT_EQ(Cells(page_.Table()), before); });  // nothing taken in the build's own turn
    EXPECT_EQ(page_.Table().Results()[0].text, "Audio_SPEECH1_8K.p16, 1234 bytes, P16 (30)");
    EXPECT_FALSE(page_.Table().FoundPath(1).isEmpty());
    EXPECT_EQ(Cells(page_.Table()), Cells(atOnceTable));
    EXPECT_EQ(page_.findChild<QLabel*>("Summary")->text().toStdString(), "2 resources");  // none missing

    page_.Table().SetResults({});
    build([&] { page_.Project().BuildState(false); });  // another build: the last one's end is dropped
    EXPECT_TRUE(page_.Table().IsReadOnly());
    EXPECT_EQ(page_.Table().Results()[0].kind, BuildResult::kNone);
    page_.Project().BuildState(true);
    page_.Project().FinishBuildEnd();

    build([&] { page_.Table().Remove({0}); });  // the row left gets its own look-up and result
    atOnceTable.Remove({0});
    atOnce.BuildState(false);
    atOnce.BuildState(true);
    ASSERT_EQ(page_.Table().rowCount(), 1);
    EXPECT_EQ(page_.Table().Results()[0].text, "not converted");
    EXPECT_EQ(Cells(page_.Table()), Cells(atOnceTable));

    build([&] {  // closed and opened again: the rows are as the project opens
        page_.Project().Close();
        EXPECT_EQ(page_.Project().Open(Q(sbp_)), 1);
    });
    ASSERT_EQ(page_.Table().rowCount(), 2);
    EXPECT_EQ(page_.Table().Results()[0].kind, BuildResult::kNone);
}

TEST_F(ResourcePageTest, AMissingFileSaysWhereItWasLookedFor) {
    testing::internal::CaptureStderr();
    emit page_.View()->doubleClicked(page_.Table().index(1, kColFound));
    const std::string box = testing::internal::GetCapturedStderr();
    const std::string demo = (dir_.path() / "Demo").string();
    EXPECT_NE(box.find("Res1: \"gone.wav\" was not found."), std::string::npos) << box;
    // On a console the box's lines are joined into one.
    EXPECT_NE(box.find("1. " + demo + "/AudioRes/gone.wav 2. " + demo + "/sounds/gone.wav"), std::string::npos) << box;
}

// A long list shows at open before its files are looked up (the Found cells empty, no count of
// missing files) and takes its found marks in a later turn; an edit, a build, a save, an undo or a
// close meanwhile loses nothing and leaves no stale mark: the rows end as a project without a
// window shows them.
TEST_F(ResourcePageTest, ALongListTakesItsFoundMarksLaterAndNoneStale) {
    std::string rows;
    const int count = static_cast<int>(ResourceProject::kLookUpLaterFrom) + 2;
    for (int i = 0; i < count; ++i)  // every other file is missing
        rows += "Res" + std::to_string(i) + "=" + (i % 2 ? "gone" + std::to_string(i) + ".wav" : "speech1_8k.wav") +
                ", 2, 0, 0, 0, 0\n";
    const QString sbp = Q(MakeProject(dir_.path(), "Long", rows));
    const std::string twp = (dir_.path() / "Long/AudioRes/AudioRes.twp").string();
    ResourceTable atOnceTable;
    ResourceProject atOnce(atOnceTable, nullptr, nullptr);
    const auto settle = [&] {  // a look-up dropped for changed rows starts again for the rows as they are
        for (int round = 0; round < 5 && page_.Table().FoundPending(); ++round) page_.Project().FinishBuildEnd();
        EXPECT_FALSE(page_.Table().FoundPending());
        page_.Project().FinishBuildEnd();
    };
    const auto summary = [&] { return page_.findChild<QLabel*>("Summary")->text().toStdString(); };

    struct S_Meanwhile {
        const char* what;
        std::function<void()> page, atOnce;
    };
    const std::vector<S_Meanwhile> cases = {
        {"nothing", [] {}, [] {}},
        {"a missing row's file edited to one found",
         [&] { ASSERT_TRUE(page_.Table().Edit(1, kColFile, "speech2_16k.wav", nullptr)); },
         [&] { atOnceTable.Edit(1, kColFile, "speech2_16k.wav", nullptr); }},
        {"a row removed", [&] { page_.Table().Remove({0}); }, [&] { atOnceTable.Remove({0}); }},
        {"a build started",
         [&] {
             page_.Project().BuildState(false);
             EXPECT_TRUE(page_.Table().IsReadOnly());
         },
         [] {}},
        {"an edit saved",
         [&] {
             ASSERT_TRUE(page_.Table().Edit(1, kColFile, "speech2_16k.wav", nullptr));
             ASSERT_EQ(page_.Project().Save(0), 1);
         },
         [&] { ASSERT_EQ(atOnce.Open(sbp), 1); }},
    };
    for (const S_Meanwhile& meanwhile : cases) {
        SCOPED_TRACE(meanwhile.what);
        ASSERT_EQ(page_.Project().Open(sbp), 1);
        ASSERT_EQ(atOnce.Open(sbp), 1);
        ASSERT_EQ(page_.Table().rowCount(), count);
        EXPECT_TRUE(page_.Table().FoundPending());
        EXPECT_EQ(page_.Table().data(page_.Table().index(1, kColFound)).toString(), "");
        EXPECT_EQ(summary(), std::to_string(count) + " resources");
        meanwhile.page();
        meanwhile.atOnce();
        settle();
        if (page_.Table().IsReadOnly()) {
            page_.Project().BuildState(true);
            page_.Project().FinishBuildEnd();
        }
        EXPECT_EQ(Cells(page_.Table()), Cells(atOnceTable));
        EXPECT_NE(summary().find("missing"), std::string::npos) << summary();
    }
    EXPECT_EQ(page_.Table().FoundPath(1), Q((dir_.path() / "Long/sounds/speech2_16k.wav").string()));
    EXPECT_NE(testing_support::ReadFileText(twp).find("Res1=speech2_16k.wav"), std::string::npos);

    // Undone to rows kept before the look-up came: those rows are looked up as they come back.
    ASSERT_EQ(page_.Project().Open(sbp), 1);
    ASSERT_TRUE(page_.Table().Edit(3, kColFile, "speech3_8k.wav", nullptr));
    settle();
    ASSERT_TRUE(page_.Project().Undo());
    ASSERT_EQ(atOnce.Open(sbp), 1);
    EXPECT_EQ(Cells(page_.Table()), Cells(atOnceTable));

    // Closed meanwhile: nothing comes after.
    ASSERT_EQ(page_.Project().Open(sbp), 1);
    page_.Project().Close();
    page_.Project().FinishBuildEnd();
    EXPECT_EQ(page_.Table().rowCount(), 0);
    EXPECT_FALSE(page_.Table().FoundPending());
}

// A tool project of kReadLaterFromBytes or more: its resources, the first three found, the rest
// missing, Res3 sharing Res0's output; `bad` ends it with a row that does not read.
std::string LongList(bool bad, int* count) {
    std::string rows;
    int i = 0;
    for (; rows.size() < static_cast<size_t>(ResourceProject::kReadLaterFromBytes); ++i) {
        const std::string clip = i < 3 ? kClips[i] : i == 3 ? kClips[0] : "s" + std::to_string(i) + ".wav";
        rows += "Res" + std::to_string(i) + "=" + clip + ", 2, 0, 0, 0, 0\n";
    }
    if (bad) rows += "Res" + std::to_string(i) + "=speech1_8k.wav, 30\n";
    *count = i;
    return rows;
}

// A long list is read on a worker: the open answers at once without rows, and the rows, or the
// reason they did not read, come in a later turn of the event loop as a project without a window
// has them at open. A list that did not read is never written over.
TEST_F(ResourcePageTest, ALongListComesInALaterTurnAsAtOnce) {
    RecordingLog log;
    page_.Project().SetLog(&log);
    const auto taken = [&] {  // the turns the worker's outcome comes in
        for (int i = 0; i < 20000 && page_.Project().Reading(); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(page_.Project().Reading());
        for (int round = 0; round < 5 && page_.Table().FoundPending(); ++round) page_.Project().FinishBuildEnd();
    };
    for (const bool bad : {false, true}) {
        SCOPED_TRACE(bad ? "a row that does not read" : "every row reads");
        int count = 0;
        const std::string name = bad ? "Bad" : "Long";
        const QString sbp = Q(MakeProject(dir_.path(), name, LongList(bad, &count)));
        const std::string twp = (dir_.path() / name / "AudioRes/AudioRes.twp").string();
        const std::string onDisk = testing_support::ReadFileText(twp);
        ResourceTable atOnceTable;
        RecordingLog atOnceLog;
        ResourceProject atOnce(atOnceTable, &atOnceLog, nullptr);
        ASSERT_EQ(atOnce.Open(sbp), bad ? 0 : 1);

        log.lines.clear();
        ASSERT_EQ(page_.Project().Open(sbp), 1);
        EXPECT_TRUE(page_.Project().Reading());
        EXPECT_EQ(page_.Table().rowCount(), 0);
        EXPECT_TRUE(log.lines.empty()) << log.Joined();
        taken();
        EXPECT_EQ(page_.Table().rowCount(), bad ? 0 : count);
        EXPECT_EQ(Cells(page_.Table()), Cells(atOnceTable));
        EXPECT_EQ(page_.Project().ReadError(), atOnce.ReadError());
        EXPECT_EQ(log.Joined(), atOnceLog.Joined());
        EXPECT_FALSE(page_.Table().IsModified());
        if (bad) {
            EXPECT_NE(log.Joined().find("The resource list is not read: [Resources] Res" + std::to_string(count) +
                                        " needs file"),
                      std::string::npos)
                << log.Joined();
            EXPECT_EQ(page_.Project().Save(0), 0);
            EXPECT_EQ(page_.Project().Save(1), 1);
        } else {
            EXPECT_EQ(page_.findChild<QLabel*>("Summary")->text().toStdString(),
                      std::to_string(count) + " resources, " + std::to_string(count - 4) + " missing");
            EXPECT_NE(page_.Table().OutputWarning(3).indexOf(QStringLiteral("also the output of Res0")), -1);
            EXPECT_EQ(page_.Project().Save(0), 1);
        }
        EXPECT_EQ(testing_support::ReadFileText(twp), onDisk);
    }
}

// What acts on the list while a long one is being read takes the read first: nothing it does is
// lost to the rows coming later, and a close drops the read.
TEST_F(ResourcePageTest, WhatActsOnAListBeingReadTakesItFirst) {
    int count = 0;
    const QString sbp = Q(MakeProject(dir_.path(), "Long", LongList(false, &count)));
    const std::string twp = (dir_.path() / "Long/AudioRes/AudioRes.twp").string();
    const QString sound = Q((dir_.path() / "Long/sounds/speech2_16k.wav").string());
    struct S_Meanwhile {
        const char* what;
        std::function<void()> act;
        int rows;
    };
    const std::vector<S_Meanwhile> cases = {
        {"files dropped", [&] { Drop({sound}); }, count + 1},
        {"a short list imported", [&] { EXPECT_EQ(page_.Project().Import(Q(sbp_), 0), 1); }, count + 2},
        {"a save", [&] { EXPECT_EQ(page_.Project().Save(0), 1); }, count},
        {"a build started",
         [&] {
             page_.Project().BuildState(false);
             EXPECT_TRUE(page_.Table().IsReadOnly());
         },
         count},
        {"a close", [&] { page_.Project().Close(); }, 0},
    };
    for (const S_Meanwhile& meanwhile : cases) {
        SCOPED_TRACE(meanwhile.what);
        ASSERT_EQ(page_.Project().Open(sbp), 1);
        ASSERT_TRUE(page_.Project().Reading());
        meanwhile.act();
        EXPECT_FALSE(page_.Project().Reading());
        EXPECT_EQ(page_.Table().rowCount(), meanwhile.rows);
        page_.Project().FinishBuildEnd();  // the turns after: nothing of the read comes again
        EXPECT_EQ(page_.Table().rowCount(), meanwhile.rows);
        if (page_.Table().IsReadOnly()) page_.Project().BuildState(true);
    }
    EXPECT_NE(testing_support::ReadFileText(twp).find("Res" + std::to_string(count - 1) + "="), std::string::npos);
}

}  // namespace
