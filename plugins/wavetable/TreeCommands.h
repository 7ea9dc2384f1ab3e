// The edit commands of the wave-table tree: adding, copying, pasting, replacing, deleting and
// moving samples; adding, pasting, deleting, enabling and disabling instruments and drums;
// expanding and collapsing; showing a sample's file. Each command edits the one WaveTableDb and
// the tree's items together, then tells the page which view to refresh (TreePageReports).
// The tree is reached through TreeView, the page, dialogs and desktop through TreeCommandHost, so
// every command runs without widgets.
//
//   TreeCommands commands(db, treeView, host, log, prompt);
//   commands.AddInstrumentSamples(5, {"/snd/a.wav", "/snd/b.wav"});  // sample (last position), instrument page 5
//   commands.RunMenuCommand(kCmdDeleteInstrument, clickedItem);
#pragma once

#include "HostLog.h"
#include "NoteTables.h"
#include "TreeLogic.h"
#include "plugins/wavetable/TreePageReports.h"
#include "WaveTableDb.h"
#include "WaveTableFile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace wavetable {

// The tree as the commands see it. Items are TreeHandles (0 = none); the group items answer
// InstrumentsItem() and DrumsItem() (TreeExpandState).
class TreeView : public TreeExpandState {
public:
    // A new item under `parent` right after `after` (0: as the first child).
    virtual TreeHandle InsertItem(TreeHandle parent, TreeHandle after, const QString& text, int32_t image) = 0;
    // Deletes the item and its children.
    virtual void DeleteItem(TreeHandle item) = 0;
    virtual TreeHandle ParentItem(TreeHandle item) const = 0;
    virtual std::vector<TreeHandle> ChildItems(TreeHandle item) const = 0;
    virtual QString ItemText(TreeHandle item) const = 0;
    virtual void SetItemText(TreeHandle item, const QString& text) = 0;
    virtual void SetItemImage(TreeHandle item, int32_t image) = 0;
    virtual void SetExpanded(TreeHandle item, bool expanded) = 0;
    // Clears the selected mark of every visible item.
    virtual void ClearSelection() = 0;
    virtual void SelectItem(TreeHandle item) = 0;
    virtual void EnsureVisible(TreeHandle item) = 0;
    // The selected items whose ancestors are all expanded, in display order.
    virtual std::vector<TreeHandle> SelectedItems() const = 0;
    // Draws every item again (disabled records grey).
    virtual void RedrawAll() = 0;
};

// The page (its reports, synchronously), the dialogs and the desktop the commands use.
class TreeCommandHost : public TreePageReports {
public:
    // The sample file chooser ("Wave File (*.wav *.wax)", existing files only); empty: cancelled.
    virtual QStringList ChooseWaveFiles(bool multiple) = 0;
    // The "Add Index" dialog over the free indexes; false: cancelled.
    virtual bool ChooseIndex(int32_t groupKind, const std::vector<int32_t>& freeIndexes, int32_t* chosen) = 0;
    // Prepares the sample's preview; true and its sample rate when its format is known.
    virtual bool PrepareSampleRate(const QString& path, int32_t* sampleRate) = 0;
    virtual void PlaySample(const QString& title) = 0;
    // Shows the file in the desktop's file manager; true when shown.
    virtual bool ShowFileLocation(const QString& path) = 0;
    // The table was changed (the page's modified state, the host's title).
    virtual void TableChanged() = 0;
};

// Menu 133's command ids.
enum TreeCommandId : uint32_t {
    kCmdAddInstrumentWave = 32773,
    kCmdAddInstrument = 32780,
    kCmdImportFile = 32781,
    kCmdExportFile = 32782,
    kCmdExpandAll = 32785,
    kCmdCollapseAll = 32786,
    kCmdExpandInstruments = 32787,
    kCmdCollapseInstruments = 32788,
    kCmdDeleteSample = 32792,
    kCmdExpandInstrumentWaves = 32795,
    kCmdCollapseInstrumentWaves = 32796,
    kCmdPlaySample = 32798,
    kCmdCopySample = 32803,
    kCmdPasteSample = 32804,
    kCmdPasteInstrumentWave = 32806,
    kCmdDeleteInstrument = 32809,
    kCmdCopyInstrument = 32810,
    kCmdPasteInstrument = 32811,
    kCmdEnableInstrument = 32812,
    kCmdDisableInstrument = 32813,
    kCmdImportFile2 = 32815,
    kCmdExportFile2 = 32817,
    kCmdReplaceSample = 32819,
    kCmdOpenLocation = 32824,
    kCmdAddDrum = 32825,
    kCmdExpandDrums = 32826,
    kCmdCollapseDrums = 32827,
    kCmdAddDrumWave = 32828,
    kCmdPasteDrumWave = 32829,
    kCmdCopyDrum = 32830,
    kCmdPasteDrum = 32831,
    kCmdDeleteDrum = 32832,
    kCmdExpandDrumWaves = 32833,
    kCmdCollapseDrumWaves = 32834,
    kCmdEnableDrum = 32835,
    kCmdDisableDrum = 32836,
};

class TreeCommands {
public:
    TreeCommands(WaveTableDb& db, TreeView& view, TreeCommandHost& host, HostLogSink* log, Prompt* prompt);

    // The notes a sample added to an instrument takes ("DefaultWavInfo").
    void SetDefaultNotes(const DefaultNotes& notes) { defaultNotes_ = notes; }
    // The Import and Export commands (menu and page buttons).
    std::function<void()> importFile;
    std::function<void()> exportFile;

    // The kind of an item (by its text and its ancestors').
    int32_t ItemKind(TreeHandle item) const;
    // The index an instrument or drum item names; -1 for other items.
    int32_t ItemIndex(TreeHandle item) const;

    // Samples.
    void AddWaveFiles(int32_t kind, int32_t index);
    void AddInstrumentSamples(int32_t index, const QStringList& paths);
    void AddDrumSample(int32_t index, const QStringList& paths);
    void CopySample(TreeHandle sampleItem);
    void PasteSample(TreeHandle sampleItem);
    void PasteSampleInto(int32_t kind, int32_t index);
    void DeleteSample(TreeHandle sampleItem);
    void ReplaceSample(TreeHandle sampleItem);
    void MoveSampleUp() { MoveSample(-1); }
    void MoveSampleDown() { MoveSample(1); }
    void RefreshSampleIcons();
    int32_t OpenFileLocation(const QString& title);

    // Records.
    void AddIndex(int32_t groupKind);
    void DeleteInstrument(int32_t index) { DeleteRecord(kTreeInstrument, index); }
    void DeleteDrum(int32_t index) { DeleteRecord(kTreeDrum, index); }
    void PasteInstrument(int32_t source, int32_t target) { PasteRecord(kTreeInstrument, source, target); }
    void PasteDrum(int32_t source, int32_t target) { PasteRecord(kTreeDrum, source, target); }
    void SetEnabled(int32_t kind, int32_t index, int32_t flag);
    void DeleteSelection();
    void SaveExpandState() { StoreExpandState(&db_, view_); }

    // View.
    void ExpandGroup(int32_t groupKind) { ExpandRecords(groupKind, true); }
    void CollapseGroup(int32_t groupKind) { ExpandRecords(groupKind, false); }
    void ExpandRecordWaves(int32_t kind, int32_t index, bool expand);

    // Key release (Qt key code): Delete, Page Up, Page Down.
    void OnKeyUp(int key);

    // The clipboard and the copied indexes; BuildTree empties them through ResetClipboard.
    const WaveEntry& SampleClipboard() const { return clipboard_; }
    int32_t CopiedInstrument() const { return copiedInstrument_; }
    int32_t CopiedDrum() const { return copiedDrum_; }
    void ResetClipboard();

    // Runs a menu command for the clicked item; false for an id the menu does not have.
    bool RunMenuCommand(uint32_t id, TreeHandle clicked);

private:
    struct RecordRef;
    RecordRef FindRecord(int32_t kind, int32_t index);
    // The record of a sample item and the sample's position in it (-1 when either is missing).
    RecordRef ParentRecord(TreeHandle sampleItem, int32_t* position = nullptr);
    int32_t SampleImage(const QString& title) const;
    static QString TitleTakenText(const char* verb, const QString& title, const RecordRef& record);
    TreeHandle AppendSampleItem(const RecordRef& record, const WaveEntry& entry);
    void SelectOnly(TreeHandle item);
    void PasteSampleTo(const RecordRef& record);
    void DeleteRecord(int32_t kind, int32_t index);
    void PasteRecord(int32_t kind, int32_t source, int32_t target);
    void MoveSample(int direction);
    void ExpandRecords(int32_t groupKind, bool expand);
    void Error(const QString& text);
    void Warning(const QString& text);

    WaveTableDb& db_;
    TreeView& view_;
    TreeCommandHost& host_;
    HostLogSink* log_;
    Prompt* prompt_;
    DefaultNotes defaultNotes_;
    WaveEntry clipboard_;
    int32_t copiedInstrument_ = -1;
    int32_t copiedDrum_ = -1;
};

}  // namespace wavetable
