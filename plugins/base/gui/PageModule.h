// PageModule: what the exports of a one-page plug-in keep and answer alike: the page (made by the
// plug-in's CreateUIEx), the host's support bits and link manager handed to the page whenever
// either is known, the page names of GetPageInfo and CreateUIEx, and the caption the page gives
// the host. The page is destroyed when the application is about to quit, never by a static
// destructor after Qt has gone. Page needs SetHost(uint32_t, ILinkManager*) and a window title.
//
//   pluginbase::PageModule<MyPage>& Module() { static pluginbase::PageModule<MyPage> m; return m; }
//   int32_t SetSupportFunction(uint32_t bits) { return Module().SetSupport(bits); }
#pragma once

#include "plugins/base/gui/QxPluginDlg.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

namespace pluginbase {

// Caption capacity of the older single-page form (CreateUI).
inline constexpr int kOldCaptionChars = 130;

template <typename Page>
class PageModule {
public:
    Page* GetPage() const { return page_.data(); }
    bool CommandLine() const { return (supportBits_ & PLUGIN_SUPPORT_COMMAND_LINE) != 0; }
    uint32_t SupportBits() const { return supportBits_; }

    // Keeps a page whose window was made: it gets the host's bits and link manager now.
    void Adopt(Page* page) {
        page_ = page;
        HandToPage();
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, page, [this] { delete page_.data(); });
    }

    int32_t SetSupport(uint32_t supportBits) {
        supportBits_ = supportBits;
        HandToPage();
        return 0;
    }
    int32_t SetLinks(ILinkManager* linkManager) {
        linkManager_ = linkManager;
        HandToPage();
        return 0;
    }

    // GetPageInfo: the one page's name once the page exists; the number of names.
    int32_t PageInfo(QStringList* names, const char* name) const {
        if (names == nullptr) return 0;
        names->clear();
        if (page_) names->append(QString::fromLatin1(name));
        return static_cast<int32_t>(names->size());
    }

    // The page's caption and icon into the host's record (capacity characters at most).
    void Describe(PluginPageInfo* info, int capacity) const {
        if (info == nullptr || !page_) return;
        CopyCaption(page_->windowTitle(), info->captionBuffer ? info->captionBuffer : info->caption, capacity);
        info->icon = page_->windowIcon();
    }

    // CreateUIEx's answer once the page is made: 1 without a names list, else the names' count.
    int32_t Created(QStringList* names, const char* name) const {
        if (names == nullptr) return 1;
        return PageInfo(names, name);
    }

private:
    void HandToPage() {
        if (page_) page_->SetHost(supportBits_, linkManager_);
    }

    QPointer<Page> page_;
    uint32_t supportBits_ = 0;
    ILinkManager* linkManager_ = nullptr;
};

}  // namespace pluginbase
