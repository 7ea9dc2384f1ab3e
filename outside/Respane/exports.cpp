// Respane.so: the resource plug-in, our stand-in for the outside plug-in the host loads first.
// The seven exports of a page plug-in over its one page, "Resources" (gui/ResourcePage), and the
// page's model and project actions (respanelib); the plug-ins' PageModule keeps the page, the
// support bits and the host's link manager. No exception leaves an export.
#include "outside/Respane/gui/ResourcePage.h"
#include "outside/Respane/ResourceDispatch.h"

#include "plugins/base/gui/PageModule.h"

namespace {

respane::ResourcePage* MakePage(QWidget* owner, bool) { return new respane::ResourcePage(owner); }

pluginbase::PageModule<respane::ResourcePage>& Module() {
    static pluginbase::PageModule<respane::ResourcePage> module("Resources", MakePage);
    return module;
}

}  // namespace

PLUGINBASE_PAGE_EXPORTS(Module)

PLATFORM_EXPORT int32_t DoAction(uint32_t action, uintptr_t param, void* data) {
    return pluginbase::Guarded(
        [&] {
            respane::ResourcePage* page = Module().GetPage();
            // Only the selected tab's page is shown: every other one hides, or it shows through.
            if (action == PLUGIN_ACTION_SELECT_PAGE && page != nullptr)
                page->SelectPage((param & 0xFFFFu) != PLUGIN_SELECT_NOT_SHOWN);
            return respane::DispatchResourceAction(page ? &page->Project() : nullptr, action, param, data);
        },
        0);
}
