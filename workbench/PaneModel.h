// PaneModel: the rows of one message pane (the output or the debug pane). A message becomes one
// row per text line, coloured by its level; a locate record becomes one row that remembers its
// source and line, so the row can be sent back to a plug-in as a locate request.
//
// With gui/PaneView (the window) it carries the output pane class COutputWnd and its list
// COutputListCtrl: AddMessage, AddLocate, Clear and AddRow keep their names; AutoSizeColumn is the
// view's one column sized to its contents.
//
//   pane.AddMessage(48, "first\nsecond\n\n");   // two warning rows
//   LocateRecord r; pane.LocateRecordFor(0, &r);
#pragma once

#include "common/CUMessage.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct OutputRow {
    int index = 0;   // position in the pane when it was added
    int kind = 7;    // 1 information, 2 warning, 3 error, 7 other (a locate row: the record's type)
    int line = 0;    // source line of a locate row, else 0
    QString source;  // source file of a locate row, else empty
    QString message;
};

class PaneModel {
public:
    static constexpr int kKindInformation = 1;
    static constexpr int kKindWarning = 2;
    static constexpr int kKindError = 3;
    static constexpr int kKindPlain = 7;
    static constexpr uint32_t kSystemTextColour = 0xFFFFFFFF;  // no colour of its own

    // 16 -> 3, 48 -> 2, 64 -> 1, anything else -> 7.
    static int KindOfLevel(int level);
    // COLORREF (0x00BBGGRR) of a kind, or kSystemTextColour.
    static uint32_t ColourOfKind(int kind);

    // Appends one row; its text is "source: message" with a source, else the message.
    void AddRow(int kind, const QString& message, const QString& source, int line);
    // The longest message a pane takes: a longer one keeps its first kMessageLimit characters.
    static constexpr qsizetype kMessageLimit = 2080;

    // The text taken literally (up to kMessageLimit characters), one row per line feed-separated
    // part, parts trimmed, empty parts skipped.
    void AddMessage(int level, const QString& text);
    // A row from a locate record whose text is not empty (UTF-8 source and text); false otherwise.
    bool AddLocate(const LocateRecord& record);
    void Clear() { m_rows.clear(); }

    const std::vector<OutputRow>& Rows() const { return m_rows; }
    QString RowText(size_t row) const;
    uint32_t RowColour(size_t row) const { return ColourOfKind(m_rows[row].kind); }
    // The record a double click on the item sends back: false when no row has that index.
    bool LocateRecordFor(int item, LocateRecord* record) const;
    // The copy text of the selected items, each followed by "\r\n".
    QString CopyText(const std::vector<int>& items) const;

private:
    std::vector<OutputRow> m_rows;
};

// Copies UTF-8 text into a fixed zero-terminated field, cut to fit without splitting a character.
void CopyUtf8Field(char* field, size_t size, const std::string& text);
