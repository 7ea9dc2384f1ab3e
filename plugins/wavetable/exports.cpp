// wavetabler.so: the seven exports of the wave-table page plug-in over the page (wavetablegui)
// and its model (wavetablelib). The module keeps the page, the support bits and the host's link
// manager. The page is destroyed when the application is about to quit (saving its layout), never
// by a static destructor after Qt has gone. No exception leaves an export.
#include "gui/MainDlg.h"
#include "gui/PageIcons.h"

#include "platform/Export.h"
#include "platform/Module.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kPageName[] = "MIDI Wavetable";
constexpr int kOldCaptionChars = 130;

struct ModuleState {
    QPointer<wavetable::CMainDlg> page;
    uint32_t supportBits = 0;
    ILinkManager* linkManager = nullptr;
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

QString ModulePath() { return QString::fromStdString(platform::ModuleFileName(platform::CurrentModule())); }

void CopyCaption(const QString& caption, char16_t* buffer, int capacity) {
    if (buffer == nullptr) return;
    const qsizetype chars = std::min<qsizetype>(caption.size(), capacity - 1);
    std::memcpy(buffer, caption.utf16(), static_cast<size_t>(chars) * sizeof(char16_t));
    buffer[chars] = u'\0';
}

// The page, allocated once, with its window created; null when it could not be.
wavetable::CMainDlg* MakePage(QWidget* owner, bool textMode, bool commandLine) {
    ModuleState& state = State();
    auto* page = new wavetable::CMainDlg(owner, ModulePath());
    page->SetTextModeAvailable(textMode ? 1 : 0);
    if (commandLine) {
        page->SetVisibleOnCreate(0);
        page->SetCommandLine(true);
    }
    if (!page->CreatePluginWindow()) {
        delete page;
        return nullptr;
    }
    state.page = page;
    page->SetHost(state.supportBits, state.linkManager);
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, page, [] { delete State().page.data(); });
    return page;
}

// Into the host's area, filling it; shown unless the host runs on the command line.
void PlaceInto(wavetable::CMainDlg* page, QWidget* area, bool commandLine) {
    page->setParent(area);
    page->FillParent();
    if (!commandLine) page->ShowPageMaximized();
}

}  // namespace

PLATFORM_EXPORT int32_t GetType(int32_t) { return PLUGIN_TYPE_PAGE; }

PLATFORM_EXPORT QWidget* CreateUI(PluginPageInfo* info) {
    try {
        if (State().page || info == nullptr) return nullptr;
        wavetable::CMainDlg* page = MakePage(info->parentWindow, false, false);
        if (page == nullptr) return nullptr;
        PlaceInto(page, info->parentWindow, false);
        CopyCaption(page->windowTitle(), info->captionBuffer ? info->captionBuffer : info->caption, kOldCaptionChars);
        return page;
    } catch (...) {
        return nullptr;
    }
}

PLATFORM_EXPORT int32_t GetPageInfo(QStringList* pageNames) {
    try {
        if (pageNames == nullptr) return 0;
        pageNames->clear();
        if (State().page) pageNames->append(QString::fromLatin1(kPageName));
        return static_cast<int32_t>(pageNames->size());
    } catch (...) {
        return 0;
    }
}

PLATFORM_EXPORT int32_t CreateUIEx(QWidget* hostTabs, QStringList* pageNames, PluginPageInfo* info) {
    try {
        ModuleState& state = State();
        if (state.page) return 0;
        const bool commandLine = state.supportBits & PLUGIN_SUPPORT_COMMAND_LINE;
        wavetable::CMainDlg* page =
            MakePage(hostTabs, state.supportBits & PLUGIN_SUPPORT_TEXT_EDITOR, commandLine);
        // A page that could not be made answers 0, so the host frees the plug-in instead of
        // keeping a tab with no page.
        if (page == nullptr) return 0;
        if (info != nullptr) {
            PlaceInto(page, info->parentWindow, commandLine);
            CopyCaption(page->windowTitle(), info->captionBuffer ? info->captionBuffer : info->caption,
                        kPluginCaptionChars);
            info->icon = page->windowIcon();
        }
        if (pageNames == nullptr) return 1;
        pageNames->clear();
        pageNames->append(QString::fromLatin1(kPageName));
        return static_cast<int32_t>(pageNames->size());
    } catch (...) {
        return 0;
    }
}

PLATFORM_EXPORT int32_t DoAction(uint32_t action, uintptr_t param, void* data) {
    try {
        return wavetable::DispatchAction(State().page.data(), action, param, data);
    } catch (...) {
        return 0;
    }
}

PLATFORM_EXPORT int32_t SetSupportFunction(uint32_t supportBits) {
    State().supportBits = supportBits;
    if (State().page) State().page->SetHost(State().supportBits, State().linkManager);
    return 0;
}

PLATFORM_EXPORT int32_t SetLinkManage(ILinkManager* linkManager) {
    State().linkManager = linkManager;
    if (State().page) State().page->SetHost(State().supportBits, State().linkManager);
    return 0;
}
