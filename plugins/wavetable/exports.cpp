// wavetabler.so: the seven exports of the wave-table page plug-in over the page (wavetablegui)
// and its model (wavetablelib); the plug-ins' PageModule keeps the page, the support bits and the
// host's link manager. No exception leaves an export.
#include "plugins/wavetable/gui/MainDlg.h"

#include "platform/Module.h"
#include "plugins/base/gui/PageModule.h"

namespace {

QString ModulePath() { return QString::fromStdString(platform::ModuleFileName(platform::CurrentModule())); }

wavetable::CMainDlg* MakePage(QWidget* owner, bool oldForm);

pluginbase::PageModule<wavetable::CMainDlg>& Module() {
    static pluginbase::PageModule<wavetable::CMainDlg> module("MIDI Wavetable", MakePage);
    return module;
}

// The page; the text mode only where the host has the text editor.
wavetable::CMainDlg* MakePage(QWidget* owner, bool oldForm) {
    auto* page = new wavetable::CMainDlg(owner, ModulePath());
    page->SetTextModeAvailable(!oldForm && (Module().SupportBits() & PLUGIN_SUPPORT_TEXT_EDITOR) ? 1 : 0);
    return page;
}

}  // namespace

PLUGINBASE_PAGE_EXPORTS(Module)

PLATFORM_EXPORT int32_t DoAction(uint32_t action, uintptr_t param, void* data) {
    return pluginbase::Guarded([&] { return wavetable::DispatchAction(Module().GetPage(), action, param, data); }, 0);
}
