// Small functions the whole plug-in shares.
#pragma once

#include "plugins/base/HostLog.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace wavetable {

// Every field of the text between separator characters, in order; an empty text gives one empty
// field.
void SplitString(const QString& text, QChar separator, QStringList* out);

using pluginbase::GetSystemErrorText;

// 1 when the file exists and its owner may write it afterwards (the permission is added when it
// was missing); 0 when the file is missing or its permissions cannot be read or changed.
int32_t ClearReadOnly(const QString& path);

// The leading decimal integer of a text as the C library reads it: blanks, a sign, digits; 0 when
// there is none; clamped to the int32 range.
int32_t LeadingInt(const QString& text);

// The value truncated toward zero, clamped to the int32 range; NaN gives 0.
int32_t TruncateToInt(double value);

}  // namespace wavetable
