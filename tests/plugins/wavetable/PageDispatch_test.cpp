// The DoAction table: every action and page sub-code against a recording page, and the search
// folder block.
#include "plugins/wavetable/PageDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace wavetable;

namespace {

class RecordingPage : public I_WaveTablePage {
public:
    void ShowPageMaximized() override { calls << "show"; }
    void MinimizePage() override { calls << "minimize"; }
    int32_t OpenProject(const QString& file) override {
        calls << "open " + file;
        return 1;
    }
    int32_t ResetAll() override {
        calls << "reset";
        return 1;
    }
    // The force argument is recorded so the tests can tell the action with no data (force 0) from
    // save with data 1 (force 1).
    int32_t ApplyToProject(const QString*, int32_t force) override {
        calls << QString("apply %1").arg(force);
        return applyResult;
    }
    int32_t ImportProject(const QString& path, int32_t mode) override {
        calls << QString("import %1 %2").arg(path).arg(mode);
        return 7;
    }
    int32_t DuplicateProject(const DuplicateProjectRequest&) override {
        calls << "duplicate";
        return 1;
    }
    void SelectPage(bool shown) override { calls << (shown ? "select shown" : "select hidden"); }
    // Attaching is not recorded in calls, which is why the table expects no call text for it and
    // the attach test checks attached instead.
    void AttachDirs(SearchDirBlock* block) override { attached = block; }
    QStringList SearchDirs() const override { return dirs; }
    void ReplaceSearchDirs(const QStringList& d) override {
        dirs = d;
        calls << "set dirs";
    }
    void HostKey(QKeyEvent*) override { calls << "key"; }
    void LocateLine(const LocateRecord& r) override { calls << QString("locate %1").arg(r.line); }
    void CloseEditor() override { calls << "close editor"; }
    int32_t Mode() const override { return 1; }
    int32_t EditState() override { return 0; }
    void RunEditCommand(uint32_t command) override { calls << QString("edit %1").arg(command); }
    int32_t IsModified() override { return 1; }
    // PrepareBuild writes through touched without a null check and records nothing. The dispatcher
    // must therefore hand it a valid pointer.
    int32_t PrepareBuild(int32_t* touched) override {
        *touched = 1;
        return prepareResult;
    }
    void EnablePage(bool enabled) override { calls << (enabled ? "enable" : "disable"); }
    int32_t CommitEdits() override {
        calls << "commit";
        return commitResult;
    }

    QStringList calls;
    QStringList dirs;
    SearchDirBlock* attached = nullptr;
    int32_t applyResult = 1;
    int32_t prepareResult = 0;
    int32_t commitResult = 1;
};

// ActionCase is one table row: withPage is the expected answer with a RecordingPage and
// withoutPage the answer with a null page.
struct ActionCase {
    uint32_t action;
    uintptr_t param;
    int32_t withPage;
    int32_t withoutPage;
    const char* call;  // what the page saw, "" for nothing
};

}  // namespace

// Each row is dispatched twice, once to a RecordingPage and once to a null page, so one row fixes
// both answers. The action is passed as a plain number rather than a named constant.
TEST(PageDispatch, EveryActionRowAnswersAsTheTableSays) {
    static const QString path = "/p/game.sbp";
    // Both objects are static so their addresses stay valid while the rows carry them, cast to
    // uintptr_t, as the action parameter.
    static DuplicateProjectRequest request;
    const uintptr_t pathParam = reinterpret_cast<uintptr_t>(&path);
    // Each row holds the action, its parameter, the answer with a page, the answer without one,
    // and the page's joined calls. Row 11 expects the 7 that ImportProject returns, so the page's
    // own result is passed through. Row 7 answers 1 with a page but 0 without one.
    const ActionCase cases[] = {
        {0, 0, 0, 0, "show"},
        {1, 0, 0, 0, "minimize"},
        {2, 0, 1, 1, ""},
        {3, 0, 1, 1, ""},
        {4, pathParam, 0, 0, "open /p/game.sbp"},  // 0 even though the project opened
        {5, 0, 1, 1, ""},
        {6, 0, 0, 0, "reset"},
        {7, 0, 1, 0, "apply 0"},
        {8, 0, 0, 0, ""},
        {9, 0, 1, 1, ""},
        {10, 0, 1, 1, ""},
        {11, pathParam, 7, 0, "import /p/game.sbp 0"},
        {12, 0, 0, 0, ""},
        {13, 0x0102FFFF, 0, 0, "select hidden"},  // only the low 16 bits count
        {13, 0xFFFF0001, 0, 0, "select shown"},
        {15, 0, 1, 1, ""},
        {16, reinterpret_cast<uintptr_t>(&request), 0, 0, "duplicate"},  // 0 even when applied
        {17, 0, 1, 1, ""},
        {99, 0, 1, 1, ""},
    };
    // A fresh page for each row means the joined calls hold only that row's dispatch. The data
    // argument is nullptr throughout, which is why row 7 records "apply 0".
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action);
        RecordingPage page;
        EXPECT_EQ(DispatchAction(&page, c.action, c.param, nullptr), c.withPage);
        EXPECT_EQ(page.calls.join("|"), QString(c.call));
        // The null-page run comes last and has nothing to record into, so it only checks the
        // answer.
        EXPECT_EQ(DispatchAction(nullptr, c.action, c.param, nullptr), c.withoutPage);
    }
}

// The save action's data pointer carries the value 1, and the page sees it as force 1. With
// applyResult set to 0 the dispatch answers 0, which shows that the page's result is passed back.
TEST(PageDispatch, SaveAndPrepareBuildAnswerTheirOwnResults) {
    RecordingPage page;
    page.applyResult = 0;
    EXPECT_EQ(DispatchAction(&page, PLUGIN_ACTION_SAVE_PROJECT, 0, reinterpret_cast<void*>(1)), 0);
    EXPECT_EQ(page.calls.last(), "apply 1");
    page.prepareResult = 1;
    int32_t touched = 0;
    // The page writes 1 through the touched pointer, and the dispatch answers prepareResult (1
    // here) as its return value.
    EXPECT_EQ(DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_PREPARE_BUILD, &touched), 1);
    EXPECT_EQ(touched, 1);
}

// COMMIT_EDITS answers in its data whether the page took its open editors' values.
TEST(PageDispatch, CommitEditsAnswersWhatThePageTook) {
    RecordingPage page;
    // Without a data pointer the page is not asked to commit at all, and the dispatch answers 0.
    EXPECT_EQ(DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_COMMIT_EDITS, nullptr), 0);
    EXPECT_TRUE(page.calls.isEmpty());
    for (const int32_t taken : {1, 0}) {
        page.commitResult = taken;
        // The -5 sentinel shows that the dispatcher overwrote the answer with both 1 and 0, not
        // just left it in place.
        int32_t answer = -5;
        DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_COMMIT_EDITS, &answer);
        EXPECT_EQ(answer, taken);
    }
    EXPECT_EQ(page.calls.join("|"), "commit|commit");
}

// Sub-codes that need data are given nullptr and must answer 0 without reaching the page.
TEST(PageDispatch, SubCodesNeedTheirDataAndAnswerZeroAboveTwelve) {
    RecordingPage page;
    for (uint32_t sub : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 9u, 10u}) {
        EXPECT_EQ(DispatchAction(&page, PLUGIN_ACTION_PAGE, sub, nullptr), 0) << sub;
    }
    EXPECT_TRUE(page.calls.isEmpty()) << page.calls.join("|").toStdString();
    // These sub-codes still reach the page with null data: the null pointer arrives as edit
    // command 0 and as "disabled". Sub-codes 13 and 40 record nothing.
    for (uint32_t sub : {5u, 8u, 11u, 12u, 13u, 40u})
        EXPECT_EQ(DispatchAction(&page, PLUGIN_ACTION_PAGE, sub, nullptr), 0);
    EXPECT_EQ(page.calls.join("|"), "close editor|edit 0|disable");

    // Each getter starts from -5 so the test can see the page's value being written through the
    // data pointer.
    int32_t value = -5;
    DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_MODE, &value);
    EXPECT_EQ(value, 1);
    value = -5;
    DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_EDIT_STATE, &value);
    EXPECT_EQ(value, 0);
    value = -5;
    DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_IS_MODIFIED, &value);
    EXPECT_EQ(value, 1);
    LocateRecord record{};
    record.line = 12;
    DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_LOCATE, &record);
    EXPECT_EQ(page.calls.last(), "locate 12");
    // The edit command travels as the pointer value itself, so PLUGIN_EDIT_COPY reaches the page
    // as the number 8.
    DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_EDIT_COMMAND, reinterpret_cast<void*>(PLUGIN_EDIT_COPY));
    EXPECT_EQ(page.calls.last(), "edit 8");
}

TEST(PageDispatch, SearchFolderBlockRoundTrip) {
    auto block = std::make_unique<SearchDirBlock>();
    RecordingPage page;
    // Attaching answers 0 and hands the page the block's address, which the page keeps in
    // attached.
    EXPECT_EQ(DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ATTACH_DIRS, block.get()), 0);
    EXPECT_EQ(page.attached, block.get());

    // No folders: an all-zero block, whatever it held before.
    std::memset(block.get(), 0x5A, sizeof *block);
    DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_DIRS, block.get());
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.get());
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof *block, [](unsigned char b) { return b == 0; }));

    // Sixty folders: fifty reported; a folder longer than its slot is cut with its terminator.
    for (int i = 0; i < 60; ++i) page.dirs << QString("/snd/%1").arg(i);
    page.dirs[1] = QString(600, u'x');
    DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_DIRS, block.get());
    // The folders that were cut are answered (the one of 519 characters fits its slot).
    EXPECT_EQ(FillSearchDirBlock({QString(kSearchDirChars - 1, u'y'), page.dirs[1], "/snd/2"}, block.get()),
              QStringList{page.dirs[1]});
    // The direct fill replaced the block's contents, so the page's folders are written into it
    // again before the checks.
    DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_DIRS, block.get());
    EXPECT_EQ(block->count, 50);
    EXPECT_EQ(block->folders[49][kSearchDirChars - 1], u'\0');
    // The cut folder keeps exactly kSearchDirChars - 1 characters, and the last one is followed by
    // its terminator.
    EXPECT_EQ(QString::fromUtf16(block->folders[1]).size(), kSearchDirChars - 1);
    EXPECT_EQ(QString::fromUtf16(block->folders[49]), "/snd/49");

    // SET_DIRS takes count slots in order.
    block->count = 2;
    DispatchAction(&page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_SET_DIRS, block.get());
    // Slot 1 holds the cut copy, so the page receives 519 x's, not its original 600-character
    // folder.
    EXPECT_EQ(page.dirs, (QStringList{"/snd/0", QString(kSearchDirChars - 1, u'x')}));
    EXPECT_EQ(page.calls.last(), "set dirs");
    block->count = 900;  // a count beyond the slots reads fifty
    EXPECT_EQ(ReadSearchDirBlock(*block).size(), 50);
}
