/*
 * Routes each host DoAction call to a ResourceProject call and turns its answer into the int32_t
 * the host expects. `param` and `data` carry either pointers (a path, a duplicate request, an
 * out-value) or small integers packed into the pointer; Value and Text unpack them.
 * PLUGIN_ACTION_PAGE has a second switch keyed by `param`, where `data` is mostly an out-pointer
 * the answer is written through. Unknown actions and sub-codes answer 0.
 */
#include "ResourceDispatch.h"

namespace respane {

namespace {

// `data` holds an integer, not an address: the pointer's bits are cut down to 32.
int32_t Value(void* data) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(data)); }

const QString* Text(uintptr_t param) { return reinterpret_cast<const QString*>(param); }

int32_t PageAction(ResourceProject& project, uintptr_t sub, void* data) {
    switch (sub) {
    case PLUGIN_PAGE_LOCATE:
        if (data) project.Locate(*static_cast<const LocateRecord*>(data));
        return 0;
    case PLUGIN_PAGE_GET_MODE:  // the page takes the host's edit commands it names below
        if (data) *static_cast<int32_t*>(data) = 1;
        return 0;
    case PLUGIN_PAGE_GET_EDIT_STATE:
        if (data) *static_cast<int32_t*>(data) = project.CanUndo() ? static_cast<int32_t>(PLUGIN_EDIT_UNDO) : 0;
        return 0;
    case PLUGIN_PAGE_EDIT_COMMAND:
        // Here `data` is the edit command's code itself, not a pointer; only undo is handled, and
        // the answer is 1 only when Undo succeeds.
        return reinterpret_cast<uintptr_t>(data) == PLUGIN_EDIT_UNDO && project.Undo() ? 1 : 0;
    case PLUGIN_PAGE_IS_MODIFIED:
        if (data) *static_cast<int32_t*>(data) = project.IsModified() ? 1 : 0;
        return 0;
    case PLUGIN_PAGE_ASK_BEFORE_SAVE:
        if (data) *static_cast<int32_t*>(data) = project.AskBeforeSave();
        return 0;
    case PLUGIN_PAGE_CHECK_SAVE:
        if (data) {
            auto* check = static_cast<PageSaveCheck*>(data);
            check->ok = project.CheckBeforeSave(&check->files);
        }
        return 0;
    case PLUGIN_PAGE_COMMIT_EDITS:
        if (data) *static_cast<int32_t*>(data) = project.CommitEdits();
        return 0;
    // `data` goes on as the `touched` out-pointer, which PrepareBuild accepts as null.
    case PLUGIN_PAGE_PREPARE_BUILD: return project.PrepareBuild(static_cast<int32_t*>(data));
    // A nonzero value means the build has ended; zero means it is starting.
    case PLUGIN_PAGE_ENABLE: project.BuildState(Value(data) != 0); return 0;
    default: return 0;  // folders, keys, editor commands and shared tables: nothing here
    }
}

}  // namespace

int32_t DispatchResourceAction(ResourceProject* project, uint32_t action, uintptr_t param, void* data) {
    if (project == nullptr) return 0;
    switch (action) {
    case PLUGIN_ACTION_OPEN_PROJECT: return Text(param) ? project->Open(*Text(param)) : 0;
    case PLUGIN_ACTION_CLOSE_PROJECT: return project->Close();
    case PLUGIN_ACTION_SAVE_PROJECT: return project->Save(Value(data));
    case PLUGIN_ACTION_IMPORT_PROJECT: return Text(param) ? project->Import(*Text(param), Value(data)) : 0;
    case PLUGIN_ACTION_DUPLICATE_PROJECT: {
        const auto* request = reinterpret_cast<const DuplicateProjectRequest*>(param);
        return request ? project->Duplicate(*request) : 0;
    }
    case PLUGIN_ACTION_SELECT_PAGE:
        // Only the low 16 bits of `param` give the selection kind; any kind but not-shown looks
        // the rows' files up again.
        if ((param & 0xFFFFu) != PLUGIN_SELECT_NOT_SHOWN) project->RefreshFoundLater();
        return 0;
    case PLUGIN_ACTION_PAGE: return PageAction(*project, param, data);
    default: return 0;
    }
}

}  // namespace respane
