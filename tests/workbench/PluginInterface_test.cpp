/*
 * Checks the plug-in interface from two sides. The first side is the fixed sizes, offsets, event
 * number, flag masks and page defaults that plug-ins built apart rely on. The second is the
 * link-manager slots as a separately loaded client library calls them. The client module exports
 * SetLinkManage to receive a manager, LinkClientCallAll to call every operation and fill a report
 * string, and LinkClientDestroy to destroy a manager through the interface. A recording manager
 * shows that each call lands on the matching override, in order, and the real CLinkManager then
 * answers the same calls.
 */
#include "interfaces/PluginInterface.h"

#include "platform/DynamicLoader.h"
#include "workbench/LinkManager.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// The client library's path is built on TEST_BUILD_DIR, so it has to match where the test plug-ins
// are built.
std::string ClientPath() { return std::string(TEST_BUILD_DIR) + "/tests/plugins/link_client.so"; }

// Records which operation each slot reached.
class RecordingLinks : public ILinkManager {
public:
    // The log is not owned, and it must outlive the object because the destructor writes to it
    // too.
    explicit RecordingLinks(QStringList* log) : log_(log) {}
    void SetCleanupOnExit(int32_t) override { *log_ << "SetCleanupOnExit"; }
    void ClearAll() override { *log_ << "ClearAll"; }
    void ClearAliasCache() override { *log_ << "ClearAliasCache"; }
    void ClearLinkLists() override { *log_ << "ClearLinkLists"; }
    void DiscardPath(QString) override { *log_ << "DiscardPath"; }
    void DeleteWrittenFiles() override { *log_ << "DeleteWrittenFiles"; }
    void SetLinkFolder(QString) override { *log_ << "SetLinkFolder"; }
    void SortSubstitutions() override { *log_ << "SortSubstitutions"; }
    QString GetLinkFolder() override {
        *log_ << "GetLinkFolder";
        return {};
    }
    QString MakeLinkName(QString) override {
        *log_ << "MakeLinkName";
        return {};
    }
    int32_t GetShortAlias(QString, QString*, QString) override {
        *log_ << "GetShortAlias";
        return 0;
    }
    int32_t CreateLinkFolder(QString, QString*) override {
        *log_ << "CreateLinkFolder";
        return 0;
    }
    int32_t CreateFileLinks(std::vector<FileLinkRecord>*, QString*) override {
        *log_ << "CreateFileLinks";
        return 0;
    }
    int32_t CreateFileLink(QString, QString, FileLinkRecord*) override {
        *log_ << "CreateFileLink";
        return 0;
    }
    int32_t CreateFolderAliases(std::vector<FolderAliasPair>*, QString*) override {
        *log_ << "CreateFolderAliases";
        return 0;
    }
    int32_t WriteMappingFile(QString) override {
        *log_ << "WriteMappingFile";
        return 0;
    }
    int32_t MapBack(QString, QString*) override {
        *log_ << "MapBack";
        return 0;
    }
    int32_t CreateLink(const char16_t*, const char16_t*, int32_t) override {
        *log_ << "CreateLink";
        return 0;
    }
    // The destructor logs itself so the test can see that LinkClientDestroy reaches it through the
    // interface; it is expected as the very last entry.
    ~RecordingLinks() override { *log_ << "destructor"; }

private:
    QStringList* log_;
};

// Loads the client module and looks up its three entry points by name. A failed load fails the
// expectation with the loader's error text and returns with every pointer still null, which the
// test's ASSERT then stops on.
struct Client {
    Client() {
        platform::LoadError error;
        module = platform::LoadModule(ClientPath(), &error);
        EXPECT_NE(module, nullptr) << error.text;
        if (!module) return;
        // The casts assume the exported functions have exactly these signatures; a mismatch would
        // call through the wrong type.
        setLinkManage = reinterpret_cast<PFN_PluginSetLinkManage>(platform::ModuleSymbol(module, "SetLinkManage"));
        callAll = reinterpret_cast<void (*)(QString*)>(platform::ModuleSymbol(module, "LinkClientCallAll"));
        destroy = reinterpret_cast<void (*)(ILinkManager*)>(platform::ModuleSymbol(module, "LinkClientDestroy"));
    }
    platform::ModuleHandle module = nullptr;
    PFN_PluginSetLinkManage setLinkManage = nullptr;
    void (*callAll)(QString*) = nullptr;
    void (*destroy)(ILinkManager*) = nullptr;
};

}  // namespace

// These values pin the binary layout shared with plug-ins built apart: a size of 52004 with
// folders at offset 4 leaves 52000 bytes from folders to the end, and LocateRecord stays at 520
// bytes.
TEST(PluginInterface, FixedLayoutsAndNumbers) {
    EXPECT_EQ(sizeof(SearchDirBlock), 52004u);
    EXPECT_EQ(offsetof(SearchDirBlock, folders), 4u);
    EXPECT_EQ(sizeof(LocateRecord), 520u);
    EXPECT_EQ(static_cast<int>(PluginFrameEvent::kType), 4045);
    // The GUI mask is exactly the union of four feature bits, and the console mask adds the
    // command-line bit to it, so changing any one of those flags changes both masks.
    EXPECT_EQ(PLUGIN_SUPPORT_GUI_MODE, PLUGIN_SUPPORT_LINK_PATHS | PLUGIN_SUPPORT_TEXT_EDITOR |
                                           PLUGIN_SUPPORT_UNNAMED_04 | PLUGIN_SUPPORT_FOLDER_ALIASES);
    EXPECT_EQ(PLUGIN_SUPPORT_CONSOLE_MODE, PLUGIN_SUPPORT_GUI_MODE | PLUGIN_SUPPORT_COMMAND_LINE);
    // A default-constructed page info already holds these caption and style values; pinning them
    // catches any change to the defaults plug-ins receive.
    PluginPageInfo info;
    EXPECT_EQ(QString::fromUtf16(info.caption), "NoName");
    EXPECT_EQ(info.windowStyle, 0x56008240u);
    EXPECT_EQ(info.tabbedStyle, 32u);
    EXPECT_EQ(info.paneStyle, 15u);
    // Whatever message and level an event is built with, type() reports the fixed kType.
    PluginFrameEvent event(UWM_OUTPUT_LOG, 0, PLUGIN_LEVEL_WARNING);
    EXPECT_EQ(event.type(), PluginFrameEvent::kType);
}

// A manager built in this process is handed to code in a separately loaded module. The order of
// names in the log then shows which override each of the client's calls reached.
TEST(PluginInterface, AnObjectBuiltApartReachesEachOperationThroughItsSlot) {
    Client client;
    ASSERT_TRUE(client.setLinkManage && client.callAll && client.destroy);
    QStringList log;
    auto* recording = new RecordingLinks(&log);
    client.setLinkManage(recording);
    QString report;
    client.callAll(&report);
    // The recording object is destroyed by the client rather than deleted here, so its destructor
    // is reached through the interface as well; the pointer is not used afterwards.
    client.destroy(recording);
    EXPECT_EQ(log,
              (QStringList{"SetCleanupOnExit", "ClearAll", "ClearAliasCache", "ClearLinkLists", "DiscardPath",
                           "DeleteWrittenFiles", "SetLinkFolder", "SortSubstitutions", "GetLinkFolder", "MakeLinkName",
                           "GetShortAlias", "CreateLinkFolder", "CreateFileLinks", "CreateFileLink",
                           "CreateFolderAliases", "WriteMappingFile", "MapBack", "CreateLink", "destructor"}));

    // The real manager answers the same calls with its own results.
    CLinkManager links;
    // The stack-owned real manager is handed over without a destroy call, so the client must not
    // delete it.
    client.setLinkManage(&links);
    report.clear();
    client.callAll(&report);
    // The report's fields are separated by '|'. The whole text is pinned, so any change in the
    // real manager's answers to these calls shows up here.
    EXPECT_EQ(report, "/no/such/link/folder/|DB52807E6930BE84|1/|0|0|0|1|0|0|0");
    EXPECT_EQ(links.CleanupOnExit(), 0);
}
