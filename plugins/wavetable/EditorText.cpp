/*
 * Converts between a file's bytes and the editor's UTF-8 text, and holds the small helpers behind
 * the text mode's edit commands and find/replace boxes. DecodeEditorFile records the detected kind
 * and whether the bytes were read as Latin-1. EncodeEditorText needs those same two values back to
 * rebuild the file's bytes, so they must travel unchanged from load to save. The history helpers
 * share one QSettings group: AddHistory orders a list, SaveHistory writes it and LoadHistory reads
 * it back.
 */
#include "EditorText.h"

#include <QSettings>

#include <algorithm>
#include <cstdlib>

#include <cstdio>

namespace wavetable {

EditorFileText DecodeEditorFile(const QByteArray& bytes) {
    EditorFileText out;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = static_cast<size_t>(bytes.size());
    TextEncodingReader reader;
    const std::string_view text = reader.ConvertToUtf8(data, size);
    out.kind = reader.Kind() == kTextAscii ? kTextAnsi : reader.Kind();
    // The detection accepts a UTF-8 sequence cut off by the end of the buffer; a whole file
    // ending so ("caf\xE9") is no UTF-8 and is read as Latin-1 like any other 8-bit text.
    if (out.kind == kTextUtf8NoMark && QString::fromUtf8(bytes).toUtf8() != bytes) out.kind = kTextAnsi;
    // Text the reader decoded itself (a marked or UTF-8 kind, or pure 7-bit text) is taken as the
    // reader's output; only 8-bit text that is not UTF-8 goes on to the Latin-1 path.
    if (out.kind != kTextAnsi || reader.Kind() == kTextAscii) {
        out.utf8.assign(text);
        return out;
    }
    // 8-bit text that is no UTF-8: every byte is the character of the same number.
    out.latin1 = true;
    // For example, the byte 0xE9 becomes U+00E9, which is held as the two UTF-8 bytes C3 A9.
    out.utf8 = QString::fromLatin1(bytes).toStdString();
    return out;
}

bool EncodeEditorText(const std::string& utf8, TextEncodingKind kind, bool latin1, QByteArray* out, bool* widened) {
    out->clear();
    if (widened) *widened = false;
    std::u16string units;
    // The UTF-16 units serve only to test whether every character fits in one byte; text that is
    // not UTF-8 fails here before any output is written.
    if (!utf8.empty() && !Utf8ToUtf16(utf8.data(), utf8.size(), &units)) return false;
    if (kind == kTextAnsi || kind == kTextAscii) {
        // "café" fits because é is 0xE9, but "€" (U+20AC) does not, so a Latin-1 file holding a
        // euro sign is saved as UTF-8 with *widened set.
        const bool fits = std::all_of(units.begin(), units.end(), [](char16_t u) { return u <= 0xFF; });
        if (latin1 && fits) {
            out->reserve(static_cast<qsizetype>(units.size()));
            for (char16_t u : units) out->append(static_cast<char>(u));
            return true;
        }
        if (latin1 && widened) *widened = true;
        out->append(utf8.data(), static_cast<qsizetype>(utf8.size()));
        return true;
    }
    char* buffer = nullptr;
    size_t length = 0;
    // With POSIX open_memstream the writer streams into a growing buffer whose pointer and length
    // are valid after fclose; the buffer is freed whether or not the write succeeded.
    std::FILE* memory = open_memstream(&buffer, &length);
    if (memory == nullptr) return false;
    TextEncodingWriter writer(memory, kind);
    const bool written = writer.WriteInEncoding(utf8.data(), utf8.size());
    std::fclose(memory);
    if (written) out->append(buffer, static_cast<qsizetype>(length));
    std::free(buffer);
    return written;
}

EditGuard::EditGuard()
    : clock_([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
              std::chrono::steady_clock::now().time_since_epoch());
      }) {}

bool EditGuard::Allow() {
    const std::chrono::milliseconds now = clock_();
    // The first call always passes. After that, a call 99 ms after the last allowed one is refused
    // and does not move last_, so the window is always measured from the last allowed operation.
    if (any_ && now - last_ < kInterval) return false;
    any_ = true;
    last_ = now;
    return true;
}

int32_t SearchFlags(const FindReplaceRequest& request) {
    int32_t flags = 0;
    if (request.matchCase) flags |= 4;
    if (request.wholeWord) flags |= 2;
    if (request.regularExpression) flags |= 0x600000;
    return flags;
}

std::string NotFoundText(const std::string& findUtf8) { return "No string \"" + findUtf8 + "\" found."; }

std::string ReplacedCountText(int count) {
    if (count == 0) return "No string found!";
    if (count == 1) return "1 string was replaced";
    return std::to_string(count) + " strings were replaced.";
}

void AddHistory(QStringList* items, const QString& text) {
    // Removing an existing copy before prepending keeps each text once: adding a to [b, a] gives
    // [a, b].
    const qsizetype at = items->indexOf(text);
    if (at >= 0) items->removeAt(at);
    items->prepend(text);
    while (items->size() > kHistorySize) items->removeLast();
}

// %.2d pads to at least two digits, so position 3 with base "Find" gives "Find03".
QString HistoryKey(const char* base, int position) { return QString::asprintf("%s%.2d", base, position); }

QStringList LoadHistory(QSettings& settings, const char* base) {
    QStringList items;
    settings.beginGroup(QString::fromLatin1(kHistorySection));
    for (int i = 0; i < kHistorySize; ++i) {
        const QString text = settings.value(HistoryKey(base, i)).toString();
        // Missing or empty keys are skipped, so gaps close up and the stored order is kept.
        if (!text.isEmpty()) items.append(text);
    }
    settings.endGroup();
    return items;
}

void SaveHistory(QSettings& settings, const char* base, const QStringList& items) {
    settings.beginGroup(QString::fromLatin1(kHistorySection));
    for (int i = 0; i < kHistorySize; ++i) {
        // Keys past the list's end are removed, so a shorter list leaves no stale entries for
        // LoadHistory to read back.
        if (i < items.size()) settings.setValue(HistoryKey(base, i), items[i]);
        else settings.remove(HistoryKey(base, i));
    }
    settings.endGroup();
}

}  // namespace wavetable
