#include "SharedFunctions.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace wavetable {

void SplitString(const QString& text, QChar separator, QStringList* out) {
    if (out == nullptr) return;
    *out = text.split(separator, Qt::KeepEmptyParts);
}

int32_t ClearReadOnly(const QString& path) {
    const QByteArray native = path.toUtf8();
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) return 0;
    if ((info.st_mode & S_IWUSR) != 0) return 1;
    if (::chmod(native.constData(), (info.st_mode & 07777) | S_IWUSR) != 0) return 0;
    return 1;
}

int32_t LeadingInt(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace wavetable
