#include "UserSettings.h"

#include <QStandardPaths>

namespace workbench_base {

QString UserSettingsFolder() {
    // The folder QSettings takes for the user scope in INI form.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QLatin1String(kSettingsOrganization);
}

}  // namespace workbench_base
