// A plug-in-like shared object built apart from the workbench: it reaches the link manager only
// through the ILinkManager pointer it is given, as every plug-in does.
#include "interfaces/PluginInterface.h"
#include "platform/Export.h"

namespace {
ILinkManager* g_links = nullptr;
}  // namespace

PLATFORM_EXPORT int32_t SetLinkManage(ILinkManager* linkManager) {
    g_links = linkManager;
    return 0;
}

// Calls operations 1 to 18 once each, in slot order, with fixed arguments; answers a report of the
// results ("|"-separated) so the caller can tell which operations ran.
PLATFORM_EXPORT void LinkClientCallAll(QString* report) {
    ILinkManager& m = *g_links;
    QString text, folder, error;
    std::vector<FileLinkRecord> links;
    std::vector<FolderAliasPair> aliases;
    FileLinkRecord one;
    m.SetCleanupOnExit(0);
    m.ClearAll();
    m.ClearAliasCache();
    m.ClearLinkLists();
    m.DiscardPath(QStringLiteral("/x"));
    m.DeleteWrittenFiles();
    m.SetLinkFolder(QStringLiteral("/no/such/link/folder/"));
    m.SortSubstitutions();
    *report += m.GetLinkFolder() + QLatin1Char('|');
    *report += m.MakeLinkName(QStringLiteral("abc")) + QLatin1Char('|');
    *report += QString::number(m.GetShortAlias(QStringLiteral("/"), &text, QString())) + text + QLatin1Char('|');
    *report += QString::number(m.CreateLinkFolder(QStringLiteral("/no/such.sbp"), &folder)) + QLatin1Char('|');
    *report += QString::number(m.CreateFileLinks(&links, &error)) + QLatin1Char('|');
    *report +=
        QString::number(m.CreateFileLink(QStringLiteral("n"), QStringLiteral("/no/such.wav"), &one)) + QLatin1Char('|');
    *report += QString::number(m.CreateFolderAliases(&aliases, &error)) + QLatin1Char('|');
    *report += QString::number(m.WriteMappingFile(QStringLiteral("FileMapping.txt"))) + QLatin1Char('|');
    *report += QString::number(m.MapBack(QStringLiteral("plain"), &text)) + QLatin1Char('|');
    *report += QString::number(m.CreateLink(u"/no/such/link", u"/no/such/target", 0));
}

// The deleting destructor, slot 19 (plug-ins never call it; the test checks the slot is there).
PLATFORM_EXPORT void LinkClientDestroy(ILinkManager* links) { delete links; }
