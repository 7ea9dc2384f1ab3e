// The page with a large table offscreen: an open that reads the table file on a worker (the
// page taking it in a later turn, or at once when the table is asked for meanwhile) and the
// sample files looked up on a worker when the search folders change.
#include "plugins/wavetable/gui/MainDlg.h"

#include "tests/plugins/wavetable/gui/PageFixture.h"

#include "test_support.h"

#include "plugins/wavetable/TreeLogic.h"
#include "plugins/wavetable/WaveTableJson.h"

#include <QElapsedTimer>
#include <QTest>

#include "OffscreenApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

namespace {

using wavetable::CTreeIDT;
using wavetable::kImageSampleFound;
using wavetable::kImageSampleMissing;

// Instruments 0..count-1 with one sample "s<i>" each; the files of the even ones are in snd/,
// the odd ones' in other/, and the table searches both.
struct LargeProject {
    LargeProject(const testing_support::TempDir& dir, int count) {
        namespace fs = std::filesystem;
        fs::create_directories(dir.path() / "Audio");
        fs::create_directories(dir.path() / "snd");
        fs::create_directories(dir.path() / "other");
        testing_support::WriteFileText(dir.file("Audio/Game.twp"), "[Project]\n");
        sbp = QString::fromStdString(dir.file("Game.sbp"));
        testing_support::WriteFileText(sbp.toStdString(), "[TonewrightPrj]\nPrjPath=Audio/Game.twp\n");
        snd = QString::fromStdString(dir.file("snd"));
        other = QString::fromStdString(dir.file("other"));
        wavetable::WaveTableDb table;
        for (int i = 0; i < count; ++i) {
            wavetable::InstrumentEntry entry;
            // A table takes instruments 0 to 127: past them the indexes repeat, only to make it long.
            entry.index = i % (wavetable::kIndexRanges.instrumentMax + 1);
            wavetable::WaveEntry sample;
            sample.title = QStringLiteral("s%1").arg(i);
            sample.extension = ".wav";
            sample.key = 60;
            sample.lowPitch = 0;
            sample.highPitch = 131;
            entry.samples.push_back(sample);
            table.instruments.push_back(entry);
            testing_support::WriteFileText(dir.file((i % 2 == 0 ? "snd/s" : "other/s") + std::to_string(i) + ".wav"),
                                           "x");
        }
        table.searchDirs << snd << other;
        json = dir.file("QxTemplateIDT.json");
        EXPECT_EQ(wavetable::WriteWaveTableJson(table, QString::fromStdString(json)), 1);
        bytes = testing_support::ReadFileText(json);
    }
    QString sbp, snd, other;
    std::string json;
    std::string bytes;
};

// The pictures of the tree's samples, in order.
std::vector<int32_t> SampleImages(CTreeIDT& tree) {
    std::vector<int32_t> images;
    QTreeWidgetItem* group = tree.GroupItem(wavetable::kTreeInstruments);
    for (int r = 0; r < group->childCount(); ++r)
        for (int s = 0; s < group->child(r)->childCount(); ++s)
            images.push_back(CTreeIDT::ItemImage(group->child(r)->child(s)));
    return images;
}

// Found for the instruments whose index has the given remainder by 2, missing for the others.
std::vector<int32_t> FoundWhere(int count, int remainder) {
    std::vector<int32_t> images;
    for (int i = 0; i < count; ++i) images.push_back(i % 2 == remainder ? kImageSampleFound : kImageSampleMissing);
    return images;
}

constexpr int kCount = 600;

// Counts the calls delivered to plain objects (a page's inbox, where its table read's worker
// posts the table) while it lives: the proof that a dropped read's delivery came and went.
class Deliveries : public QObject {
public:
    Deliveries() { QCoreApplication::instance()->installEventFilter(this); }
    ~Deliveries() override { QCoreApplication::instance()->removeEventFilter(this); }
    // Turns the event loop until `count` deliveries have been handled; false when they have not
    // within 10 s.
    bool Handled(int count) {
        return QTest::qWaitFor([&] { return count_ >= count; }, 10000);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::MetaCall && receiver->metaObject() == &QObject::staticMetaObject) ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// Turns the event loop until what was posted before has been delivered (a marker posted last has).
bool DeliverPosted() {
    bool delivered = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { delivered = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return delivered; }, 10000);
}

struct BackgroundLoad : ::testing::Test, wavetable_test::PageFixture {
    BackgroundLoad() { page->Project().Setup().backgroundBytes = 1; }
    bool Loaded() {
        return QTest::qWaitFor([&] { return !page->Project().Loading(); }, 10000);
    }
    LargeProject project{dir, kCount};
};

}  // namespace

// The table comes in a later turn, exactly as an open without a worker leaves it: every
// instrument with its sample's mark, not modified, the panes enabled; until then they are off.
TEST_F(BackgroundLoad, TheTableArrivesInALaterTurnAsAnOpenWouldLeaveIt) {
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    EXPECT_TRUE(page->Project().Loading());
    EXPECT_FALSE(page->Tree()->isEnabled());
    EXPECT_TRUE(page->Database().instruments.empty());
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(page->Database().instruments.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(page->Database().searchDirs, (QStringList{project.snd, project.other}));
    EXPECT_EQ(SampleImages(*page->Tree()), std::vector<int32_t>(kCount, kImageSampleFound));
    EXPECT_TRUE(page->Tree()->isEnabled());
    EXPECT_EQ(page->IsModified(), 0);
    EXPECT_EQ(page->Project().Paths().waveTableJson, QString::fromStdString(project.json));
}

// What reads or writes the table while it is read takes it first: a save writes the file's own
// table (byte for byte), the folders are the loaded table's. Whether it is modified is answered
// without waiting (nothing can be edited before the table is whole) and asked again at the end.
TEST_F(BackgroundLoad, ASaveOrAQuestionDuringTheReadTakesTheTableFirst) {
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    ASSERT_TRUE(page->Project().Loading());
    EXPECT_EQ(page->IsModified(), 0);
    EXPECT_TRUE(page->Project().Loading());
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(page->Database().instruments.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(page->IsModified(), 0);

    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    ASSERT_TRUE(page->Project().Loading());
    EXPECT_EQ(page->SearchDirs(), (QStringList{project.snd, project.other}));

    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    ASSERT_TRUE(page->Project().Loading());
    ASSERT_EQ(page->ApplyToProject(nullptr, 0), 1) << frame.received.join(u'\n').toStdString();
    EXPECT_EQ(testing_support::ReadFileText(project.json), project.bytes);
    EXPECT_EQ(page->Database().instruments.size(), static_cast<size_t>(kCount));
    // The worker's own delivery, coming after, changes nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->Database().instruments.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(page->IsModified(), 0);
}

// A close or another open during the read drops it: nothing of it reaches the page, and the
// file stays as it was.
TEST_F(BackgroundLoad, ACloseOrAnotherOpenDuringTheReadDropsIt) {
    Deliveries deliveries;
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    ASSERT_EQ(page->ResetAll(), 1);
    EXPECT_FALSE(page->Project().Loading());
    ASSERT_TRUE(deliveries.Handled(1)) << "the dropped read's delivery never came";
    EXPECT_TRUE(page->Database().instruments.empty());
    EXPECT_EQ(page->Tree()->GroupItem(wavetable::kTreeInstruments)->childCount(), 0);
    EXPECT_EQ(page->IsModified(), 0);
    EXPECT_EQ(testing_support::ReadFileText(project.json), project.bytes);

    // The second open's table is small enough to be read at once; the first's never arrives.
    const testing_support::TempDir second;
    std::filesystem::create_directories(second.path() / "Audio");
    testing_support::WriteFileText(second.file("Audio/Game.twp"), "[Project]\n");
    testing_support::WriteFileText(second.file("Game.sbp"), "[TonewrightPrj]\nPrjPath=Audio/Game.twp\n");
    wavetable::WaveTableDb small;
    wavetable_test::FillSmallTable(small);
    ASSERT_EQ(wavetable::WriteWaveTableJson(small, QString::fromStdString(second.file("QxTemplateIDT.json"))), 1);
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    ASSERT_TRUE(page->Project().Loading());
    page->Project().Setup().backgroundBytes = 0;
    ASSERT_EQ(page->OpenProject(QString::fromStdString(second.file("Game.sbp"))), 1);
    EXPECT_FALSE(page->Project().Loading());
    ASSERT_TRUE(deliveries.Handled(2)) << "the dropped read's delivery never came";
    ASSERT_EQ(page->Database().instruments.size(), 1u);
    EXPECT_EQ(page->Database().instruments[0].index, 2);
}

// Folders the host hands over during the read replace the file's once it is taken, and the
// samples' marks follow them.
TEST_F(BackgroundLoad, FoldersHandedOverDuringTheReadReplaceTheFilesAfterIt) {
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    ASSERT_TRUE(page->Project().Loading());
    page->ReplaceSearchDirs({project.other});
    EXPECT_TRUE(page->Database().searchDirs.isEmpty());
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(page->Database().searchDirs, QStringList{project.other});
    page->Tree()->FinishSampleLookup();
    EXPECT_EQ(SampleImages(*page->Tree()), FoundWhere(kCount, 1));
}

// Many samples are looked up on a worker when the folders change: the marks follow the
// folders as they are when the answer comes; a look-up asked for meanwhile is made after it,
// and an answer for a tree rebuilt since is dropped.
TEST_F(BackgroundLoad, ManySamplesAreLookedUpOnAWorkerForTheFoldersOfTheirTurn) {
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    ASSERT_TRUE(Loaded());
    CTreeIDT& tree = *page->Tree();

    page->ReplaceSearchDirs({project.other});
    EXPECT_TRUE(tree.LookingUpSamples());
    EXPECT_EQ(SampleImages(tree), std::vector<int32_t>(kCount, kImageSampleFound))
        << "the marks change in a later turn";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree.LookingUpSamples(); }, 10000));
    EXPECT_EQ(SampleImages(tree), FoundWhere(kCount, 1));

    // Two changes in a row: the last folders decide.
    page->ReplaceSearchDirs({project.snd, project.other});
    page->ReplaceSearchDirs({project.snd});
    tree.FinishSampleLookup();
    EXPECT_EQ(SampleImages(tree), FoundWhere(kCount, 0));

    // A rebuild during a look-up looks its files up itself; the older answer is not applied.
    page->ReplaceSearchDirs({project.other});
    page->Database().searchDirs = {project.snd, project.other};
    tree.BuildTree();
    tree.FinishSampleLookup();
    EXPECT_EQ(SampleImages(tree), std::vector<int32_t>(kCount, kImageSampleFound));
}

// A tree built in pieces is the tree BuildTree builds, its hook run once when whole; a rebuild
// before the last piece drops the rest and the hook, and no piece adds to the new tree.
TEST_F(BackgroundLoad, ATreeBuiltInPiecesIsWholeOnceAndARebuildDropsTheRest) {
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    ASSERT_TRUE(Loaded());
    CTreeIDT& tree = *page->Tree();
    const std::vector<int32_t> whole = SampleImages(tree);
    const int records = tree.GroupItem(wavetable::kTreeInstruments)->childCount();
    ASSERT_GT(static_cast<size_t>(records), 2 * CTreeIDT::kPieceRecords);

    int built = 0;
    tree.BuildTreeInPieces(whole, [&] { ++built; });
    EXPECT_TRUE(tree.BuildingPieces());
    EXPECT_LT(tree.GroupItem(wavetable::kTreeInstruments)->childCount(), records);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree.BuildingPieces(); }, 10000));
    EXPECT_EQ(built, 1);
    EXPECT_EQ(tree.GroupItem(wavetable::kTreeInstruments)->childCount(), records);
    EXPECT_EQ(SampleImages(tree), whole);
    EXPECT_EQ(reinterpret_cast<QTreeWidgetItem*>(page->Database().instruments.back().treeItem),
              tree.GroupItem(wavetable::kTreeInstruments)->child(records - 1));

    tree.BuildTreeInPieces(whole, [&] { ++built; });
    tree.FinishPieces();
    EXPECT_EQ(built, 2);
    EXPECT_EQ(tree.GroupItem(wavetable::kTreeInstruments)->childCount(), records);

    tree.BuildTreeInPieces(whole, [&] { ++built; });
    page->Database().instruments.resize(3);
    tree.BuildTree();
    ASSERT_TRUE(DeliverPosted()) << "the dropped piece never came";
    EXPECT_EQ(built, 2);
    EXPECT_EQ(tree.GroupItem(wavetable::kTreeInstruments)->childCount(), 3);
}

namespace {

// Turns the event loop a pass at a time (each pass delivers one piece of a walk) until `state`
// holds; false when it does not within 10 s.
bool TurnUntil(const std::function<bool()>& state) {
    QElapsedTimer clock;
    clock.start();
    while (!state()) {
        if (clock.elapsed() > 10000) return false;
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }
    return true;
}

// Every sample item of the tree shows the picture its own title has on the table's folders now.
void ExpectEveryIconCurrent(wavetable::CMainDlg& page) {
    const QStringList dirs = page.Database().searchDirs;
    int checked = 0;
    for (const auto& instrument : page.Database().instruments)
        for (const auto& sample : instrument.samples) {
            auto* item = reinterpret_cast<QTreeWidgetItem*>(sample.treeItem);
            ASSERT_NE(item, nullptr);
            ASSERT_EQ(item->text(0), sample.title);
            EXPECT_EQ(CTreeIDT::ItemImage(item), wavetable::SampleImage(sample.title, dirs))
                << sample.title.toStdString() << " shows a stale picture";
            ++checked;
        }
    EXPECT_EQ(checked, page.Tree()->GroupItem(wavetable::kTreeInstruments)->childCount());
}

// Enough samples for three pieces of a refresh.
constexpr int kPiecesCount = 2 * CTreeIDT::kPieceImages + 100;

struct PieceRefresh : ::testing::Test, wavetable_test::PageFixture {
    PieceRefresh() { page->Project().Setup().backgroundBytes = 1; }
    LargeProject project{dir, kPiecesCount};
};

}  // namespace

// A refresh of many samples takes their titles and sets their pictures a piece a turn, and ends
// with every item's picture for the folders of its end: records taken out or pasted over between
// two pieces neither leave an item behind nor are undone, and folders changed between two pieces
// decide.
TEST_F(PieceRefresh, EveryItemEndsRefreshedWhateverWasEditedBetweenThePieces) {
    ASSERT_EQ(page->OpenProject(project.sbp), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->Project().Loading(); }, 10000)) << "the table was not read";
    CTreeIDT& tree = *page->Tree();
    tree.FinishSampleLookup();
    ASSERT_EQ(SampleImages(tree), std::vector<int32_t>(kPiecesCount, kImageSampleFound));
    // The table's indexes repeat past 127 (LargeProject): records are found by their place.
    const auto itemOf = [&](size_t place) {
        return reinterpret_cast<QTreeWidgetItem*>(page->Database().instruments.at(place).samples[0].treeItem);
    };

    // Folders changed again while the titles are taken: the last ones decide.
    page->ReplaceSearchDirs({project.other});
    ASSERT_TRUE(tree.LookingUpSamples());
    page->ReplaceSearchDirs({project.snd});
    tree.FinishSampleLookup();
    EXPECT_EQ(SampleImages(tree), FoundWhere(kPiecesCount, 0));

    // With only other/ searched the even instruments' samples go missing. Once the first piece of
    // pictures is set (the first record's) and before the last (s2098's), the first record is taken
    // out and instrument 1 pasted over instrument 92 (the first of that index, s92).
    page->ReplaceSearchDirs({project.other});
    QTreeWidgetItem* last = itemOf(kPiecesCount - 2);
    ASSERT_TRUE(TurnUntil([&] { return CTreeIDT::ItemImage(itemOf(0)) == kImageSampleMissing; }))
        << "no piece of pictures came";
    ASSERT_EQ(CTreeIDT::ItemImage(last), kImageSampleFound) << "the refresh came in one piece";
    page->TreeEdits()->Commands().DeleteInstrument(0);
    page->TreeEdits()->Commands().PasteInstrument(1, 92);
    ASSERT_TRUE(TurnUntil([&] { return !tree.LookingUpSamples(); })) << "the refresh did not end";

    ASSERT_EQ(page->Database().instruments.size(), static_cast<size_t>(kPiecesCount - 1));
    EXPECT_EQ(page->Database().instruments.front().index, 1);
    EXPECT_EQ(itemOf(91)->text(0), QStringLiteral("s1"));  // s92's place, one up since the first went
    ExpectEveryIconCurrent(*page);
    EXPECT_EQ(itemOf(999)->text(0), QStringLiteral("s1000"));
    EXPECT_EQ(CTreeIDT::ItemImage(itemOf(999)), kImageSampleMissing);
    EXPECT_EQ(CTreeIDT::ItemImage(itemOf(91)), kImageSampleFound);
}
