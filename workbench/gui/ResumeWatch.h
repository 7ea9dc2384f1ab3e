// Hears the desktop's suspend and resume: the login manager announces both on the system bus
// (signal PrepareForSleep of org.freedesktop.login1.Manager, true before the machine sleeps,
// false once it woke up). Only the login manager's own signal counts: the connection names its
// bus name as the sender, so no other peer of the bus can make the frame think it resumed.
//
//   ResumeWatch watch(QDBusConnection::systemBus());
//   QObject::connect(&watch, &ResumeWatch::resumed, frame, [frame] { /* apply the look again */ });
//   if (!watch.IsWatching()) log(watch.Reason());
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class ResumeWatch : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.login1";
    static constexpr const char* kPath = "/org/freedesktop/login1";
    static constexpr const char* kInterface = "org.freedesktop.login1.Manager";

    explicit ResumeWatch(const QDBusConnection& bus, QObject* parent = nullptr);

    bool IsWatching() const { return m_watching; }
    // Why nothing is heard (no system bus, the signal could not be subscribed); "" while watching.
    const QString& Reason() const { return m_reason; }

signals:
    void resumed();

private slots:
    void OnPrepareForSleep(bool start);

private:
    bool m_watching = false;
    QString m_reason;
};
