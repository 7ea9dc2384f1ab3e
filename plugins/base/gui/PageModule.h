// PageModule: the exports of a one-page plug-in, answered alike for every such plug-in. It sends
// the plug-in's message boxes to the frame's box (AskInFrameBoxes), keeps the page (made once by
// the plug-in's factory), hands the host's support bits and link manager to the page whenever
// either is known, places the page in the host's area (filling it; shown unless the host runs on
// the command line), gives the host the page's caption, icon and name, and destroys the page when
// the application is about to quit, never by a static destructor after Qt has gone. No exception
// leaves it. Page is a CQxPluginDlg with SetHost(uint32_t, ILinkManager*) and SetCommandLine(bool).
//
//   MyPage* Make(QWidget* owner, bool oldForm) { return new MyPage(owner); }
//   pluginbase::PageModule<MyPage>& Module() { static pluginbase::PageModule<MyPage> m("My Page", Make); return m; }
//   PLUGINBASE_PAGE_EXPORTS(Module)      // GetType, CreateUI, GetPageInfo, CreateUIEx,
//                                        // SetSupportFunction, SetLinkManage
//   PLATFORM_EXPORT int32_t DoAction(uint32_t action, uintptr_t param, void* data) { ... }
#pragma once

#include "platform/Export.h"
#include "plugins/base/HostLog.h"
#include "plugins/base/gui/QxPluginDlg.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

namespace pluginbase {

// Caption capacity of the older single-page form (CreateUI).
inline constexpr int kOldCaptionChars = 130;

// Runs an export's body; an exception answers the fallback.
template <typename Body, typename Result>
Result Guarded(Body body, Result fallback) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

template <typename Page>
class PageModule {
public:
    // Makes the page, owned by `owner`, its window not yet created; oldForm for CreateUI (no text
    // editor, never the command line).
    using Factory = Page* (*)(QWidget* owner, bool oldForm);

    // The plug-in's questions go to the frame's box from here on.
    PageModule(const char* pageName, Factory factory) : pageName_(pageName), factory_(factory) { AskInFrameBoxes(); }

    Page* GetPage() const { return page_.data(); }
    uint32_t SupportBits() const { return supportBits_; }
    bool CommandLine() const { return (supportBits_ & PLUGIN_SUPPORT_COMMAND_LINE) != 0; }

    // CreateUI, the older single-page form: the page in info's parent window.
    QWidget* CreateUI(PluginPageInfo* info) noexcept {
        return Guarded(
            [&]() -> QWidget* {
                if (page_ || info == nullptr || !Make(info->parentWindow, true)) return nullptr;
                Place(info->parentWindow, false);
                CopyCaption(page_->windowTitle(), info->captionBuffer ? info->captionBuffer : info->caption,
                            kOldCaptionChars);
                return page_.data();
            },
            static_cast<QWidget*>(nullptr));
    }

    // The one page's name once the page exists; the number of names.
    int32_t GetPageInfo(QStringList* names) const noexcept {
        return Guarded(
            [&] {
                if (names == nullptr) return 0;
                names->clear();
                if (page_) names->append(QString::fromLatin1(pageName_));
                return static_cast<int32_t>(names->size());
            },
            0);
    }

    // A page that could not be made answers 0, so the host frees the plug-in instead of keeping
    // a tab with no page.
    int32_t CreateUIEx(QWidget* hostTabs, QStringList* names, PluginPageInfo* info) noexcept {
        return Guarded(
            [&] {
                if (page_ || !Make(hostTabs, false)) return 0;
                if (info != nullptr) {
                    Place(info->parentWindow, CommandLine());
                    CopyCaption(page_->windowTitle(), info->captionBuffer ? info->captionBuffer : info->caption,
                                kPluginCaptionChars);
                    info->icon = page_->windowIcon();
                }
                return names == nullptr ? 1 : GetPageInfo(names);
            },
            0);
    }

    int32_t SetSupport(uint32_t supportBits) noexcept {
        supportBits_ = supportBits;
        HandToPage();
        return 0;
    }
    int32_t SetLinks(ILinkManager* linkManager) noexcept {
        linkManager_ = linkManager;
        HandToPage();
        return 0;
    }

private:
    // The page with its window created (hidden, its boxes as lines, on the command line).
    bool Make(QWidget* owner, bool oldForm) {
        Page* page = factory_(owner, oldForm);
        if (page == nullptr) return false;
        if (!oldForm && CommandLine()) {
            page->SetVisibleOnCreate(0);
            page->SetCommandLine(true);
        }
        if (!page->CreatePluginWindow()) {
            delete page;
            return false;
        }
        page_ = page;
        HandToPage();
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, page, [this] { delete page_.data(); });
        return true;
    }
    void Place(QWidget* area, bool commandLine) {
        page_->setParent(area);
        page_->FillParent();
        if (!commandLine) page_->show();
    }
    void HandToPage() {
        if (page_) page_->SetHost(supportBits_, linkManager_);
    }

    const char* pageName_;
    Factory factory_;
    QPointer<Page> page_;
    uint32_t supportBits_ = 0;
    ILinkManager* linkManager_ = nullptr;
};

}  // namespace pluginbase

// Six of the seven exports of a one-page plug-in, answered by its PageModule (`module` names a
// function that returns it); the plug-in writes DoAction itself.
#define PLUGINBASE_PAGE_EXPORTS(module)                                                                           \
    PLATFORM_EXPORT int32_t GetType(int32_t) { return PLUGIN_TYPE_PAGE; }                                         \
    PLATFORM_EXPORT QWidget* CreateUI(PluginPageInfo* info) { return module().CreateUI(info); }                   \
    PLATFORM_EXPORT int32_t GetPageInfo(QStringList* pageNames) { return module().GetPageInfo(pageNames); }       \
    PLATFORM_EXPORT int32_t CreateUIEx(QWidget* hostTabs, QStringList* pageNames, PluginPageInfo* info) {         \
        return module().CreateUIEx(hostTabs, pageNames, info);                                                    \
    }                                                                                                             \
    PLATFORM_EXPORT int32_t SetSupportFunction(uint32_t supportBits) { return module().SetSupport(supportBits); } \
    PLATFORM_EXPORT int32_t SetLinkManage(ILinkManager* linkManager) { return module().SetLinks(linkManager); }
