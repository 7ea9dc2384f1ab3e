/*
 * Subscribes to the login manager's PrepareForSleep signal on the given bus and turns a false
 * value into resumed(). When the bus is not connected or the subscription fails, m_watching stays
 * false and m_reason holds the bus's last error.
 */
#include "ResumeWatch.h"

#include <QDBusError>

ResumeWatch::ResumeWatch(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    QDBusConnection connection = bus;
    if (!connection.isConnected()) {
        m_reason = QStringLiteral("Resume from suspend is not heard: no system bus (%1).")
                       .arg(connection.lastError().message());
        return;
    }
    m_watching =
        connection.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                           QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
    if (!m_watching)
        m_reason = QStringLiteral(
                       "Resume from suspend is not heard: the login manager's signal could not be "
                       "subscribed (%1).")
                       .arg(connection.lastError().message());
}

void ResumeWatch::OnPrepareForSleep(bool start) {
    // True announces the coming sleep and is ignored; only the wake is passed on.
    if (!start) emit resumed();
}
