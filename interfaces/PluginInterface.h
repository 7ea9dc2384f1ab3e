// Slot numbers and one-line accessors aligned by hand: the formatter leaves this file as it is.
// clang-format off
// The plug-in interface of the workbench: the seven exports of a page plug-in, the records that
// cross between host and plug-in, the action codes of DoAction, the support bits, the messages a
// plug-in sends to the main frame, and ILinkManager, the link manager the host lends to plug-ins.
//
// Fixed and shared by every module built against this header (the host, wavetabler and any other
// plug-in): every export name, number, field order and the slot order of ILinkManager. The host
// calls ILinkManager's operations through a pointer a plug-in keeps, and both sides are separate
// shared objects, so a reordered virtual would call the wrong operation without a link error.
// Host and plug-ins are built together against one Qt: strings cross as QString, name lists as
// QStringList, the shared value table as QMap<quint32, quint32>, windows as QWidget*.
//
//   extern "C" int32_t CreateUIEx(QWidget* tabs, QStringList* pages, PluginPageInfo* info);  // a plug-in
//   auto doAction = reinterpret_cast<PFN_PluginDoAction>(dlsym(handle, "DoAction"));       // the host
#pragma once

#include "common/CUMessage.h"  // LocateRecord

#include <QEvent>
#include <QIcon>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QKeyEvent;
class QWidget;

// Page plug-ins answer GetType with this kind.
constexpr int32_t PLUGIN_TYPE_PAGE = 1;

// ---- Records ----

// A rectangle in the host's coordinates (left, top, right, bottom).
struct PluginRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

constexpr int kPluginCaptionChars = 260;

// Filled by the host before each CreateUIEx; the plug-in writes its page caption and icon back.
struct PluginPageInfo {
    int32_t recordKind = 1;
    int32_t reserved = 0;
    QString moduleFileName;          // the plug-in's file name in the "Plugins" folder
    uint32_t reserved2 = 0;          // not set by the host
    char16_t* captionBuffer = nullptr;  // the host points it at `caption` of the same record
    QWidget* parentWindow = nullptr;    // the host's tab control; pages are re-parented into it
    PluginRect paneRect;             // not set by the host
    int32_t hasGripper = 1;
    uint32_t windowStyle = 0x56008240;  // child, visible, clip siblings and children, bottom, float multi
    uint32_t tabbedStyle = 32;          // regular tabs
    uint32_t paneStyle = 15;            // float, auto-hide, resize and close
    QIcon icon;                      // the plug-in stores its page icon here
    char16_t caption[kPluginCaptionChars] = u"NoName";  // at most 259 characters and the terminator
};

constexpr int kSearchDirSlots = 50;
constexpr int kSearchDirChars = 520;

// The resource search folders the host lends to plug-ins: `count` paths, each zero-terminated;
// slots at and after count are zero.
struct SearchDirBlock {
    int32_t count;
    char16_t folders[kSearchDirSlots][kSearchDirChars];
};
static_assert(sizeof(SearchDirBlock) == 52004, "SearchDirBlock is a 52,004-byte record");

// A save-as or duplicate request (PLUGIN_ACTION_DUPLICATE_PROJECT).
struct DuplicateProjectRequest {
    QString sourceFolder;        // the current project's folder with a trailing separator (Save As), else empty
    QString targetFolder;        // the folder of the new project
    QString newProjectFile;      // the full path of the new .sbp file
    int32_t copyResources = 0;   // 1: copy the resource files into the new project
    int32_t locateOutputProject = 0;  // 1: the host opens the new project afterwards
};

// One resource file a plug-in wants reachable through a link in the project's link folder.
struct FileLinkRecord {
    QString originFile;    // set by the plug-in
    QString linkName;      // file name in the link folder, without extension; set by the plug-in
    QString linkFullPath;  // filled by the link manager
};

// One resource folder a plug-in wants reachable under a short path.
struct FolderAliasPair {
    QString originFolder;  // set by the plug-in
    QString aliasFolder;   // filled by the link manager
};

// PLUGIN_PAGE_CHECK_SAVE's answer: ok stays 1 when the page's save can go ahead; files gets the
// full paths of the files its save writes.
struct PageSaveCheck {
    int32_t ok = 1;
    QStringList files;
};

// The pair of tables the main frame lends to plug-ins.
struct FrameSharedTables {
    QStringList names;
    QMap<quint32, quint32> values;
};

// ---- DoAction codes (action, then param and data as the host passes them) ----

constexpr uint32_t PLUGIN_ACTION_SHOW = 0;
constexpr uint32_t PLUGIN_ACTION_MINIMIZE = 1;
constexpr uint32_t PLUGIN_ACTION_OPEN_PROJECT = 4;       // param: const QString* project file path
constexpr uint32_t PLUGIN_ACTION_CLOSE_PROJECT = 6;
constexpr uint32_t PLUGIN_ACTION_SAVE_PROJECT = 7;       // data: force flag as a value; result 0 failure
constexpr uint32_t PLUGIN_ACTION_IMPORT_PROJECT = 11;    // param: const QString* path; data: 1 replace, 0 append
constexpr uint32_t PLUGIN_ACTION_SET_DEVICE = 12;        // param: const QString* chip name; data: its length
constexpr uint32_t PLUGIN_ACTION_SELECT_PAGE = 13;       // param: page-selection code
constexpr uint32_t PLUGIN_ACTION_PAGE = 14;              // param: a PLUGIN_PAGE_ sub-code
constexpr uint32_t PLUGIN_ACTION_DUPLICATE_PROJECT = 16;  // param: DuplicateProjectRequest*

// Page-selection code: old plug-in (bits 24-31) and page (16-23), new plug-in (8-15) and page (0-7).
constexpr uint32_t PLUGIN_SELECT_NOT_SHOWN = 0xFFFF;  // low 16 bits for every plug-in but the new one

// PLUGIN_ACTION_PAGE sub-codes (in param; data as noted).
constexpr uint32_t PLUGIN_PAGE_ATTACH_DIRS = 0;      // SearchDirBlock*, zeroed, kept by the plug-in
constexpr uint32_t PLUGIN_PAGE_GET_DIRS = 1;         // SearchDirBlock* to fill
constexpr uint32_t PLUGIN_PAGE_SET_DIRS = 2;         // SearchDirBlock* to take
constexpr uint32_t PLUGIN_PAGE_KEY_MESSAGE = 3;      // QKeyEvent* about to be handled by the host's view
constexpr uint32_t PLUGIN_PAGE_LOCATE = 4;           // LocateRecord*
constexpr uint32_t PLUGIN_PAGE_CLOSE_EDITOR = 5;
constexpr uint32_t PLUGIN_PAGE_GET_MODE = 6;         // int32_t*: 1 text mode, 0 otherwise
constexpr uint32_t PLUGIN_PAGE_GET_EDIT_STATE = 7;   // int32_t*: PLUGIN_EDIT_ bits possible now
constexpr uint32_t PLUGIN_PAGE_EDIT_COMMAND = 8;     // one PLUGIN_EDIT_ bit as a value
constexpr uint32_t PLUGIN_PAGE_IS_MODIFIED = 9;      // int32_t*: 1 with unsaved changes
constexpr uint32_t PLUGIN_PAGE_PREPARE_BUILD = 10;   // int32_t* touched flag; result 0 with touched 1: failure
constexpr uint32_t PLUGIN_PAGE_ENABLE = 11;          // value: 0 build started, 1 build ended
constexpr uint32_t PLUGIN_PAGE_SHARED_TABLES = 12;   // FrameSharedTables* (the live pair)
// Asked of every page before a save writes anything (int32_t* answer, 1 when untouched): the page
// asks its own question about its files changed on disk. 1 go on; 0 the user kept the files (the
// save stops, no page and not the host writes); 2 the page took its files from disk again (its
// next save writes nothing).
constexpr uint32_t PLUGIN_PAGE_ASK_BEFORE_SAVE = 13;
// Asked of every page before a command reads, saves, builds or closes the project, switches pages
// or ends the program (int32_t* answer, 1 when untouched): the page takes the value of each open
// editor (a cell, a field) into its table, as Return would. 1 go on; 0 a value was refused (the
// page said why, its editor stays open where it can) and the command stops.
constexpr uint32_t PLUGIN_PAGE_COMMIT_EDITS = 14;
// Asked of every page after PLUGIN_PAGE_ASK_BEFORE_SAVE and before any page or the host writes
// (PageSaveCheck*): the page runs every check its save would run and that can be run without
// writing, says why one failed (as its save would), and names the files its save writes. With one
// page's check failed the save writes nothing unless the user enforces it.
constexpr uint32_t PLUGIN_PAGE_CHECK_SAVE = 15;

// Edit commands and edit-state bits.
constexpr uint32_t PLUGIN_EDIT_UNDO = 1;
constexpr uint32_t PLUGIN_EDIT_REDO = 2;
constexpr uint32_t PLUGIN_EDIT_CUT = 4;
constexpr uint32_t PLUGIN_EDIT_COPY = 8;
constexpr uint32_t PLUGIN_EDIT_PASTE = 16;
constexpr uint32_t PLUGIN_EDIT_DELETE = 32;
constexpr uint32_t PLUGIN_EDIT_SELECT_ALL = 64;
constexpr uint32_t PLUGIN_EDIT_FIND = 128;
constexpr uint32_t PLUGIN_EDIT_REPLACE = 256;

// Support bits given to SetSupportFunction.
constexpr uint32_t PLUGIN_SUPPORT_LINK_PATHS = 0x01;      // paths may be link aliases: MapBack them
constexpr uint32_t PLUGIN_SUPPORT_TEXT_EDITOR = 0x02;
constexpr uint32_t PLUGIN_SUPPORT_UNNAMED_04 = 0x04;      // granted; no plug-in of ours tests it
constexpr uint32_t PLUGIN_SUPPORT_FILE_LINKS = 0x08;
constexpr uint32_t PLUGIN_SUPPORT_FOLDER_ALIASES = 0x10;
constexpr uint32_t PLUGIN_SUPPORT_COMMAND_LINE = 0x20;    // create pages hidden
constexpr uint32_t PLUGIN_SUPPORT_GUI_MODE = 0x17;        // what the host passes in GUI mode
constexpr uint32_t PLUGIN_SUPPORT_CONSOLE_MODE = 0x37;    // and in command-line mode

// Message levels: the message-box icon values.
constexpr int32_t PLUGIN_LEVEL_ERROR = 16;
constexpr int32_t PLUGIN_LEVEL_WARNING = 48;
constexpr int32_t PLUGIN_LEVEL_INFORMATION = 64;

// ---- Messages to the main frame (sent synchronously; pointers live only during the call) ----

constexpr uint32_t UWM_OUTPUT_LOG = 3045;           // wParam QString* (null/empty clears), lParam level
constexpr uint32_t UWM_DEBUG_LOG = 3046;            // as UWM_OUTPUT_LOG, for the debug pane
constexpr uint32_t UWM_QUERY_SHARED_TABLES = 3055;  // wParam FrameSharedTables**, lParam 1 live, 0 snapshot
constexpr uint32_t UWM_LOCATE = 3065;               // wParam 0 page, 1 output pane, 2 debug pane; lParam LocateRecord*
constexpr uint32_t UWM_REFRESH_TITLE = 3066;
constexpr uint32_t UWM_BUILD_STATE = 3067;          // wParam 0 started, 1 ended
constexpr uint32_t UWM_BUILD_PROGRESS = 3069;       // wParam percentage

// How a plug-in sends one of the messages above: QCoreApplication::sendEvent of this event to the
// top-level window of the tab control it was given; the frame handles it at once and sets result.
class PluginFrameEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 3045);

    PluginFrameEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
        : QEvent(kType), message(message), wParam(wParam), lParam(lParam) {}

    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    intptr_t result = 0;
};

// ---- The link manager the host lends to every plug-in ----

class ILinkManager {
public:
    virtual void SetCleanupOnExit(int32_t flag) = 0;                                     // 1
    virtual void ClearAll() = 0;                                                         // 2
    virtual void ClearAliasCache() = 0;                                                  // 3
    virtual void ClearLinkLists() = 0;                                                   // 4
    virtual void DiscardPath(QString path) = 0;                                          // 5
    virtual void DeleteWrittenFiles() = 0;                                               // 6
    virtual void SetLinkFolder(QString folder) = 0;                                      // 7
    virtual void SortSubstitutions() = 0;                                                // 8
    virtual QString GetLinkFolder() = 0;                                                 // 9
    virtual QString MakeLinkName(QString path) = 0;                                      // 10
    virtual int32_t GetShortAlias(QString path, QString* alias, QString extension) = 0;  // 11
    virtual int32_t CreateLinkFolder(QString projectFile, QString* folder) = 0;          // 12
    virtual int32_t CreateFileLinks(std::vector<FileLinkRecord>* records, QString* error) = 0;  // 13
    virtual int32_t CreateFileLink(QString linkName, QString originFile, FileLinkRecord* out) = 0;  // 14
    virtual int32_t CreateFolderAliases(std::vector<FolderAliasPair>* pairs, QString* error) = 0;  // 15
    virtual int32_t WriteMappingFile(QString fileName) = 0;                              // 16
    virtual int32_t MapBack(QString text, QString* result) = 0;                          // 17
    virtual int32_t CreateLink(const char16_t* linkPath, const char16_t* targetPath, int32_t isFolder) = 0;  // 18
    virtual ~ILinkManager() = default;                                                   // 19
};

// ---- Exports of a plug-in ----

extern "C" {
int32_t GetType(int32_t unused);
QWidget* CreateUI(PluginPageInfo* info);
int32_t GetPageInfo(QStringList* pageNames);
int32_t CreateUIEx(QWidget* hostTabs, QStringList* pageNames, PluginPageInfo* info);
int32_t DoAction(uint32_t action, uintptr_t param, void* data);
int32_t SetSupportFunction(uint32_t supportBits);
int32_t SetLinkManage(ILinkManager* linkManager);
}

// The host looks the exports up by these types.
using PFN_PluginGetType = int32_t (*)(int32_t);
using PFN_PluginCreateUI = QWidget* (*)(PluginPageInfo*);
using PFN_PluginGetPageInfo = int32_t (*)(QStringList*);
using PFN_PluginCreateUIEx = int32_t (*)(QWidget*, QStringList*, PluginPageInfo*);
using PFN_PluginDoAction = int32_t (*)(uint32_t, uintptr_t, void*);
using PFN_PluginSetSupportFunction = int32_t (*)(uint32_t);
using PFN_PluginSetLinkManage = int32_t (*)(ILinkManager*);
