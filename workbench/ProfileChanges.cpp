/*
 * Compares two parsed profiles by walking only the sections and keys of `after`.
 */
#include "ProfileChanges.h"

#include "platform/ProfileFile.h"

QStringList ChangedKeys(const C_ProfileFile& before, const C_ProfileFile& after) {
    QStringList keys;
    for (const std::string& section : after.GetSectionNames()) {
        for (const std::string& key : after.GetKeyNames(section.c_str())) {
            // A key is skipped only when `before` has it with an equal string. Keys that exist
            // only in `before` are never listed.
            if (before.HasKey(section.c_str(), key.c_str()) &&
                before.GetString(section.c_str(), key.c_str(), "") == after.GetString(section.c_str(), key.c_str(), ""))
                continue;
            keys << QStringLiteral("[%1] %2").arg(QString::fromStdString(section), QString::fromStdString(key));
        }
    }
    return keys;
}
