// Test plug-ins, one source built in several forms (see CMakeLists.txt):
//   recorder / recorder2   logs every call and answers from its RecorderState (one or two pages)
//   onlycreate             exports CreateUIEx alone
//   createfails            CreateUIEx creates no page
//   sender                 on PLUGIN_ACTION_SHOW sends UWM_OUTPUT_LOG and UWM_REFRESH_TITLE to its host's window
#include "RecorderState.h"

#include "platform/Export.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>

#ifndef RECORDER_PAGES
// Without a definition from the build, one page is created; a form that defines RECORDER_PAGES
// gets that many page names.
#define RECORDER_PAGES 1
#endif

namespace {

// Each loaded copy of the shared object has one state; every export reads or writes it, and the
// test reaches it through RecorderState_.
RecorderState g_state;

}  // namespace

// Parent and module name come from info when it is given, otherwise the parent is host and the
// name is empty. Titles are the module name up to its first dot: "recorder2.so" with two pages
// gives "recorder20" and "recorder21". The return value is the page count.
PLATFORM_EXPORT int32_t CreateUIEx(QWidget* host, QStringList* pageNames, PluginPageInfo* info) {
    g_state.parent = info ? info->parentWindow : host;
    g_state.moduleName = info ? info->moduleFileName : QString();
    // The list is cleared before the failing branch, so the createfails form answers 0 with an
    // empty list.
    pageNames->clear();
#ifdef RECORDER_CREATE_FAILS
    return 0;
#else
    const QString title = g_state.moduleName.section(QLatin1Char('.'), 0, 0);
    for (int i = 0; i < RECORDER_PAGES; ++i)
        pageNames->append(RECORDER_PAGES == 1 ? title : title + QString::number(i));
    return RECORDER_PAGES;
#endif
}

#ifndef RECORDER_ONLY_CREATE

namespace {

QString ReadSlot(const char16_t* slot) { return QString::fromUtf16(slot); }

void WriteSlot(char16_t* slot, const QString& text) {
    // At most kSearchDirChars - 1 units are copied and then terminated, so a longer text is cut to
    // fit its slot.
    const qsizetype n = std::min<qsizetype>(text.size(), kSearchDirChars - 1);
    std::memcpy(slot, text.utf16(), static_cast<size_t>(n) * sizeof(char16_t));
    slot[n] = 0;
}

}  // namespace

PLATFORM_EXPORT RecorderState* RecorderState_() { return &g_state; }

PLATFORM_EXPORT int32_t SetSupportFunction(uint32_t bits) {
    g_state.support = bits;
    return 0;
}

PLATFORM_EXPORT int32_t SetLinkManage(ILinkManager* links) {
    g_state.links = links;
    return 0;
}

// Every action is logged, handled or not; result stays 1 unless a case gives a scripted answer.
PLATFORM_EXPORT int32_t DoAction(uint32_t action, uintptr_t param, void* data) {
    RecordedCall call;
    call.action = action;
    call.param = param;
    call.data = reinterpret_cast<intptr_t>(data);
    int32_t result = 1;
    switch (action) {
    case PLUGIN_ACTION_SET_DEVICE:
    case PLUGIN_ACTION_OPEN_PROJECT:
    // For these three actions, param carries a pointer to a QString.
    case PLUGIN_ACTION_IMPORT_PROJECT: call.text = *reinterpret_cast<const QString*>(param); break;
    case PLUGIN_ACTION_SAVE_PROJECT: result = g_state.saveResult; break;
#ifdef RECORDER_SENDS
    case PLUGIN_ACTION_SHOW: {
        QString text = QStringLiteral("hello from the page");
        // The events go to the top-level window of the parent kept by CreateUIEx. Without a
        // parent, nothing is sent and the answer is log.result as constructed.
        QWidget* frame = g_state.parent ? g_state.parent->window() : nullptr;
        PluginFrameEvent log(UWM_OUTPUT_LOG, reinterpret_cast<uintptr_t>(&text), PLUGIN_LEVEL_INFORMATION);
        PluginFrameEvent title(UWM_REFRESH_TITLE, 0, 0);
        if (frame) {
            QCoreApplication::sendEvent(frame, &log);
            QCoreApplication::sendEvent(frame, &title);
        }
        result = static_cast<int32_t>(log.result);
        break;
    }
#endif
    case PLUGIN_ACTION_PAGE: {
        // data is viewed as an int, a SearchDirBlock or another struct depending on the sub-code;
        // only the branch chosen by param uses a view.
        auto* value = static_cast<int32_t*>(data);
        auto* block = static_cast<SearchDirBlock*>(data);
        switch (param) {
        case PLUGIN_PAGE_IS_MODIFIED: *value = g_state.modified; break;
        case PLUGIN_PAGE_ASK_BEFORE_SAVE: *value = g_state.askAnswer; break;
        case PLUGIN_PAGE_COMMIT_EDITS: *value = g_state.commitAnswer; break;
        case PLUGIN_PAGE_CHECK_SAVE: {
            auto* check = static_cast<PageSaveCheck*>(data);
            check->ok = g_state.checkAnswer;
            check->files += g_state.checkFiles;
            break;
        }
        case PLUGIN_PAGE_GET_MODE: *value = g_state.mode; break;
        case PLUGIN_PAGE_GET_EDIT_STATE: *value = g_state.editState; break;
        // The edit command answers through the return value and leaves data alone.
        case PLUGIN_PAGE_EDIT_COMMAND: result = g_state.editResult; break;
        case PLUGIN_PAGE_LOCATE: {
            const auto* record = static_cast<const LocateRecord*>(data);
            call.text = QStringLiteral("%1|%2|%3|%4")
                            .arg(record->type)
                            .arg(QString::fromUtf8(record->source))
                            .arg(record->line)
                            .arg(QString::fromUtf8(record->text));
            break;
        }
        // The touched flag goes into data, and the answer comes back as the result.
        case PLUGIN_PAGE_PREPARE_BUILD:
            *value = g_state.prepareTouched;
            result = g_state.prepareResult;
            break;
        case PLUGIN_PAGE_ATTACH_DIRS: {
            const auto* bytes = reinterpret_cast<const unsigned char*>(block);
            // Records whether every byte of the lent block is zero, so a test can tell the host
            // handed over a cleared block.
            call.blockZero = std::all_of(bytes, bytes + sizeof(SearchDirBlock), [](unsigned char b) { return b == 0; });
            break;
        }
        case PLUGIN_PAGE_GET_DIRS:
            // Zeroing first leaves unused slots empty. count reports the whole list, while the
            // loop writes at most kSearchDirSlots folders.
            std::memset(block, 0, sizeof(SearchDirBlock));
            block->count = static_cast<int32_t>(g_state.dirsToGive.size());
            for (int i = 0; i < block->count && i < kSearchDirSlots; ++i)
                WriteSlot(block->folders[i], g_state.dirsToGive[i]);
            break;
        case PLUGIN_PAGE_SET_DIRS:
            // Each SET_DIRS replaces the previous list and reads at most count folders, bounded by
            // the slot count.
            g_state.dirsTaken.clear();
            for (int i = 0; i < block->count && i < kSearchDirSlots; ++i)
                g_state.dirsTaken.append(ReadSlot(block->folders[i]));
            break;
        default: break;
        }
        break;
    }
    default: break;
    }
    // The call is stored after the switch, so its text and blockZero are already filled.
    g_state.calls.push_back(call);
    return result;
}

#endif
