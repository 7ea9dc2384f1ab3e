// The tree's edit commands on a recording tree: what each does to the table, to the items and
// what it tells the page.
#include "plugins/wavetable/TreeCommands.h"
#include "plugins/wavetable/PageMessages.h"
#include "plugins/wavetable/TreeMenu.h"

#include "WaveTableTestDoubles.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

#include <map>

using namespace wavetable;
using testing_support::TempDir;

namespace {

// A tree of plain records: handles are numbers, visibility follows the expanded flags.
class FakeTree : public TreeView {
public:
    struct Item {
        QString text;
        TreeHandle parent = 0;
        std::vector<TreeHandle> children;
        int32_t image = 0;
        bool expanded = true;
        bool selected = false;
    };

    TreeHandle InstrumentsItem() const override { return instruments; }
    TreeHandle DrumsItem() const override { return drums; }
    bool IsExpanded(TreeHandle item) const override { return items.at(item).expanded; }
    // Handles come from the counter `next`, which starts at 1, so 0 never names an item and means
    // "top level" or "no item". An `after` of 0 puts the new item first among its siblings;
    // otherwise it goes just behind `after`. For example, siblings {3, 5} with after 3 become {3,
    // h, 5}. New items start expanded and unselected.
    TreeHandle InsertItem(TreeHandle parent, TreeHandle after, const QString& text, int32_t image) override {
        const TreeHandle h = next++;
        items[h] = Item{text, parent, {}, image};
        auto& siblings = parent ? items[parent].children : top;
        auto at = after == 0 ? siblings.begin() : std::find(siblings.begin(), siblings.end(), after) + 1;
        siblings.insert(at, h);
        return h;
    }
    // An unknown handle is ignored, so deleting a record's item after its parent is gone does
    // nothing. Children are deleted first, from a copy of the child list, because each recursive
    // call erases itself from that list while the loop runs.
    void DeleteItem(TreeHandle item) override {
        if (!items.count(item)) return;
        for (TreeHandle child : std::vector<TreeHandle>(items[item].children)) DeleteItem(child);
        auto& siblings = items[item].parent ? items[items[item].parent].children : top;
        siblings.erase(std::find(siblings.begin(), siblings.end(), item));
        items.erase(item);
    }
    TreeHandle ParentItem(TreeHandle item) const override { return items.at(item).parent; }
    std::vector<TreeHandle> ChildItems(TreeHandle item) const override { return items.at(item).children; }
    QString ItemText(TreeHandle item) const override { return items.at(item).text; }
    void SetItemText(TreeHandle item, const QString& text) override { items[item].text = text; }
    void SetItemImage(TreeHandle item, int32_t image) override { items[item].image = image; }
    void SetExpanded(TreeHandle item, bool expanded) override { items[item].expanded = expanded; }
    // Only visible items are cleared. A selection under a collapsed item survives, as a real tree
    // control would keep it, and the hidden-selection test depends on that.
    void ClearSelection() override {
        for (TreeHandle h : Visible()) items[h].selected = false;
    }
    void SelectItem(TreeHandle item) override { items[item].selected = true; }
    // Stores only the last handle asked for, so a test can check which item a command scrolled to.
    void EnsureVisible(TreeHandle item) override { shown = item; }
    // Reports selected items in display order and skips any whose ancestor is collapsed. Commands
    // that act on "the selection" therefore never see hidden items.
    std::vector<TreeHandle> SelectedItems() const override {
        std::vector<TreeHandle> out;
        for (TreeHandle h : Visible())
            if (items.at(h).selected) out.push_back(h);
        return out;
    }
    // Counts calls, so a test can check that enabling or disabling a record repaints the tree
    // exactly once.
    void RedrawAll() override { ++redraws; }

    // Walks depth-first from the top-level items in order. A collapsed item is listed itself, but
    // its children are not. This order is the order `SelectedItems` and `ClearSelection` use.
    std::vector<TreeHandle> Visible() const {
        std::vector<TreeHandle> out;
        std::function<void(TreeHandle)> walk = [&](TreeHandle h) {
            out.push_back(h);
            if (items.at(h).expanded)
                for (TreeHandle c : items.at(h).children) walk(c);
        };
        for (TreeHandle h : top) walk(h);
        return out;
    }
    // The texts under an item, in order.
    QStringList Texts(TreeHandle parent) const {
        QStringList out;
        for (TreeHandle h : items.at(parent).children) out << items.at(h).text;
        return out;
    }
    // Gives the texts of the selected visible items in display order, which is what the selection
    // expectations compare against.
    QStringList SelectedTexts() const {
        QStringList out;
        for (TreeHandle h : SelectedItems()) out << items.at(h).text;
        return out;
    }

    // The items of the table, as the tree builds them.
    void Build(WaveTableDb& db) {
        // `next` is not reset, so handles keep growing across rebuilds, and a handle kept from an
        // earlier build never names an item of the new one.
        items.clear();
        top.clear();
        // Builds the four group items at top level in a fixed order, each inserted behind the
        // last, and keeps the instrument and drum group handles.
        InsertItem(0, 0, "Global Setting", kImageGlobal);
        InsertItem(0, top.back(), "Resource Directory", kImageResourceDir);
        instruments = InsertItem(0, top.back(), "Instruments", kImageInstrument);
        drums = InsertItem(0, top.back(), "Drums", kImageDrum);
        // Inserts each record after the previous one and writes the new handle into the record's
        // `treeItem`. It then inserts the record's samples under it, in order, with the
        // missing-file image. Commands find records and samples through these stored handles.
        auto add = [this](auto& records, TreeHandle group, auto text) {
            TreeHandle after = 0;
            for (auto& r : records) {
                r.treeItem = after = InsertItem(group, after, text(r.index), 1);
                TreeHandle s = 0;
                for (WaveEntry& w : r.samples) w.treeItem = s = InsertItem(r.treeItem, s, w.title, kImageSampleMissing);
            }
        };
        // The tests read these texts as "INS<index>" and "DRUM<index>", for example "INS4" or
        // "DRUM40".
        add(db.instruments, instruments, InstrumentItemText);
        add(db.drums, drums, DrumItemText);
    }
    // Scans in handle order and returns the first match, or 0 when none. With equal titles on two
    // records, the earlier-built item wins, since its handle is smaller.
    TreeHandle Find(const QString& text) const {
        for (const auto& [h, item] : items)
            if (item.text == text) return h;
        return 0;
    }

    // Holds every item, keyed by handle. `top` keeps the order of the parentless items.
    std::map<TreeHandle, Item> items;
    std::vector<TreeHandle> top;
    // `instruments` and `drums` are the group handles set by `Build`. `shown` is the last
    // `EnsureVisible` target, and `next` is the next handle to hand out.
    TreeHandle instruments = 0, drums = 0, shown = 0, next = 1;
    int redraws = 0;
};

// Records what the commands ask of the host, as text reports such as "sample 1", "instrument page
// 7 forced" or "drum list 0". It answers dialogs from fields the tests set beforehand.
class FakeHost : public TreeCommandHost {
public:
    void OnSampleSelected(int32_t position) override { notified.push_back(wavetable_test::SampleReport(position)); }
    void OnPaneChanged(PaneKind pane, int32_t index, bool forced) override {
        notified.push_back(wavetable_test::PaneReport(pane, index, forced));
    }
    // Returns the scripted files and remembers whether a multiple choice was asked for. An empty
    // list stands for a cancelled dialog.
    QStringList ChooseWaveFiles(bool multiple) override {
        multipleAsked = multiple;
        return chosenFiles;
    }
    // Keeps the free indexes the command offered. A negative `chosenIndex`, the default, answers
    // as a cancelled choice.
    bool ChooseIndex(int32_t, const std::vector<int32_t>& free, int32_t* chosen) override {
        offered = free;
        *chosen = chosenIndex;
        return chosenIndex >= 0;
    }
    // Writes `preparedRate` and succeeds only when it is positive. With the default 0, preparing a
    // rate fails.
    bool PrepareSampleRate(const QString&, int32_t* rate) override {
        *rate = preparedRate;
        return preparedRate > 0;
    }
    void PlaySample(const QString& title) override { played << title; }
    bool ShowFileLocation(const QString& path) override {
        shownFiles << path;
        return true;
    }
    // Counts reports of a changed table. The change test expects exactly one per command that
    // alters the data and none otherwise.
    void TableChanged() override { ++changes; }

    std::vector<std::string> notified;
    QStringList chosenFiles, played, shownFiles;
    std::vector<int32_t> offered;
    int32_t chosenIndex = -1;
    int32_t preparedRate = 0;
    bool multipleAsked = false;
    int changes = 0;
};

// The 60 passed to `MakeWave` is what the replace test later reads back as the sample's key.
InstrumentEntry TreeCommandsInstrument(int32_t index, std::initializer_list<const char*> titles = {}) {
    InstrumentEntry e;
    e.index = index;
    for (const char* t : titles) e.samples.push_back(wavetable_test::MakeWave(t, 60));
    return e;
}

// Drum samples are made with -1 instead of the instrument 60.
DrumEntry Drum(int32_t index, std::initializer_list<const char*> titles = {}) {
    DrumEntry e;
    e.index = index;
    for (const char* t : titles) e.samples.push_back(wavetable_test::MakeWave(t, -1));
    return e;
}

// Gives sample titles in record order, which is the order the table keeps and the tree mirrors.
QStringList Titles(const std::vector<WaveEntry>& samples) {
    QStringList out;
    for (const WaveEntry& w : samples) out << w.title;
    return out;
}

// `commands` is declared last so that the table, tree, host, sink and prompt it refers to are
// constructed before it. Tests that reset state assign fresh values to these members instead of
// replacing them, so `commands` keeps pointing at the same objects.
class TreeCommandsTest : public ::testing::Test {
protected:
    // Must run after the records are set up. Until it does, the records hold no tree handles and
    // commands cannot find their items.
    void Build() { tree.Build(db); }
    std::vector<QString> Lines() const {
        std::vector<QString> out;
        for (const auto& l : sink.lines) out.push_back(l.text);
        return out;
    }

    WaveTableDb db;
    FakeTree tree;
    FakeHost host;
    wavetable_test::RecordingSink sink;
    wavetable_test::RecordingPrompt prompt;
    TreeCommands commands{db, tree, host, &sink, &prompt};
};

// "b" is already on the record, so only "a" is appended. "a" takes the extension from its path and
// its key and pitch range from the default notes: key 48, low 40, high 70. The refused name is
// logged once as an error. The new sample at position 1 is selected and reported before its
// instrument page.
TEST_F(TreeCommandsTest, AddingSamplesToAnInstrument) {
    db.instruments = {TreeCommandsInstrument(7, {"b"})};
    Build();
    commands.SetDefaultNotes({48, 40, 70});
    commands.AddInstrumentSamples(7, {"/snd/a.wav", "/snd/b.wav"});
    EXPECT_EQ(Titles(db.instruments[0].samples), QStringList({"b", "a"}));
    const WaveEntry& a = db.instruments[0].samples[1];
    EXPECT_EQ(a.extension, ".wav");
    EXPECT_EQ(a.key, 48);
    EXPECT_EQ(a.lowPitch, 40);
    EXPECT_EQ(a.highPitch, 70);
    EXPECT_EQ(a.sampleRate, 10);
    EXPECT_EQ(tree.Texts(db.instruments[0].treeItem), QStringList({"b", "a"}));
    EXPECT_EQ(tree.SelectedTexts(), QStringList({"a"}));
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample 1", "instrument page 7"}));
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].text, "[MIDI Wave Table] Exist file name on INS7. Add sample fail.[b]");
    EXPECT_EQ(sink.lines[0].level, PLUGIN_LEVEL_ERROR);
}

// "y.wax" is refused like "y", because titles are compared without their extension. The three new
// files land at positions 2 to 4, and the last one, at position 4, is selected. All refused titles
// share one log line, joined by " ,".
TEST_F(TreeCommandsTest, DuplicatesAreJoinedAndThreeNewFilesSelectTheFifth) {
    db.instruments = {TreeCommandsInstrument(2, {"x", "y"})};
    Build();
    commands.AddInstrumentSamples(2, {"/s/x.wav", "/s/c.wav", "/s/y.wax", "/s/d.wav", "/s/e.wav"});
    EXPECT_EQ(Titles(db.instruments[0].samples), QStringList({"x", "y", "c", "d", "e"}));
    EXPECT_EQ(tree.SelectedTexts(), QStringList({"e"}));
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample 4", "instrument page 2"}));
    EXPECT_EQ(Lines(), std::vector<QString>{"[MIDI Wave Table] Exist file name on INS2. Add sample fail.[x ,y]"});
}

// Each added file's folder is appended to the search path at most once. Even an add aimed at a
// missing instrument appends its folder. The same title may sit on two different instruments.
TEST_F(TreeCommandsTest, OneFileOnTwoInstrumentsAddsItsFolderOnce) {
    db.instruments = {TreeCommandsInstrument(1), TreeCommandsInstrument(2)};
    db.searchDirs << "/other";
    Build();
    commands.AddInstrumentSamples(1, {"/snd/piano.wav"});
    commands.AddInstrumentSamples(2, {"/snd/piano.wav"});
    commands.AddInstrumentSamples(9, {"/snd2/gone.wav"});  // no such instrument: only its folder counts
    EXPECT_EQ(db.searchDirs, QStringList({"/other", "/snd", "/snd2"}));
    EXPECT_EQ(db.instruments[1].samples.size(), 1u);
}

// A drum takes exactly one file. Two files at once are refused with a warning naming the drum, and
// a drum that already has a sample is refused too. Neither refusal notifies the page. A single
// file on an empty drum takes its rate from `PrepareSampleRate` and keeps its other fields as the
// record builds them.
TEST_F(TreeCommandsTest, DrumsHoldOneSample) {
    db.drums = {Drum(36), Drum(38, {"snare"})};
    Build();
    host.preparedRate = 22050;
    commands.AddDrumSample(36, {"/d/kick.wav", "/d/kick2.wav"});
    commands.AddDrumSample(38, {"/d/rim.wav"});
    EXPECT_TRUE(db.drums[0].samples.empty());
    EXPECT_EQ(Titles(db.drums[1].samples), QStringList({"snare"}));
    EXPECT_EQ(Lines(), (std::vector<QString>{
                           "[MIDI Wave Table] Only one wave file exist on DRUM36",
                           "[MIDI Wave Table] Exist one wave file on DRUM38. Please remove exist wave file on DRUM38 "
                           "and then add wave file again.",
                       }));
    EXPECT_EQ(sink.lines[0].level, PLUGIN_LEVEL_WARNING);
    EXPECT_TRUE(host.notified.empty());

    commands.AddDrumSample(36, {"/d/kick.wav"});
    ASSERT_EQ(db.drums[0].samples.size(), 1u);
    EXPECT_EQ(db.drums[0].samples[0].sampleRate, 22050);
    EXPECT_EQ(db.drums[0].samples[0].key, -1);  // record defaults, not the template's notes
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample 0", "drum page 36"}));
    EXPECT_EQ(tree.SelectedTexts(), QStringList({"kick"}));
}

// The copy carries the sample's fields, shown by cent 33. Pasting into INS2 fails because "a"
// already exists there. Pasting into the empty drum 41 succeeds and creates a new tree item for
// the copy. `PasteSample` aims at the record that owns the given item, here drum 40, which is
// full.
TEST_F(TreeCommandsTest, CopyAndPasteSamples) {
    db.instruments = {TreeCommandsInstrument(1, {"a"}), TreeCommandsInstrument(2, {"a"})};
    db.drums = {Drum(40, {"tom"}), Drum(41)};
    Build();
    db.instruments[0].samples[0].cent = 33;
    commands.CopySample(db.instruments[0].samples[0].treeItem);
    commands.PasteSampleInto(kTreeInstrument, 2);
    EXPECT_EQ(Lines(),
              std::vector<QString>{"[MIDI Wave Table] Can't paste sample [a] on INS2. Sample name is already exist."});
    commands.PasteSampleInto(kTreeDrum, 41);
    ASSERT_EQ(db.drums[1].samples.size(), 1u);
    EXPECT_EQ(db.drums[1].samples[0].cent, 33);
    EXPECT_NE(db.drums[1].samples[0].treeItem, 0u);
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample 0", "drum page 41"}));
    // A drum that has a sample takes no second one.
    sink.lines.clear();
    commands.PasteSample(db.drums[0].samples[0].treeItem);
    EXPECT_EQ(db.drums[0].samples.size(), 1u);
    EXPECT_EQ(Lines(), std::vector<QString>{"[MIDI Wave Table] Exist one wave file on DRUM40. Please remove exist wave "
                                            "file on DRUM40 and then add wave file again."});
}

// After a delete, the sample that took the deleted one's place is selected and reported. Here "c"
// moves to position 1.
TEST_F(TreeCommandsTest, DeleteSampleSelectsTheNextOne) {
    db.instruments = {TreeCommandsInstrument(4, {"a", "b", "c"})};
    Build();
    commands.DeleteSample(tree.Find("b"));
    EXPECT_EQ(Titles(db.instruments[0].samples), QStringList({"a", "c"}));
    EXPECT_EQ(tree.Texts(db.instruments[0].treeItem), QStringList({"a", "c"}));
    EXPECT_EQ(tree.SelectedTexts(), QStringList({"c"}));
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample 1", "instrument page 4"}));
    // The last sample has no follower: its record, whose page the pane shows, is selected.
    commands.DeleteSample(tree.Find("c"));
    EXPECT_EQ(tree.SelectedTexts(), QStringList({"INS4"}));
}

// Replacing keeps every field but the title and extension, which come from the chosen file; cent
// 12 and key 60 survive. The file's folder joins the search path, and the page is reported as
// forced. Replacing with a title that another sample of the same record holds is refused and
// changes nothing.
TEST_F(TreeCommandsTest, ReplaceKeepsTheFieldsAndRefusesATakenTitle) {
    db.instruments = {TreeCommandsInstrument(4, {"a", "b"})};
    Build();
    db.instruments[0].samples[0].cent = 12;
    host.chosenFiles = {"/new/z.wax"};
    commands.ReplaceSample(tree.Find("a"));
    const WaveEntry& z = db.instruments[0].samples[0];
    EXPECT_EQ(z.title, "z");
    EXPECT_EQ(z.extension, ".wax");
    EXPECT_EQ(z.cent, 12);
    EXPECT_EQ(z.key, 60);
    EXPECT_EQ(tree.items[z.treeItem].text, "z");
    EXPECT_TRUE(db.searchDirs.contains("/new"));
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample 0", "instrument page 4 forced"}));

    host.chosenFiles = {"/new/b.wav"};
    commands.ReplaceSample(tree.Find("z"));
    EXPECT_EQ(Titles(db.instruments[0].samples), QStringList({"z", "b"}));
    EXPECT_EQ(Lines(), std::vector<QString>{
                           "[MIDI Wave Table] Can't replace sample [b] on INS4. Sample name is already exist."});
}

// A file the search path would never find as the sample ("notes.txt", "Grand.WAV") is refused
// when it is chosen, with its name, rather than taken and reported missing at the next save.
TEST_F(TreeCommandsTest, FilesTheSearchCannotFindAreRefusedWhenChosen) {
    // The four names fail in different ways: a wrong extension, an uppercase extension, an empty
    // name, and an extra suffix. Each pass resets the table, tree, host and log so that the three
    // commands are judged alone.
    const char* refused[] = {"/new/notes.txt", "/new/Grand.WAV", "/new/.wav", "/new/take.wav.bak"};
    for (const char* file : refused) {
        SCOPED_TRACE(file);
        db = WaveTableDb{};
        db.instruments = {TreeCommandsInstrument(4, {"a"}), TreeCommandsInstrument(5)};
        db.drums = {Drum(36)};
        db.searchDirs = {"/s"};
        tree = FakeTree{};
        host = FakeHost{};
        sink.lines.clear();
        Build();
        // The whole table, search path and tree handles included, must come out equal. A refused
        // file therefore does not even add its folder.
        const WaveTableDb before = db;
        const QString reason = QStringLiteral(
                                   "[MIDI Wave Table] Can't take %1 as a wave file: a sample's file is "
                                   "found only as \"<name>.wav\" or \"<name>.wax\".")
                                   .arg(QLatin1String(file));
        // `ReplaceSample` takes its file from the host dialog, while the other two commands take
        // the list directly.
        host.chosenFiles = {QString::fromLatin1(file)};
        commands.ReplaceSample(tree.Find("a"));
        commands.AddInstrumentSamples(5, {QString::fromLatin1(file)});
        commands.AddDrumSample(36, {QString::fromLatin1(file)});
        EXPECT_EQ(db, before);
        EXPECT_EQ(tree.Texts(db.instruments[0].treeItem), QStringList({"a"}));
        EXPECT_TRUE(host.notified.empty());
        EXPECT_EQ(Lines(), (std::vector<QString>{reason, reason, reason}));
        EXPECT_EQ(sink.lines[0].level, PLUGIN_LEVEL_ERROR);
    }
    // Among several added files only the refused one is left out.
    sink.lines.clear();
    // The refused file is dropped on its own. "one" and "two" are still appended in order, with
    // one log line for the refusal.
    commands.AddInstrumentSamples(5, {"/new/one.wav", "/new/notes.txt", "/new/two.wax"});
    EXPECT_EQ(Titles(db.instruments[1].samples), QStringList({"one", "two"}));
    EXPECT_EQ(Lines().size(), 1u);
}

// The sample's fields move with it: cent 5 follows "b" to position 0. Tree texts stay matched to
// records, and the moved sample stays selected.
TEST_F(TreeCommandsTest, MovingSamples) {
    db.instruments = {TreeCommandsInstrument(4, {"a", "b", "c"})};
    Build();
    db.instruments[0].samples[1].cent = 5;
    tree.SelectItem(tree.Find("a"));
    commands.MoveSampleUp();  // the first goes nowhere
    EXPECT_EQ(Titles(db.instruments[0].samples), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(host.notified.empty());

    tree.ClearSelection();
    tree.SelectItem(tree.Find("b"));
    commands.MoveSampleUp();
    EXPECT_EQ(Titles(db.instruments[0].samples), QStringList({"b", "a", "c"}));
    EXPECT_EQ(tree.Texts(db.instruments[0].treeItem), QStringList({"b", "a", "c"}));
    EXPECT_EQ(db.instruments[0].samples[0].cent, 5);
    for (const WaveEntry& w : db.instruments[0].samples) EXPECT_EQ(tree.items[w.treeItem].text, w.title);
    EXPECT_EQ(tree.SelectedTexts(), QStringList({"b"}));
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample 0", "instrument page 4"}));

    host.notified.clear();
    // PageDown on key release moves the selected sample down one place per press. "b" goes from 0
    // to 1 and then to 2, reporting each new position.
    commands.OnKeyUp(Qt::Key_PageDown);
    commands.OnKeyUp(Qt::Key_PageDown);
    EXPECT_EQ(Titles(db.instruments[0].samples), QStringList({"a", "c", "b"}));
    EXPECT_EQ(tree.Texts(db.instruments[0].treeItem), QStringList({"a", "c", "b"}));
    EXPECT_EQ(host.notified,
              (std::vector<std::string>{"sample 1", "instrument page 4", "sample 2", "instrument page 4"}));

    // "b" is still selected, so selecting "a" makes two selections. The move is refused with a
    // warning box and the order stays as it was.
    tree.SelectItem(tree.Find("a"));
    commands.MoveSampleUp();
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].text, "Only the only one item can support move up.");
    EXPECT_EQ(prompt.boxes[0].icon, PLUGIN_LEVEL_WARNING);
    EXPECT_EQ(Titles(db.instruments[0].samples), QStringList({"a", "c", "b"}));
}

// "a" and "b" stay selected but are hidden under their collapsed record. Only the visible "c"
// counts, so PageUp on a first sample does nothing and shows no box, and Delete removes only "c".
TEST_F(TreeCommandsTest, HiddenSelectedSamplesAreLeftAlone) {
    db.instruments = {TreeCommandsInstrument(4, {"a", "b"}), TreeCommandsInstrument(5, {"c"})};
    Build();
    tree.SelectItem(tree.Find("a"));
    tree.SelectItem(tree.Find("b"));
    tree.SetExpanded(db.instruments[0].treeItem, false);
    tree.SelectItem(tree.Find("c"));
    commands.OnKeyUp(Qt::Key_PageUp);  // one visible selection: c, the first of its record
    EXPECT_TRUE(prompt.boxes.empty());
    commands.OnKeyUp(Qt::Key_Delete);
    EXPECT_EQ(Titles(db.instruments[0].samples), QStringList({"a", "b"}));
    EXPECT_TRUE(db.instruments[1].samples.empty());
}

// Both selections are acted on: the sample "b" is removed from INS2, and the record INS1 is
// removed with its own sample.
TEST_F(TreeCommandsTest, DeleteKeyTakesSamplesThenRecords) {
    db.instruments = {TreeCommandsInstrument(1, {"a"}), TreeCommandsInstrument(2, {"b", "c"}),
                      TreeCommandsInstrument(3)};
    Build();
    tree.SelectItem(tree.Find("b"));
    tree.SelectItem(tree.Find("INS1"));
    commands.OnKeyUp(Qt::Key_Delete);
    ASSERT_EQ(db.instruments.size(), 2u);
    EXPECT_EQ(db.instruments[0].index, 2);
    EXPECT_EQ(Titles(db.instruments[0].samples), QStringList({"c"}));
}

// With all 128 instrument indexes present, 0 to 127, no choice is offered and an error is logged.
// With 3 and 9 taken, the other 126 indexes are offered. The chosen 5 is inserted in index order,
// between INS3 and INS9, and is selected and reported with no sample ("sample -1").
TEST_F(TreeCommandsTest, AddIndex) {
    for (int i = 0; i <= 127; ++i) db.instruments.push_back(TreeCommandsInstrument(i));
    Build();
    commands.AddIndex(kTreeInstruments);
    EXPECT_EQ(Lines(), std::vector<QString>{"[MIDI Wave Table] All index are exist. Index range: 0 ~ 127"});

    db.instruments = {TreeCommandsInstrument(3), TreeCommandsInstrument(9)};
    db.drums = {Drum(35)};
    Build();
    host.chosenIndex = 5;
    commands.AddIndex(kTreeInstruments);
    EXPECT_EQ(host.offered.size(), 126u);
    ASSERT_EQ(db.instruments.size(), 3u);
    EXPECT_EQ(db.instruments[1].index, 5);
    EXPECT_EQ(tree.Texts(tree.instruments), QStringList({"INS3", "INS5", "INS9"}));
    EXPECT_EQ(tree.items[db.instruments[1].treeItem].text, "INS5");
    EXPECT_EQ(tree.SelectedTexts(), QStringList({"INS5"}));
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample -1", "instrument page 5"}));

    host.chosenIndex = 81;
    // For drums with 35 taken, the offered list starts at 36 and ends at 81. The new record
    // follows 35 in the tree.
    commands.AddIndex(kTreeDrums);
    EXPECT_EQ(host.offered.front(), 36);
    EXPECT_EQ(host.offered.back(), 81);
    EXPECT_EQ(tree.Texts(tree.drums), QStringList({"DRUM35", "DRUM81"}));
}

// Deleting the last instrument selects the one before it, and deleting the first selects the one
// that now leads. Deleting the only drum selects the group and reports the drum list. Deleting a
// record removes its sample items as well. Deleting an index that no longer exists reports
// nothing.
TEST_F(TreeCommandsTest, DeletingRecordsChoosesTheNextSelection) {
    db.instruments = {TreeCommandsInstrument(1), TreeCommandsInstrument(2, {"s"}), TreeCommandsInstrument(3)};
    db.drums = {Drum(40)};
    Build();
    commands.DeleteInstrument(3);
    EXPECT_EQ(tree.SelectedTexts(), QStringList({"INS2"}));
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample -1", "instrument page 2"}));
    commands.DeleteInstrument(1);
    EXPECT_EQ(tree.SelectedTexts(), QStringList({"INS2"}));
    host.notified.clear();
    commands.DeleteDrum(40);
    EXPECT_TRUE(db.drums.empty());
    EXPECT_EQ(tree.SelectedTexts(), QStringList({"Drums"}));
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample -1", "drum list 0"}));
    host.notified.clear();
    commands.DeleteInstrument(2);
    EXPECT_EQ(tree.Find("s"), 0u);
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample -1", "instrument list 0"}));
    EXPECT_TRUE(tree.items[tree.instruments].selected);
    commands.DeleteInstrument(2);  // gone: nothing
    EXPECT_EQ(host.notified.size(), 2u);
}

// The source and the target must differ, and -1 stands for "nothing copied". Both cases are
// logged, not applied. A paste copies the envelope, vibrato and samples, but the target keeps its
// own enabled flag and `readerTag`. Samples get new tree items, the collapsed target is expanded,
// and its page is reported as forced.
TEST_F(TreeCommandsTest, PastingAnInstrument) {
    db.instruments = {TreeCommandsInstrument(1, {"a", "b"}), TreeCommandsInstrument(2, {"old"})};
    db.instruments[0].envelope = {1, 2, 3, 4};
    db.instruments[0].vibrato = {5, 6, 7};
    db.instruments[0].enabled = 1;
    db.instruments[1].enabled = 0;
    db.instruments[1].readerTag = 77;
    Build();
    tree.SetExpanded(db.instruments[1].treeItem, false);
    commands.PasteInstrument(2, 2);
    commands.PasteInstrument(-1, 2);
    EXPECT_EQ(Lines(), (std::vector<QString>{"[MIDI Wave Table] Copy and paste instrument index are the same [INS2].",
                                             "[MIDI Wave Table] Please select the instrument index to copy."}));
    commands.PasteInstrument(1, 2);
    const InstrumentEntry& target = db.instruments[1];
    EXPECT_EQ(target.envelope, db.instruments[0].envelope);
    EXPECT_EQ(target.vibrato, db.instruments[0].vibrato);
    EXPECT_EQ(target.enabled, 0);
    EXPECT_EQ(target.readerTag, 77);
    EXPECT_EQ(Titles(target.samples), QStringList({"a", "b"}));
    EXPECT_EQ(tree.Texts(target.treeItem), QStringList({"a", "b"}));
    EXPECT_NE(target.samples[0].treeItem, db.instruments[0].samples[0].treeItem);
    EXPECT_TRUE(tree.items[target.treeItem].expanded);
    EXPECT_EQ(host.notified, (std::vector<std::string>{"sample -1", "instrument page 2 forced"}));
}

// After a drum is copied, the instrument clipboard still reads -1. Disabling repaints the tree
// once. The import command runs the `importFile` callback. An unknown id returns false.
// `ResetClipboard` clears the drum clipboard back to -1.
TEST_F(TreeCommandsTest, MenuCommandsCopyAndPasteDrums) {
    db.drums = {Drum(40, {"tom"}), Drum(41)};
    Build();
    EXPECT_TRUE(commands.RunMenuCommand(kCmdCopyDrum, tree.Find("DRUM40")));
    EXPECT_EQ(commands.CopiedDrum(), 40);
    EXPECT_EQ(commands.CopiedInstrument(), -1);
    EXPECT_TRUE(commands.RunMenuCommand(kCmdPasteDrum, tree.Find("DRUM41")));
    EXPECT_EQ(Titles(db.drums[1].samples), QStringList({"tom"}));
    EXPECT_EQ(host.notified.back(), "drum page 41 forced");
    EXPECT_TRUE(commands.RunMenuCommand(kCmdDisableDrum, tree.Find("DRUM41")));
    EXPECT_EQ(db.drums[1].enabled, 0);
    EXPECT_EQ(tree.redraws, 1);
    EXPECT_TRUE(commands.RunMenuCommand(kCmdPlaySample, tree.Find("tom")));
    EXPECT_EQ(host.played, QStringList({"tom"}));
    int imports = 0;
    commands.importFile = [&imports] { ++imports; };
    EXPECT_TRUE(commands.RunMenuCommand(kCmdImportFile2, tree.instruments));
    EXPECT_EQ(imports, 1);
    EXPECT_FALSE(commands.RunMenuCommand(12345, tree.instruments));
    commands.ResetClipboard();
    EXPECT_EQ(commands.CopiedDrum(), -1);
}

// Collapsing the group collapses each record under it and scrolls to the group. Expand states
// reach the table, as 0 or 1, only through `SaveExpandState`, which also stores the drum group
// state.
TEST_F(TreeCommandsTest, ExpandAndCollapseAndSaveTheirState) {
    db.instruments = {TreeCommandsInstrument(1, {"a"}), TreeCommandsInstrument(2, {"b"})};
    Build();
    commands.CollapseGroup(kTreeInstruments);
    EXPECT_FALSE(tree.IsExpanded(db.instruments[0].treeItem));
    EXPECT_EQ(tree.shown, tree.instruments);
    commands.ExpandRecordWaves(kTreeInstrument, 2, true);
    tree.SetExpanded(tree.drums, false);
    commands.SaveExpandState();
    EXPECT_EQ(db.instruments[0].expanded, 0);
    EXPECT_EQ(db.instruments[1].expanded, 1);
    EXPECT_EQ(db.drumsExpanded, 0);
}

// The icon check runs against the search path as it stands when called, here a folder added after
// the build. "b.WAV" counts as missing because only the lowercase extension is found.
TEST_F(TreeCommandsTest, SampleIconsFollowTheSearchPath) {
    TempDir dir;
    testing_support::WriteFileText((dir.path() / "a.wav").string(), "");
    testing_support::WriteFileText((dir.path() / "b.WAV").string(), "");  // the build would not find it either
    db.instruments = {TreeCommandsInstrument(1, {"a", "b"})};
    Build();
    db.searchDirs << QString::fromStdString(dir.path().string());
    commands.RefreshSampleIcons();
    EXPECT_EQ(tree.items[tree.Find("a")].image, kImageSampleFound);
    EXPECT_EQ(tree.items[tree.Find("b")].image, kImageSampleMissing);
}

// The first folder holds nothing, so the lookup moves on to the second. There the title "Kick" is
// matched to "kick.WAV". Neither "kick.txt" nor "kicker.wav" is the one shown. The return value
// counts shown files: 1 here, and 0 for a title with no file, which also leaves the host uncalled.
TEST_F(TreeCommandsTest, OpenFileLocationTakesTheFirstNameOfTheTitle) {
    TempDir first, second;
    for (const char* name : {"kick.txt", "kick.WAV", "kicker.wav"})
        testing_support::WriteFileText((second.path() / name).string(), "");
    db.searchDirs << QString::fromStdString(first.path().string()) << QString::fromStdString(second.path().string());
    EXPECT_EQ(commands.OpenFileLocation("Kick"), 1);
    EXPECT_EQ(host.shownFiles, QStringList({QString::fromStdString((second.path() / "kick.WAV").string())}));
    EXPECT_EQ(commands.OpenFileLocation("snare"), 0);
    EXPECT_EQ(host.shownFiles.size(), 1);
}

// Every command that changes the table tells the page so (its modified state and the host's
// title); one that changes nothing, refused or not, does not.
TEST_F(TreeCommandsTest, EveryChangeOfTheTableIsReported) {
    // Rebuilding gives new handles, so tree handles are zeroed before the table is compared, and
    // only the data decides whether something changed.
    auto withoutTreeItems = [](WaveTableDb table) {
        auto strip = [](auto& records) {
            for (auto& r : records) {
                r.treeItem = 0;
                for (WaveEntry& w : r.samples) w.treeItem = 0;
            }
        };
        strip(table.instruments);
        strip(table.drums);
        return table;
    };
    const struct {
        const char* name;
        bool changes;
        std::function<void()> run;
    } cases[] = {
        {"add samples", true, [this] { commands.AddInstrumentSamples(1, {"/s/new.wav"}); }},
        {"a taken title from a new folder", true, [this] { commands.AddInstrumentSamples(1, {"/t/a.wav"}); }},
        {"add a taken title", false, [this] { commands.AddInstrumentSamples(1, {"/s/a.wav"}); }},
        {"add a drum sample", true, [this] { commands.AddDrumSample(41, {"/s/kick.wav"}); }},
        {"add to a full drum", false, [this] { commands.AddDrumSample(40, {"/s/kick.wav"}); }},
        {"paste a sample", true,
         [this] {
             commands.CopySample(tree.Find("a"));
             commands.PasteSampleInto(kTreeInstrument, 2);
         }},
        {"delete a sample", true, [this] { commands.DeleteSample(tree.Find("b")); }},
        {"replace a sample", true,
         [this] {
             host.chosenFiles = {"/s/z.wav"};
             commands.ReplaceSample(tree.Find("a"));
         }},
        {"move a sample", true,
         [this] {
             tree.SelectItem(tree.Find("b"));
             commands.MoveSampleUp();
         }},
        {"move the first sample up", false,
         [this] {
             tree.SelectItem(tree.Find("a"));
             commands.MoveSampleUp();
         }},
        {"add an instrument", true,
         [this] {
             host.chosenIndex = 9;
             commands.AddIndex(kTreeInstruments);
         }},
        {"delete a drum", true, [this] { commands.DeleteDrum(40); }},
        {"paste an instrument", true, [this] { commands.PasteInstrument(1, 2); }},
        {"disable an instrument", true, [this] { commands.SetEnabled(kTreeInstrument, 1, 0); }},
        {"enable an enabled one", false, [this] { commands.SetEnabled(kTreeInstrument, 1, 1); }},
        {"collapse", false, [this] { commands.CollapseGroup(kTreeInstruments); }},
    };
    // Each case starts from the same two instruments, two drums and search path. It expects the
    // table to change exactly when it is marked to, with exactly that many change reports.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db = WaveTableDb{};
        db.instruments = {TreeCommandsInstrument(1, {"a", "b"}), TreeCommandsInstrument(2)};
        db.drums = {Drum(40, {"tom"}), Drum(41)};
        db.searchDirs = {"/s"};
        tree = FakeTree{};
        host = FakeHost{};
        Build();
        const WaveTableDb before = withoutTreeItems(db);
        c.run();
        EXPECT_EQ(withoutTreeItems(db) != before, c.changes);
        EXPECT_EQ(host.changes, c.changes ? 1 : 0);
    }
}

// The six popups come in a fixed order. Each tree kind maps to its popup by position, while the
// global setting, the resource directory and no item have none (-1). The fifth entry of the sample
// popup (index 5) is the delete command, with its key shown after a tab.
TEST(TreeMenuTest, PopupsAndRules) {
    const auto popups = TreeMenuPopups();
    ASSERT_EQ(popups.size(), 6u);
    const char* titles[] = {"WaveTable", "Instruments", "Instrument", "Sample", "Drums", "Drum"};
    for (size_t i = 0; i < popups.size(); ++i) EXPECT_STREQ(popups[i].title, titles[i]);
    EXPECT_EQ(popups[3].entries[5].id, kCmdDeleteSample);
    EXPECT_STREQ(popups[3].entries[5].text, "Delete wave file\t(Del)");
    const int32_t kinds[] = {kTreeInstruments, kTreeInstrument, kTreeSample,      kTreeDrums,
                             kTreeDrum,        kTreeGlobal,     kTreeResourceDir, kTreeNone};
    const int32_t expected[] = {1, 2, 3, 4, 5, -1, -1, -1};
    for (size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(PopupForKind(kinds[i]), expected[i]) << kinds[i];

    // With only a copied drum in the context, only the drum paste is enabled, and playing a sample
    // stays disabled. The enable and disable checkmarks follow `recordEnabled` for instruments and
    // drums alike.
    MenuContext c;
    c.copiedDrum = 40;
    EXPECT_TRUE(EntryState(kCmdPasteDrum, c).enabled);
    EXPECT_FALSE(EntryState(kCmdPasteInstrument, c).enabled);
    EXPECT_FALSE(EntryState(kCmdPasteSample, c).enabled);
    EXPECT_FALSE(EntryState(kCmdPlaySample, c).enabled);
    c.recordEnabled = 1;
    EXPECT_TRUE(EntryState(kCmdEnableInstrument, c).checked);
    EXPECT_FALSE(EntryState(kCmdDisableInstrument, c).checked);
    c.recordEnabled = 0;
    EXPECT_FALSE(EntryState(kCmdEnableDrum, c).checked);
    EXPECT_TRUE(EntryState(kCmdDisableDrum, c).checked);
}

}  // namespace
