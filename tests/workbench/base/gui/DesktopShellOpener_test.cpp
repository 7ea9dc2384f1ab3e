// Project Folder: the file manager gets the file's URI as one argument, whatever the name holds.
#include "workbench/base/gui/DesktopShellOpener.h"

#include <QUrl>
#include <gtest/gtest.h>

TEST(DesktopShellOpener, ShowItemsCarriesTheFileAsOneUri) {
    const QString file = QStringLiteral("/data/My \"Work\" & more/Demo,x.sbp");
    const QDBusMessage call = DesktopShellOpener::ShowItemsCall(file);
    EXPECT_EQ(call.service(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.path(), "/org/freedesktop/FileManager1");
    EXPECT_EQ(call.member(), "ShowItems");
    ASSERT_EQ(call.arguments().size(), 2);
    const QStringList uris = call.arguments()[0].toStringList();
    ASSERT_EQ(uris.size(), 1);
    EXPECT_EQ(QUrl(uris[0]).toLocalFile(), file);
    EXPECT_EQ(call.arguments()[1].toString(), QString());
}
