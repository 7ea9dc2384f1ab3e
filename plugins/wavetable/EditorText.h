// What the text mode's editor needs without a window: a loaded file's bytes to the editor's
// UTF-8 text and back in the file's own encoding, the guard against edit commands arriving twice
// in a row, and the find/replace texts and history.
//
//   EditorFileText loaded = DecodeEditorFile(bytes);          // kind, Latin-1 origin, UTF-8 text
//   QByteArray out; bool widened = false;
//   EncodeEditorText(edited, loaded.kind, loaded.latin1, &out, &widened);
#pragma once

#include "TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class QSettings;

namespace wavetable {

// A loaded file as the editor holds it. Kind 5 (7-bit text) is kept as 0; `latin1` says the file
// was 8-bit text that is no UTF-8 and was read as Latin-1, so that saving gives its bytes back.
struct EditorFileText {
    TextEncodingKind kind = kTextAnsi;
    bool latin1 = false;
    std::string utf8;
};

EditorFileText DecodeEditorFile(const QByteArray& bytes);

// The editor's UTF-8 text in the file's encoding: kinds 1-7 through TextEncodingWriter::WriteInEncoding (mark
// first); kind 0 as Latin-1 when the file was Latin-1 and every character fits, otherwise as
// UTF-8 (*widened set when a Latin-1 file's text needed UTF-8). False when the text is no UTF-8.
bool EncodeEditorText(const std::string& utf8, TextEncodingKind kind, bool latin1, QByteArray* out, bool* widened);

// Edit operations arriving within 100 ms of the one before are ignored (a key handled by both
// the host's accelerator and the control). The clock is monotonic; tests give their own.
class EditGuard {
public:
    using Clock = std::function<std::chrono::milliseconds()>;
    static constexpr std::chrono::milliseconds kInterval{100};

    EditGuard();
    explicit EditGuard(Clock clock) : clock_(std::move(clock)) {}

    // True (and the time recorded) when the operation may run.
    bool Allow();

private:
    Clock clock_;
    bool any_ = false;
    std::chrono::milliseconds last_{0};
};

// The find/replace request of the dialog (the action: 0 find next, 1 replace, 2 replace all).
struct FindReplaceRequest {
    enum Action : int32_t { kFindNext = 0, kReplace = 1, kReplaceAll = 2 };
    QString findText;
    QString replaceText;
    std::string result;
    int32_t wholeWord = 0;
    int32_t matchCase = 0;
    int32_t wrapAround = 0;
    int32_t regularExpression = 0;
    int32_t searchDown = 1;
    int32_t action = kFindNext;
};

// The control's search flags of a request: 4 match case, 2 whole word, 0x600000 regular
// expression (POSIX-style groups).
int32_t SearchFlags(const FindReplaceRequest& request);

std::string NotFoundText(const std::string& findUtf8);
std::string ReplacedCountText(int count);

// The find and replacement histories: at most 20 each, newest first.
inline constexpr int kHistorySize = 20;
inline constexpr char kHistorySection[] = "FindReplaceIDT";

// Moves (or adds) text to the top; a text already listed (case-sensitive) moves, the oldest falls
// off beyond 20.
void AddHistory(QStringList* items, const QString& text);
// "Find00".."Find19" / "Replace00".."Replace19".
QString HistoryKey(const char* base, int position);
// Reads the 20 keys of one box (non-empty texts in order); writes a box's items, clearing the
// keys past its end.
QStringList LoadHistory(QSettings& settings, const char* base);
void SaveHistory(QSettings& settings, const char* base, const QStringList& items);

}  // namespace wavetable
