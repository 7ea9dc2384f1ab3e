/*
 * Turns the host's DoAction codes into I_WaveTablePage calls through two constant tables: kActions
 * for top-level actions, and kSubCodes for the PLUGIN_ACTION_PAGE sub-code carried in param.
 * DispatchAction finds the action's row and then runs its handler. SubCode does the same for the
 * second table and also refuses rows whose data is missing. Most handlers answer 0; save, import
 * and prepare-build pass on the page's own answer. FillSearchDirBlock and ReadSearchDirBlock
 * convert between folder lists and the host's fixed-slot block.
 */
#include "PageDispatch.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace wavetable {
namespace {

using Handler = int32_t (*)(I_WaveTablePage& page, uintptr_t param, void* data);

// Only SubCode checks needsData; every row in kActions has it false.
struct Row {
    uint32_t code;
    bool needsData;  // a null data pointer makes the row do nothing and answer 0
    Handler handler;
};

// param carries the address of a QString; a 0 param becomes null, and the handlers check for that.
const QString* StringParam(uintptr_t param) { return reinterpret_cast<const QString*>(param); }

template <typename T>
T* DataAs(void* data) {
    return static_cast<T*>(data);
}

// Here data carries an integer in the pointer's own bits, not an address, for example the force
// flag of a save.
int32_t DataValue(void* data) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(data)); }

// Declared ahead of its definition because kActions names it.
int32_t SubCode(I_WaveTablePage& page, uintptr_t param, void* data);

// Every action that reaches the page. Codes absent here answer 1 (17 and above too), except
// 8 and 12, which answer 0.
constexpr Row kActions[] = {
    {PLUGIN_ACTION_SHOW, false,
     [](I_WaveTablePage& p, uintptr_t, void*) {
         p.ShowPageMaximized();
         return 0;
     }},
    {PLUGIN_ACTION_MINIMIZE, false,
     [](I_WaveTablePage& p, uintptr_t, void*) {
         p.MinimizePage();
         return 0;
     }},
    {PLUGIN_ACTION_OPEN_PROJECT, false,
     [](I_WaveTablePage& p, uintptr_t param, void*) {
         if (const QString* path = StringParam(param)) p.OpenProject(*path);
         return 0;
     }},
    {PLUGIN_ACTION_CLOSE_PROJECT, false,
     [](I_WaveTablePage& p, uintptr_t, void*) {
         p.ResetAll();
         return 0;
     }},
    {PLUGIN_ACTION_SAVE_PROJECT, false,
     [](I_WaveTablePage& p, uintptr_t param, void* data) {
         // The path pointer may be null and is passed on unchanged; the page's answer becomes the
         // action's answer.
         return p.ApplyToProject(StringParam(param), DataValue(data));
     }},
    {8, false, [](I_WaveTablePage&, uintptr_t, void*) { return 0; }},
    {PLUGIN_ACTION_IMPORT_PROJECT, false,
     [](I_WaveTablePage& p, uintptr_t param, void* data) {
         const QString* path = StringParam(param);
         return path ? p.ImportProject(*path, DataValue(data)) : 0;
     }},
    {PLUGIN_ACTION_SET_DEVICE, false, [](I_WaveTablePage&, uintptr_t, void*) { return 0; }},
    {PLUGIN_ACTION_SELECT_PAGE, false,
     [](I_WaveTablePage& p, uintptr_t param, void*) {
         // Only the low 16 bits of param are compared, so any higher bits are ignored.
         p.SelectPage((param & 0xFFFFu) != PLUGIN_SELECT_NOT_SHOWN);
         return 0;
     }},
    {PLUGIN_ACTION_PAGE, false, SubCode},
    {PLUGIN_ACTION_DUPLICATE_PROJECT, false,
     [](I_WaveTablePage& p, uintptr_t param, void*) {
         // A null request pointer is skipped, and the action still answers 0.
         if (auto* request = reinterpret_cast<const DuplicateProjectRequest*>(param)) p.DuplicateProject(*request);
         return 0;
     }},
};

// For PLUGIN_ACTION_PAGE, param is the sub-code and data points to that sub-code's block or out
// value.
constexpr Row kSubCodes[] = {
    {PLUGIN_PAGE_ATTACH_DIRS, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         p.AttachDirs(DataAs<SearchDirBlock>(data));
         return 0;
     }},
    {PLUGIN_PAGE_GET_DIRS, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         FillSearchDirBlock(p.SearchDirs(), DataAs<SearchDirBlock>(data));
         return 0;
     }},
    {PLUGIN_PAGE_SET_DIRS, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         p.ReplaceSearchDirs(ReadSearchDirBlock(*DataAs<SearchDirBlock>(data)));
         return 0;
     }},
    {PLUGIN_PAGE_KEY_MESSAGE, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         p.HostKey(DataAs<QKeyEvent>(data));
         return 0;
     }},
    {PLUGIN_PAGE_LOCATE, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         p.LocateLine(*DataAs<LocateRecord>(data));
         return 0;
     }},
    {PLUGIN_PAGE_CLOSE_EDITOR, false,
     [](I_WaveTablePage& p, uintptr_t, void*) {
         p.CloseEditor();
         return 0;
     }},
    {PLUGIN_PAGE_GET_MODE, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         *DataAs<int32_t>(data) = p.Mode();
         return 0;
     }},
    {PLUGIN_PAGE_GET_EDIT_STATE, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         *DataAs<int32_t>(data) = p.EditState();
         return 0;
     }},
    {PLUGIN_PAGE_EDIT_COMMAND, false,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         // The command travels in the pointer value itself, so needsData is false and a null data
         // means command 0.
         p.RunEditCommand(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
         return 0;
     }},
    {PLUGIN_PAGE_IS_MODIFIED, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         *DataAs<int32_t>(data) = p.IsModified();
         return 0;
     }},
    {PLUGIN_PAGE_PREPARE_BUILD, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) { return p.PrepareBuild(DataAs<int32_t>(data)); }},
    {PLUGIN_PAGE_ENABLE, false,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         p.EnablePage(DataValue(data) != 0);
         return 0;
     }},
    {PLUGIN_PAGE_SHARED_TABLES, false, [](I_WaveTablePage&, uintptr_t, void*) { return 0; }},
    {PLUGIN_PAGE_COMMIT_EDITS, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         *DataAs<int32_t>(data) = p.CommitEdits();
         return 0;
     }},
    {PLUGIN_PAGE_ASK_BEFORE_SAVE, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         *DataAs<int32_t>(data) = p.AskBeforeSave();
         return 0;
     }},
    {PLUGIN_PAGE_CHECK_SAVE, true,
     [](I_WaveTablePage& p, uintptr_t, void* data) {
         // One struct carries both directions: the page fills files, and its verdict goes into ok.
         auto* check = DataAs<PageSaveCheck>(data);
         check->ok = p.CheckBeforeSave(&check->files);
         return 0;
     }},
};

// Linear scan that returns the first row with the code. Taking the array by reference lets N be
// deduced.
template <size_t N>
const Row* FindRow(const Row (&rows)[N], uint32_t code) {
    auto it = std::find_if(std::begin(rows), std::end(rows), [code](const Row& row) { return row.code == code; });
    return it == std::end(rows) ? nullptr : it;
}

int32_t SubCode(I_WaveTablePage& page, uintptr_t param, void* data) {
    // Values above 32 bits are refused; otherwise the cast would truncate them onto a real
    // sub-code, for example 0x100000001 onto 1.
    if (param > UINT32_MAX) return 0;
    const Row* row = FindRow(kSubCodes, static_cast<uint32_t>(param));
    if (row == nullptr || (row->needsData && data == nullptr)) return 0;
    return row->handler(page, param, data);
}

}  // namespace

// The row is looked up before the page is checked, so an unknown code answers 1 even when the page
// is null.
int32_t DispatchAction(I_WaveTablePage* page, uint32_t action, uintptr_t param, void* data) {
    const Row* row = FindRow(kActions, action);
    if (row == nullptr) return 1;
    if (page == nullptr) return 0;
    return row->handler(*page, param, data);
}

QStringList FillSearchDirBlock(const QStringList& dirs, SearchDirBlock* block) {
    // Zeroing first ensures every slot ends in a terminator and that unused slots are empty.
    std::memset(block, 0, sizeof *block);
    QStringList cut;
    for (const QString& dir : dirs) {
        // Folders after the last slot are dropped and also do not appear in the returned list.
        if (block->count == kSearchDirSlots) break;
        char16_t* slot = block->folders[block->count];
        // At most kSearchDirChars - 1 characters are copied, which keeps the slot's last character
        // as the zero terminator.
        const qsizetype chars = std::min<qsizetype>(dir.size(), kSearchDirChars - 1);
        if (chars < dir.size()) cut << dir;
        std::memcpy(slot, dir.utf16(), static_cast<size_t>(chars) * sizeof(char16_t));
        ++block->count;
    }
    return cut;
}

QStringList ReadSearchDirBlock(const SearchDirBlock& block) {
    QStringList dirs;
    // The count is clamped, so a negative or oversized count from the host never reads outside the
    // slots.
    const int count = std::clamp(block.count, 0, kSearchDirSlots);
    for (int i = 0; i < count; ++i) {
        const char16_t* slot = block.folders[i];
        // A slot without a terminator is read in full.
        const auto length = std::find(slot, slot + kSearchDirChars, u'\0') - slot;
        dirs << QString::fromUtf16(slot, length);
    }
    return dirs;
}

}  // namespace wavetable
