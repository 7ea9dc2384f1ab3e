// Respane.so: the resource plug-in, our stand-in for the outside plug-in the host loads first.
// The seven exports of a page plug-in over its one page, "Resources" (gui/ResourcePage), and the
// page's model and project actions (respanelib); the plug-ins' PageModule keeps the page, the
// support bits and the host's link manager. No exception leaves an export.
#include "gui/ResourcePage.h"
#include "outside/Respane/ResourceDispatch.h"

#include "platform/Export.h"
#include "plugins/base/gui/PageModule.h"

namespace {

respane::ResourcePage* MakePage(QWidget* owner, bool oldForm);

pluginbase::PageModule<respane::ResourcePage>& Module() {
    static pluginbase::PageModule<respane::ResourcePage> module("Resources", MakePage);
    return module;
}

// The page with its window created; hidden, with its boxes as lines, on the command line.
respane::ResourcePage* MakePage(QWidget* owner, bool oldForm) {
    auto* page = new respane::ResourcePage(owner);
    if (!oldForm && Module().CommandLine()) {
        page->SetVisibleOnCreate(0);
        page->SetCommandLine(true);
    }
    if (!page->CreatePluginWindow()) {
        delete page;
        return nullptr;
    }
    return page;
}

}  // namespace

PLATFORM_EXPORT int32_t GetType(int32_t) { return PLUGIN_TYPE_PAGE; }

PLATFORM_EXPORT QWidget* CreateUI(PluginPageInfo* info) { return Module().CreateUI(info); }

PLATFORM_EXPORT int32_t GetPageInfo(QStringList* pageNames) { return Module().GetPageInfo(pageNames); }

PLATFORM_EXPORT int32_t CreateUIEx(QWidget* hostTabs, QStringList* pageNames, PluginPageInfo* info) {
    return Module().CreateUIEx(hostTabs, pageNames, info);
}

PLATFORM_EXPORT int32_t DoAction(uint32_t action, uintptr_t param, void* data) {
    return pluginbase::Guarded(
        [&] {
            respane::ResourcePage* page = Module().GetPage();
            return respane::DispatchResourceAction(page ? &page->Project() : nullptr, action, param, data);
        },
        0);
}

PLATFORM_EXPORT int32_t SetSupportFunction(uint32_t supportBits) { return Module().SetSupport(supportBits); }

PLATFORM_EXPORT int32_t SetLinkManage(ILinkManager* linkManager) { return Module().SetLinks(linkManager); }
