/*
 * Reads and writes one per-user INI store through QSettings. Each Value and SetValue opens its
 * group, does one lookup or store and closes the group again, so no group stays open between
 * calls. The recent-project list is ten numbered keys of one group, read and written slot by slot.
 */
#include "Preferences.h"

Preferences::Preferences()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganization),
                 QLatin1String(kApplication)) {}

QVariant Preferences::Value(const char* group, const QString& key, const QVariant& defaultValue) const {
    // m_settings is mutable so this const read can still open and close a group.
    m_settings.beginGroup(QLatin1String(group));
    const QVariant value = m_settings.value(key, defaultValue);
    m_settings.endGroup();
    return value;
}

void Preferences::SetValue(const char* group, const QString& key, const QVariant& value) {
    m_settings.beginGroup(QLatin1String(group));
    m_settings.setValue(key, value);
    m_settings.endGroup();
}

// The slot is padded to two digits: slot 3 gives "Path03", slot 9 gives "Path09".
QString Preferences::RecentKey(int slot) { return QStringLiteral("Path%1").arg(slot, 2, 10, QLatin1Char('0')); }

QStringList Preferences::ReadRecentProjects() const {
    QStringList paths;
    for (int slot = 0; slot < kRecentSlots; ++slot) {
        const QString path = Value(kRecentProject, RecentKey(slot)).toString();
        // Empty slots close up. With Path00 and Path02 set and Path01 empty, the result holds two
        // entries, and Path02 becomes index 1.
        if (!path.isEmpty()) paths.append(path);
    }
    return paths;
}

void Preferences::WriteRecentProjects(const QStringList& paths) {
    for (int slot = 0; slot < kRecentSlots && slot < paths.size(); ++slot)
        SetValue(kRecentProject, RecentKey(slot), paths[slot]);
}

bool Preferences::Sync() {
    m_settings.sync();
    // The status is read right after sync, so a write failure shows up here as false.
    return m_settings.status() == QSettings::NoError;
}
