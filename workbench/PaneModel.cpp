/*
 * Builds the rows of a message pane and converts between rows and fixed-size locate records.
 * Messages and locate records both go through AddRow, which numbers each row by the row count at
 * that moment. Rows are only appended or cleared, so a row's index always equals its position.
 * That is why CopyText can index by item while LocateRecordFor searches by index. FieldText and
 * CopyUtf8Field carry text into and out of the C-style record fields without going past a field's
 * size.
 */
#include "PaneModel.h"

#include <algorithm>
#include <cstring>

namespace {

struct S_LevelRow {
    int level;
    int kind;
    uint32_t colour;
};
// Level, kind and colour share one table so KindOfLevel and ColourOfKind agree. A level missing
// here gives kind 7 and the system colour.
constexpr S_LevelRow kLevelRows[] = {
    {16, PaneModel::kKindError, 0x0000C0},
    {48, PaneModel::kKindWarning, 0x004EC4},
    {64, PaneModel::kKindInformation, 0x006000},
};

// strnlen stops at the field's end, so a field filled to its size with no terminator is still read
// within bounds.
QString FieldText(const char* field, size_t size) {
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, size)));
}

}  // namespace

int PaneModel::KindOfLevel(int level) {
    for (const S_LevelRow& row : kLevelRows)
        if (row.level == level) return row.kind;
    return kKindPlain;
}

uint32_t PaneModel::ColourOfKind(int kind) {
    for (const S_LevelRow& row : kLevelRows)
        if (row.kind == kind) return row.colour;
    return kSystemTextColour;
}

void PaneModel::AddRow(int kind, const QString& message, const QString& source, int line) {
    m_rows.push_back(OutputRow{static_cast<int>(m_rows.size()), kind, line, source, message});
}

void PaneModel::AddMessage(int level, const QString& text) {
    // A cut never leaves half of a surrogate pair behind.
    qsizetype length = std::min(text.size(), kMessageLimit);
    // Example: with 2100 characters and a high surrogate at position 2079, the length drops from
    // 2080 to 2079.
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate()) --length;
    for (const QStringView part : QStringView(text).first(length).split(QLatin1Char('\n'))) {
        const QStringView trimmed = part.trimmed();
        if (!trimmed.isEmpty()) AddRow(KindOfLevel(level), trimmed.toString(), QString(), 0);
    }
}

bool PaneModel::AddLocate(const LocateRecord& record) {
    const QString text = FieldText(record.text, sizeof record.text);
    if (text.isEmpty()) return false;
    AddRow(record.type, text, FieldText(record.source, sizeof record.source), record.line);
    return true;
}

QString PaneModel::RowText(size_t row) const {
    const OutputRow& r = m_rows[row];
    return r.source.isEmpty() ? r.message : r.source + QStringLiteral(": ") + r.message;
}

bool PaneModel::LocateRecordFor(int item, LocateRecord* record) const {
    for (const OutputRow& row : m_rows) {
        if (row.index != item) continue;
        std::memset(record, 0, sizeof *record);
        record->type = row.kind;
        record->line = row.line;
        CopyUtf8Field(record->source, sizeof record->source, row.source.toStdString());
        CopyUtf8Field(record->text, sizeof record->text, row.message.toStdString());
        return true;
    }
    return false;
}

QString PaneModel::CopyText(const std::vector<int>& items) const {
    QString text;
    for (int item : items) {
        if (item >= 0 && static_cast<size_t>(item) < m_rows.size())
            text += RowText(static_cast<size_t>(item)) + QStringLiteral("\r\n");
    }
    return text;
}

void CopyUtf8Field(char* field, size_t size, const std::string& text) {
    if (size == 0) return;
    // Example: "abé" is 4 bytes, and size 4 gives n = 3. text[3] is a continuation byte, so n
    // drops to 2 and the field holds "ab". Text that fits is never cut back.
    size_t n = std::min(text.size(), size - 1);
    // Back up over continuation bytes so the last character stays whole.
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}
