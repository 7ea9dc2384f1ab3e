/*
 * Shows a file by calling the file manager's ShowItems method on the session bus and, when that
 * gets no normal reply or there is no bus, opening the file's folder through QDesktopServices.
 */
#include "DesktopShellOpener.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr int kCallTimeoutMs = 3000;

}  // namespace

QDBusMessage DesktopShellOpener::ShowItemsCall(const QString& file) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    return call;
}

bool DesktopShellOpener::ShowFile(const QString& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The blocking call waits at most 3000 ms; an error reply or a timeout falls through to
        // opening the folder.
        const QDBusMessage reply = bus.call(ShowItemsCall(file), QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}
