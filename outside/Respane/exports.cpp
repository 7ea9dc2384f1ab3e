// Respane.so: the resource plug-in, our stand-in for the outside plug-in the host loads first.
// The seven exports of a page plug-in over its one page, "Resources" (gui/ResourcePage), and the
// page's model and project actions (respanelib); the module's page, support bits and link
// manager are kept by the plug-ins' PageModule. No exception leaves an export.
#include "gui/ResourcePage.h"
#include "outside/Respane/ResourceDispatch.h"

#include "platform/Export.h"
#include "plugins/base/gui/PageModule.h"

namespace {

constexpr char kPageName[] = "Resources";

pluginbase::PageModule<respane::ResourcePage>& Module() {
    static pluginbase::PageModule<respane::ResourcePage> module;
    return module;
}

// The page with its window created, filling the host's area (shown unless the host runs on the
// command line); null when it could not be made.
respane::ResourcePage* MakePage(QWidget* area) {
    const bool commandLine = Module().CommandLine();
    auto* page = new respane::ResourcePage(area);
    if (commandLine) {
        page->SetVisibleOnCreate(0);
        page->SetCommandLine(true);
    }
    if (!page->CreatePluginWindow()) {
        delete page;
        return nullptr;
    }
    Module().Adopt(page);
    if (area != nullptr) {
        page->FillParent();
        if (!commandLine) page->show();
    }
    return page;
}

}  // namespace

PLATFORM_EXPORT int32_t GetType(int32_t) { return PLUGIN_TYPE_PAGE; }

PLATFORM_EXPORT QWidget* CreateUI(PluginPageInfo* info) {
    try {
        if (Module().GetPage() || info == nullptr) return nullptr;
        respane::ResourcePage* page = MakePage(info->parentWindow);
        Module().Describe(info, pluginbase::kOldCaptionChars);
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
        // A page that could not be made answers 0, so the host frees the plug-in.
        if (MakePage(info != nullptr ? info->parentWindow : hostTabs) == nullptr) return 0;
        Module().Describe(info, kPluginCaptionChars);
        return Module().Created(pageNames, kPageName);
    } catch (...) {
        return 0;
    }
}

PLATFORM_EXPORT int32_t DoAction(uint32_t action, uintptr_t param, void* data) {
    try {
        respane::ResourcePage* page = Module().GetPage();
        return respane::DispatchResourceAction(page ? &page->Project() : nullptr, action, param, data);
    } catch (...) {
        return 0;
    }
}

PLATFORM_EXPORT int32_t SetSupportFunction(uint32_t supportBits) { return Module().SetSupport(supportBits); }

PLATFORM_EXPORT int32_t SetLinkManage(ILinkManager* linkManager) { return Module().SetLinks(linkManager); }
