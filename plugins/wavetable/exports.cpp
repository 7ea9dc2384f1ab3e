// wavetabler.so: the seven exports of the wave-table page plug-in over the page (wavetablegui)
// and its model (wavetablelib); the module's page, support bits and link manager are kept by
// the plug-ins' PageModule. No exception leaves an export.
#include "gui/MainDlg.h"
#include "gui/PageIcons.h"

#include "platform/Export.h"
#include "platform/Module.h"
#include "plugins/base/gui/PageModule.h"

namespace {

constexpr char kPageName[] = "MIDI Wavetable";

pluginbase::PageModule<wavetable::CMainDlg>& Module() {
    static pluginbase::PageModule<wavetable::CMainDlg> module;
    return module;
}

QString ModulePath() { return QString::fromStdString(platform::ModuleFileName(platform::CurrentModule())); }

// The page, allocated once, with its window created; null when it could not be.
wavetable::CMainDlg* MakePage(QWidget* owner, bool textMode, bool commandLine) {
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
    Module().Adopt(page);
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
        if (Module().GetPage() || info == nullptr) return nullptr;
        wavetable::CMainDlg* page = MakePage(info->parentWindow, false, false);
        if (page == nullptr) return nullptr;
        PlaceInto(page, info->parentWindow, false);
        pluginbase::CopyCaption(page->windowTitle(), info->captionBuffer ? info->captionBuffer : info->caption,
                                pluginbase::kOldCaptionChars);
        return page;
    } catch (...) {
        return nullptr;
    }
}

PLATFORM_EXPORT int32_t GetPageInfo(QStringList* pageNames) {
    try {
        return Module().PageInfo(pageNames, kPageName);
    } catch (...) {
        return 0;
    }
}

PLATFORM_EXPORT int32_t CreateUIEx(QWidget* hostTabs, QStringList* pageNames, PluginPageInfo* info) {
    try {
        if (Module().GetPage()) return 0;
        const bool commandLine = Module().CommandLine();
        wavetable::CMainDlg* page =
            MakePage(hostTabs, Module().SupportBits() & PLUGIN_SUPPORT_TEXT_EDITOR, commandLine);
        // A page that could not be made answers 0, so the host frees the plug-in instead of
        // keeping a tab with no page.
        if (page == nullptr) return 0;
        if (info != nullptr) {
            PlaceInto(page, info->parentWindow, commandLine);
            Module().Describe(info, kPluginCaptionChars);
        }
        return Module().Created(pageNames, kPageName);
    } catch (...) {
        return 0;
    }
}

PLATFORM_EXPORT int32_t DoAction(uint32_t action, uintptr_t param, void* data) {
    try {
        return wavetable::DispatchAction(Module().GetPage(), action, param, data);
    } catch (...) {
        return 0;
    }
}

PLATFORM_EXPORT int32_t SetSupportFunction(uint32_t supportBits) { return Module().SetSupport(supportBits); }

PLATFORM_EXPORT int32_t SetLinkManage(ILinkManager* linkManager) { return Module().SetLinks(linkManager); }
