/*
 * Small helpers shared across the plug-in that split a text, make a file owner-writable, and turn
 * texts and doubles into int32 values clamped to that type's range.
 */
#include "SharedFunctions.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/TextNumbers.h"

namespace wavetable {

void SplitString(const QString& text, QChar separator, QStringList* out) {
    if (out == nullptr) return;
    *out = text.split(separator, Qt::KeepEmptyParts);
}

int32_t ClearReadOnly(const QString& path) {
    const QByteArray native = path.toUtf8();
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) return 0;
    // The owner may already write the file, so no chmod is tried.
    if ((info.st_mode & S_IWUSR) != 0) return 1;
    // Keeps the permission bits (07777 drops the file-type bits) and adds owner write, so 0444
    // becomes 0644.
    if (::chmod(native.constData(), (info.st_mode & 07777) | S_IWUSR) != 0) return 0;
    return 1;
}

int32_t LeadingInt(const QString& text) {
    return static_cast<int32_t>(LeadingInteger(text.toUtf8().toStdString(), std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
}

int32_t TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    // Values past either limit clamp first, because casting an out-of-range double to int is
    // undefined; 3e9 gives INT32_MAX, and -2.9 truncates to -2.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace wavetable
