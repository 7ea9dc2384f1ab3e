/*
 * A QScintilla-based editor for .idt text that drives the control almost entirely through raw
 * messages sent by Send and SendText. Construction sends fixed set-up tables, the font and the
 * assembler lexer. LoadFile reads a regular file, decodes it and reruns the lexer and folding
 * set-up, and SaveFile re-encodes the text with the kind and Latin-1 setting recorded at load.
 * Edit commands from keys, from the host and from the context menu all end in RunEdit, which the
 * guard may refuse. Find and replace run through a dialog created on first use. It calls back into
 * OnFindReplace, which dispatches to FindNext, ReplaceOne or ReplaceAll over the control's target
 * range.
 */
#include "IDTSourceEditor.h"

#include "DlgFindReplace.h"

#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>

namespace wavetable {

namespace {

// The control's messages, by number.
enum SciMessage : unsigned int {
    kClearAll = 2004,
    kGetLength = 2006,
    kGetCurrentPos = 2008,
    kGetAnchor = 2009,
    kRedo = 2011,
    kSelectAll = 2013,
    kSetSavePoint = 2014,
    kCanRedo = 2016,
    kGotoLine = 2024,
    kGotoPos = 2025,
    kSetAnchor = 2026,
    kSetTabWidth = 2036,
    kSetCodePage = 2037,
    kMarkerDefine = 2040,
    kMarkerSetFore = 2041,
    kMarkerSetBack = 2042,
    kStyleClearAll = 2050,
    kStyleSetFore = 2051,
    kStyleSetBack = 2052,
    kStyleSetBold = 2053,
    kStyleSetSize = 2055,
    kStyleSetFont = 2056,
    kSetCaretLineVisible = 2096,
    kSetCaretLineBack = 2098,
    kAutoCSetSeparator = 2106,
    kAutoCSetIgnoreCase = 2115,
    kAutoCSetAutoHide = 2118,
    kSetReadOnly = 2171,
    kGetReadOnly = 2140,
    kSetCurrentPos = 2141,
    kSetSelectionEnd = 2144,
    kGetSelectionStart = 2143,
    kGetSelectionEnd = 2145,
    kGetLine = 2153,
    kLineFromPosition = 2166,
    kPositionFromLine = 2167,
    kScrollCaret = 2169,
    kReplaceSel = 2170,
    kCanPaste = 2173,
    kCanUndo = 2174,
    kEmptyUndoBuffer = 2175,
    kUndo = 2176,
    kCut = 2177,
    kCopy = 2178,
    kPaste = 2179,
    kSetTargetStart = 2190,
    kSetTargetEnd = 2192,
    kGetTargetEnd = 2193,
    kReplaceTarget = 2194,
    kReplaceTargetRe = 2195,
    kSearchInTarget = 2197,
    kSetSearchFlags = 2198,
    kEnsureVisible = 2232,
    kAppendText = 2282,
    kSetFoldMarginColour = 2290,
    kSetFoldMarginHiColour = 2291,
    kMarkerSetBackSelected = 2292,
    kUsePopup = 2371,
    kGetStatus = 2383,
    kPositionAfter = 2418,
    kAllocate = 2446,
    kGetCharacterPointer = 2520,
    kColourise = 4003,
    kSetProperty = 4004,
    kSetKeywords = 4005,
    kSetLexerLanguage = 4006,
    kSetCaretFore = 2069,
};
// ApplyPaletteColours sets the paper of every style from 0 to 39 inclusive, 40 styles in all.
constexpr unsigned long kLastStyle = 39;  // the lexer's styles and the control's own (32 on)
constexpr unsigned long kLineNumberStyle = 33;
// QColor lightness runs 0 to 255, so a paper under 128 counts as dark.
constexpr int kDarkLightness = 128;  // a palette whose paper is darker than this is dark

// One message with its two arguments, sent exactly as written.
struct Row {
    unsigned int message;
    unsigned long wParam;
    long lParam;
};

// Set-up after creation, in order (colours as 0x00BBGGRR); the font rows are sent apart.
constexpr Row kCreateRowsBeforeFont[] = {
    {2240, 2, 1},                              // margin 2: line numbers
    {2240, 3, 0},                              // margin 3: symbols
    {2244, 3, static_cast<long>(0xFE000000)},  // margin 3: the folding markers
    {2242, 2, 12},
    {2242, 3, 12},
    {kSetCaretLineVisible, 1, 0},
    {kSetCaretLineBack, 0xE0F0E0, 0},
    {kUsePopup, 0, 0},  // the control's own context menu off
};
// kStyleClearAll copies style 32 to every style. The size, colours and font set on 32 just before
// it therefore become every style's base, and the per-style colours must come later.
constexpr Row kCreateRowsAfterFont[] = {
    {kStyleSetSize, 32, 13},
    {kStyleSetBack, 32, 0xFFFFFF},
    {kStyleSetFore, 32, 0xFFFFFF},
    {kStyleClearAll, 0, 0},
    {kSetTabWidth, 4, 0},
    {2080, 31, 8},
    {2082, 31, 0x00C0C0},
    {2523, 31, 50},
    {2558, 31, 255},
    {2510, 31, 1},
    {2264, 500, 0},
    {2233, 16, 0},
    {kSetTabWidth, 4, 0},
    {2274, 1, 0},
    {2516, 1, 0},  // scroll width tracked: a scroll bar only when a shown line is wider than the view
};

// The .idt words: list 0 the item names, list 1 the block keywords (the lexer lowers words first).
constexpr char kItemWords[] = "cent delay depth hpitch lpitch rate sr unote a d s r";
constexpr char kBlockWords[] = "defadsr defdrum defroot defvbto middle_c";
// These words go to the lexer lowercased as keyword sets, and also, as written, as the fold-word
// properties.
constexpr char kFoldStart[] =
    "IF IFDEF IFNDEF IFNSAME IFNTRUE IFSAME IFTRUE MACRO .IF .IFDEF .IFNDEF .IFNSAME .IFNTRUE .IFSAME .IFTRUE "
    ".INCLUDE .MACRO";
constexpr char kFoldEnd[] = "ENDIF ENDM .ENDIF .ENDM";
// The assembler lexer's keyword sets of the fold words ("Directives4Foldstart" / "...Foldend").
constexpr unsigned long kFoldStartSet = 6, kFoldEndSet = 7;

// One style and its foreground, as 0x00BBGGRR.
struct StyleColour {
    unsigned long style;
    long colour;
};
// Style 7 is the lexer's style of keyword list 1 (DEFROOT and the other block keywords): without
// a colour of its own it would keep the default white on white, so it takes the directives' red.
constexpr StyleColour kStyles[] = {
    {0, 0xFF00FF}, {1, 0x008000}, {2, 0x0080FF}, {3, 0x808080}, {4, 0x800000},  {5, 0x000000},
    {6, 0x606060}, {7, 0x0000FF}, {8, 0x0000FF}, {9, 0x0000FF}, {10, 0xFF0000}, {33, 0xAF912B},
};

struct Property {
    const char* key;
    const char* value;
};
// Sent by SetupFolding on every load, before the whole text is re-lexed.
constexpr Property kFoldProperties[] = {
    {"fold", "1"},
    {"fold.compact", "1"},
    {"fold.asm.comment.explicit", "1"},
    {"fold.asm.explicit.start", "GroupingStart"},
    {"fold.asm.explicit.end", "GroupingEnd"},
};

struct FoldMarker {
    unsigned long marker;
    long symbol;
};
// Markers 25 to 31 each appear once, the same range SetupFolding colours.
constexpr FoldMarker kFoldMarkers[] = {
    {30, 18}, {31, 20}, {25, 19}, {27, 17}, {26, 21}, {29, 9}, {28, 16},
};

// One edit operation: its command bit, its Ctrl key (0 none), its menu id.
struct EditRow {
    uint32_t bit;
    int ctrlKey;
    int menuId;
    const char* caption;
};
// The table's order is the context menu's order. It also decides which row wins when
// RunEditCommand gets several bits.
constexpr EditRow kEdits[] = {
    {CIDTSourceEditor::kEditUndo, Qt::Key_Z, 57643, "Undo"},
    {CIDTSourceEditor::kEditRedo, Qt::Key_Y, 57644, "Redo"},
    {CIDTSourceEditor::kEditCut, Qt::Key_X, 57635, "Cut"},
    {CIDTSourceEditor::kEditCopy, Qt::Key_C, 57634, "Copy"},
    {CIDTSourceEditor::kEditPaste, Qt::Key_V, 57637, "Paste"},
    {CIDTSourceEditor::kEditDelete, 0, 32842, "Delete"},
    {CIDTSourceEditor::kEditSelectAll, Qt::Key_A, 57642, "Select All"},
    {CIDTSourceEditor::kEditFind, Qt::Key_F, 57636, "Find"},
    {CIDTSourceEditor::kEditReplace, Qt::Key_H, 57641, "Replace"},
};

// One MiB, the cap on the extra room LoadFile reserves.
constexpr long kMaxReserveExtra = 1048576;

}  // namespace

CIDTSourceEditor::CIDTSourceEditor(QWidget* parent) : QsciScintilla(parent) {
    setObjectName(QStringLiteral("Editor"));
    setFocusPolicy(Qt::StrongFocus);
    SetupControl();
}

// The history is saved before the dialog is deleted. The QPointer skips a dialog that is already
// gone.
CIDTSourceEditor::~CIDTSourceEditor() {
    if (findReplace_) {
        findReplace_->SaveHistory();
        delete findReplace_;
    }
}

long CIDTSourceEditor::Send(unsigned int message, unsigned long wParam, long lParam) const {
    return SendScintilla(message, wParam, lParam);
}

long CIDTSourceEditor::SendText(unsigned int message, unsigned long wParam, const char* text) const {
    return SendScintilla(message, static_cast<uintptr_t>(wParam), text);
}

void CIDTSourceEditor::SetupControl() {
    // The order matters: the rows before the font, then style 32's font, then the rows ending in
    // kStyleClearAll, then the lexer, then the UTF-8 code page.
    for (const Row& r : kCreateRowsBeforeFont) Send(r.message, r.wParam, r.lParam);
    // The editor shows the desktop's fixed-width face ("Courier New" is not on every desktop).
    const QByteArray face = QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toUtf8();
    SendText(kStyleSetFont, 32, face.constData());
    for (const Row& r : kCreateRowsAfterFont) Send(r.message, r.wParam, r.lParam);
    SetupLexer();
    Send(kSetCodePage, 65001);
    Send(kAutoCSetAutoHide, 0);
    Send(2634, 1);
}

void CIDTSourceEditor::changeEvent(QEvent* event) {
    QsciScintilla::changeEvent(event);
    // A theme change recolours the styles at once.
    if (event->type() == QEvent::PaletteChange) ApplyPaletteColours();
}

void CIDTSourceEditor::ApplyPaletteColours() {
    // QColor to 0x00BBGGRR, e.g. pure red (255, 0, 0) gives 0x0000FF.
    const auto bgr = [](const QColor& c) { return static_cast<long>(c.red() | (c.green() << 8) | (c.blue() << 16)); };
    const QColor base = palette().color(QPalette::Base);
    const bool dark = base.lightness() < kDarkLightness;
    // A light palette always gets white paper, whatever its actual base colour.
    const long paper = dark ? bgr(base) : 0xFFFFFF;
    for (unsigned long style = 0; style <= kLastStyle; ++style) Send(kStyleSetBack, style, paper);
    for (const StyleColour& s : kStyles) {
        long colour = s.colour;
        if (dark) {
            // The word colours keep their hue, raised until they read on the dark paper.
            QColor word(static_cast<int>(s.colour & 0xFF), static_cast<int>((s.colour >> 8) & 0xFF),
                        static_cast<int>((s.colour >> 16) & 0xFF));
            // On dark paper, a colour with lightness under 128 is replaced. A grey (saturation 0)
            // takes the palette's text colour; any other keeps its hue and saturation at lightness
            // 170. Light colours stay as they are.
            word = word.lightness() < kDarkLightness
                       ? (word.saturation() == 0 ? palette().color(QPalette::Text)
                                                 : QColor::fromHsl(word.hslHue(), word.hslSaturation(), 170))
                       : word;
            colour = bgr(word);
        }
        Send(kStyleSetFore, s.style, colour);
    }
    Send(kSetCaretFore, dark ? bgr(palette().color(QPalette::Text)) : 0);
    Send(kSetCaretLineBack, dark ? bgr(base.lighter(140)) : 0xE0F0E0);
    Send(kSetFoldMarginColour, 1, dark ? bgr(palette().color(QPalette::Window)) : 0xFFFFFF);
    Send(kSetFoldMarginHiColour, 1, dark ? bgr(palette().color(QPalette::Window).lighter(120)) : 0xE9E9E9);
    // Style 33 falls within the loop above, so in a light palette the line numbers keep the white
    // paper.
    if (dark) Send(kStyleSetBack, kLineNumberStyle, bgr(palette().color(QPalette::Window)));
}

void CIDTSourceEditor::SetupLexer() {
    // Runs both at construction and on every load, resending the keywords, fonts and colours each
    // time.
    SendText(kSetLexerLanguage, 0, "asm");
    SendText(kSetKeywords, 0, kItemWords);
    SendText(kSetKeywords, 1, kBlockWords);
    // Lowercased for the keyword sets, while the fold-word properties below get the same words as
    // written.
    SendText(kSetKeywords, kFoldStartSet, QByteArray(kFoldStart).toLower().constData());
    SendText(kSetKeywords, kFoldEndSet, QByteArray(kFoldEnd).toLower().constData());
    const QByteArray face = QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toUtf8();
    for (const StyleColour& s : kStyles) {
        SendText(kStyleSetFont, s.style, face.constData());
        // Every style in kStyles is drawn bold in the fixed-width face.
        Send(kStyleSetBold, s.style, 1);
    }
    ApplyPaletteColours();
    Send(kAutoCSetIgnoreCase, 1);
    // Autocompletion entries are separated by the newline character.
    Send(kAutoCSetSeparator, 10);
    SendScintilla(kSetProperty, "fold.asm.words.start", kFoldStart);
    SendScintilla(kSetProperty, "fold.asm.words.end", kFoldEnd);
    // Positions 0 to -1 re-lex the whole document.
    Send(kColourise, 0, -1);
}

// Called only from LoadFile, once the text is in the control.
void CIDTSourceEditor::SetupFolding() {
    for (const Property& p : kFoldProperties) SendScintilla(kSetProperty, p.key, p.value);
    for (unsigned long marker = 25; marker <= 31; ++marker) {
        Send(kMarkerSetFore, marker, 0xFFFFFF);
        Send(kMarkerSetBack, marker, 0x808080);
        Send(kMarkerSetBackSelected, marker, 0xFFFFFF);
    }
    for (const FoldMarker& m : kFoldMarkers) Send(kMarkerDefine, m.marker, m.symbol);
    Send(2536, 0);
    Send(2233, 16);
    Send(2565, 1);
    Send(2596, 1);
    Send(kColourise, 0, -1);
}

void CIDTSourceEditor::ClearText() {
    path_.clear();
    // path_ is cleared even when the page is already empty.
    if (Send(kGetLength) == 0) return;
    const QSignalBlocker quiet(this);  // an emptied page is no edit to report
    // A read-only page is made writable so that it can be cleared, and it stays writable.
    if (Send(kGetReadOnly) != 0) Send(kSetReadOnly, 0);
    Send(kClearAll);
    // The undo buffer is emptied and the save point set, so the empty page counts as unmodified.
    Send(kEmptyUndoBuffer);
    Send(kSetSavePoint);
}

// Returns 0 on success, -2 when the file can't be read as a regular file, -3 when the reservation
// fails, and -6 when the append fails. On any failure the page is already empty and path_
// unchanged.
int CIDTSourceEditor::LoadFile(const QString& path) {
    // The caret position from before the load is restored at the end.
    long position = Send(kGetCurrentPos);
    Send(kClearAll);
    // Only a regular file: a FIFO or a device named here would hold the page for ever.
    std::string bytes;
    if (!platform::ReadRegularFile(path.toStdString(), &bytes)) return -2;
    const qint64 size = static_cast<qint64>(bytes.size());
    // Reserves the size plus a sixth, with the extra capped at 1 MiB: 600 bytes reserve 700, and
    // 60 MiB reserve 61 MiB.
    Send(kAllocate, static_cast<unsigned long>(size + std::min<qint64>(size / 6, kMaxReserveExtra)));
    if (Send(kGetStatus) != 0) return -3;
    if (Send(kGetReadOnly) != 0) Send(kSetReadOnly, 0);
    Send(kClearAll);
    Send(kSetCodePage, 65001);
    // The detected kind and Latin-1 flag are kept for SaveFile.
    const EditorFileText text = DecodeEditorFile(QByteArray::fromStdString(bytes));
    kind_ = text.kind;
    latin1_ = text.latin1;
    SendText(kAppendText, text.utf8.size(), text.utf8.c_str());
    if (Send(kGetStatus) != 0) return -6;
    // path_ is set only once the text is in.
    path_ = path;
    // The undo buffer is emptied so the load itself can't be undone, and the save point marks the
    // loaded text as unmodified.
    Send(kEmptyUndoBuffer);
    SetupLexer();
    SetupFolding();
    Send(kSetTabWidth, 4);
    Send(kSetSavePoint);
    // A negative position becomes 0.
    if (position < 0) position = 0;
    Send(kSetCurrentPos, static_cast<unsigned long>(position));
    Send(kSetAnchor, static_cast<unsigned long>(position));
    Send(kScrollCaret);
    return 0;
}

std::string CIDTSourceEditor::Text() const {
    const long length = Send(kGetLength);
    // Copies the length bytes straight from the control's own buffer, and gives an empty string if
    // it has none.
    const auto* data = reinterpret_cast<const char*>(Send(kGetCharacterPointer));
    return data ? std::string(data, static_cast<size_t>(length)) : std::string();
}

int CIDTSourceEditor::SaveFile(const QString& path) {
    QByteArray bytes;
    bool widened = false;
    // An encoding failure is logged to the output pane and returns -1.
    if (!EncodeEditorText(Text(), kind_, latin1_, &bytes, &widened)) {
        LogToHost(log_, PLUGIN_LEVEL_ERROR, QStringLiteral("Fail to Save File!"), kPaneOutput);
        return -1;
    }
    // A failed write returns -1 without a log entry.
    if (!platform::ReplaceFile(path.toStdString(), bytes.constData(), static_cast<size_t>(bytes.size()))) return -1;
    // widened means the text was meant for Latin-1 but didn't fit, so it went out as UTF-8. The
    // warning follows only a successful write.
    if (widened)
        LogToHost(log_, PLUGIN_LEVEL_WARNING,
                  QStringLiteral("The text holds characters Latin-1 cannot hold; saved as UTF-8. [%1]").arg(path),
                  kPaneOutput);
    return 0;
}

void CIDTSourceEditor::GoToLine(int line) {
    Send(kGotoLine, static_cast<unsigned long>(line - 1));
    const long length = Send(kGetLine, static_cast<unsigned long>(line - 1), 0);
    // An empty or missing line only moves the caret.
    if (length <= 0) return;
    const long start = Send(kPositionFromLine, static_cast<unsigned long>(line - 1));
    Send(kSetAnchor, static_cast<unsigned long>(start));
    // Selects the line minus its last byte, e.g. a line "abc\n" at position 10 with length 4 gives
    // anchor 10 and caret 13.
    Send(kSetCurrentPos, static_cast<unsigned long>(start + length - 1));
}

bool CIDTSourceEditor::CanPaste() const {
    // This control answers "yes" whenever it is writable; paste needs text on the clipboard too.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return Send(kCanPaste) != 0 && data != nullptr && data->hasText();
}

// Equal ends mean nothing is selected.
bool CIDTSourceEditor::SelectionEmpty() const { return Send(kGetSelectionEnd) == Send(kGetSelectionStart); }

uint32_t CIDTSourceEditor::GetEditState() const {
    // The kAlwaysOffered bits are always set, and the others only when the control can carry them
    // out.
    uint32_t state = kAlwaysOffered;
    if (Send(kCanUndo)) state |= kEditUndo;
    if (Send(kCanRedo)) state |= kEditRedo;
    if (!SelectionEmpty()) state |= kEditCut | kEditCopy;
    if (CanPaste()) state |= kEditPaste;
    return state;
}

bool CIDTSourceEditor::RunEdit(uint32_t bit) {
    // When the guard refuses, nothing runs and false is returned.
    if (!guard_.Allow()) return false;
    switch (bit) {
    case kEditUndo: Send(kUndo); break;
    case kEditRedo: Send(kRedo); break;
    case kEditCut: Send(kCut); break;
    case kEditCopy: Send(kCopy); break;
    case kEditPaste: Send(kPaste); break;
    case kEditSelectAll: Send(kSelectAll); break;
    case kEditFind: ShowFindReplace(true, CDlgFindReplace::kModeFind); break;
    case kEditReplace: ShowFindReplace(true, CDlgFindReplace::kModeReplace); break;
    case kEditDelete: {
        // One character, not one byte: a UTF-8 character is never cut in half.
        const long start = Send(kGetSelectionStart);
        // With no selection, the selection is first extended by one character through
        // kPositionAfter. Replacing it with nothing then deletes the character.
        if (Send(kGetSelectionEnd) == start)
            Send(kSetSelectionEnd, static_cast<unsigned long>(Send(kPositionAfter, start)));
        SendText(kReplaceSel, 0, "");
        break;
    }
    // Any bit not handled here returns false.
    default: return false;
    }
    return true;
}

void CIDTSourceEditor::RunEditCommand(uint32_t command) {
    // Only the focused editor acts on a host command.
    if (!hasFocus()) return;
    for (const EditRow& row : kEdits) {
        // Only the first matching row in kEdits order runs, even when several bits are set.
        if (command & row.bit) {
            RunEdit(row.bit);
            return;
        }
    }
}

bool CIDTSourceEditor::HandleHostKey(QKeyEvent* event) {
    if (event == nullptr || event->type() != QEvent::KeyPress) return false;
    if (QApplication::focusWidget() != this && !hasFocus()) return false;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const EditRow* match = nullptr;
    for (const EditRow& row : kEdits) {
        // Ctrl plus a row's key matches whatever other modifiers are held. Plain Delete matches
        // only without Ctrl, so Ctrl+Delete matches nothing.
        if ((ctrl && row.ctrlKey != 0 && event->key() == row.ctrlKey) ||
            (!ctrl && row.bit == kEditDelete && event->key() == Qt::Key_Delete)) {
            match = &row;
            break;
        }
    }
    if (match == nullptr) return false;
    // Accepted before the checks below, so even a command that can't run consumes the key.
    event->accept();
    // A key with the same nonzero timestamp and key as the previous one is taken as already
    // handled.
    if (event->timestamp() == lastKeyStamp_ && event->key() == lastKey_ && lastKeyStamp_ != 0) return true;
    lastKeyStamp_ = event->timestamp();
    lastKey_ = event->key();
    // Commands that can't run are swallowed without calling RunEdit.
    switch (match->bit) {
    case kEditCopy:
    case kEditCut:
        if (SelectionEmpty()) return true;
        break;
    case kEditPaste:
        if (!CanPaste()) return true;
        break;
    case kEditRedo:
        if (!Send(kCanRedo)) return true;
        break;
    case kEditUndo:
        if (!Send(kCanUndo)) return true;
        break;
    default: break;
    }
    RunEdit(match->bit);
    return true;
}

void CIDTSourceEditor::keyPressEvent(QKeyEvent* event) {
    // The edit keys act through the same road as the host's accelerators, never also through the
    // control's own bindings.
    if (HandleHostKey(event)) return;
    QsciScintilla::keyPressEvent(event);
}

QMenu* CIDTSourceEditor::BuildContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::number(kContextMenuId));
    const bool selection = !SelectionEmpty();
    for (const EditRow& row : kEdits) {
        QAction* action = menu->addAction(QString::fromLatin1(row.caption));
        // contextMenuEvent reads the menu id back from the action's data.
        action->setData(row.menuId);
        bool enabled = true;
        if (row.bit == kEditUndo) enabled = Send(kCanUndo) != 0;
        if (row.bit == kEditRedo) enabled = Send(kCanRedo) != 0;
        if (row.bit == kEditCut || row.bit == kEditCopy) enabled = selection;
        if (row.bit == kEditPaste) enabled = CanPaste();
        action->setEnabled(enabled);
        // Separators after Redo, Delete and Select All give the groups undo, edit, select and
        // find.
        if (row.bit == kEditRedo || row.bit == kEditDelete || row.bit == kEditSelectAll) menu->addSeparator();
    }
    return menu;
}

void CIDTSourceEditor::RunMenuCommand(int id) {
    for (const EditRow& row : kEdits) {
        // Every row with the id runs; the ids in kEdits are distinct.
        if (row.menuId == id) RunEdit(row.bit);
    }
}

void CIDTSourceEditor::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = BuildContextMenu();
    // exec blocks until the menu closes and returns null when it is dismissed, giving id 0.
    const QAction* chosen = menu->exec(event->globalPos());
    const int id = chosen ? chosen->data().toInt() : 0;
    // The menu is deleted before the command runs, and id 0 runs nothing.
    delete menu;
    if (id != 0) RunMenuCommand(id);
}

void CIDTSourceEditor::ShowFindReplace(bool show, int mode) {
    // Created on first use, with prompt_ as it is at that moment.
    if (!findReplace_) {
        findReplace_ = new CDlgFindReplace(this);
        findReplace_->SetPrompt(prompt_);
        findReplace_->LoadHistory();
    }
    // SetMode resets the status and the choices each time the dialog is shown.
    findReplace_->SetMode(mode);
    findReplace_->setVisible(show);
}

CDlgFindReplace* CIDTSourceEditor::FindReplaceDialog() const { return findReplace_.data(); }

void CIDTSourceEditor::HideFindReplace() {
    if (findReplace_) findReplace_->hide();
}

void CIDTSourceEditor::OnFindReplaceClosed() { setFocus(Qt::OtherFocusReason); }

// Always returns 0; the outcome reaches the dialog only through request->result.
int CIDTSourceEditor::OnFindReplace(FindReplaceRequest* request) {
    const std::string find = request->findText.toStdString();
    const std::string replacement = request->replaceText.toStdString();
    const int32_t flags = SearchFlags(*request);
    const bool down = request->searchDown != 0, wrap = request->wrapAround != 0;
    const bool regex = request->regularExpression != 0;
    switch (request->action) {
    case FindReplaceRequest::kFindNext: FindNext(find, flags, down, wrap, true, &request->result); break;
    case FindReplaceRequest::kReplace: ReplaceOne(find, replacement, flags, regex, down, wrap, &request->result); break;
    case FindReplaceRequest::kReplaceAll: ReplaceAll(find, replacement, flags, regex, &request->result); break;
    default: break;
    }
    return 0;
}

int CIDTSourceEditor::FindNext(const std::string& find, int32_t flags, bool down, bool wrap, bool restore,
                               std::string* result) {
    // The position moved by the wrap, put back if the search then still fails.
    long remembered = -1;
    for (bool wrapped = false;; wrapped = true) {
        const long length = Send(kGetLength);
        // Down searches from the caret to the end. Up searches from the anchor back to 0, since a
        // target end before its start searches backwards.
        Send(kSetTargetStart, static_cast<unsigned long>(down ? Send(kGetCurrentPos) : Send(kGetAnchor)));
        Send(kSetTargetEnd, static_cast<unsigned long>(down ? length : 0));
        Send(kSetSearchFlags, static_cast<unsigned long>(flags));
        const long found = SendText(kSearchInTarget, find.size(), find.c_str());
        if (found >= 0) {
            const long end = Send(kGetTargetEnd);
            // Going to both ends scrolls the whole match into view. The match is then selected
            // with the caret at its end.
            Send(kGotoPos, static_cast<unsigned long>(found));
            Send(kGotoPos, static_cast<unsigned long>(end));
            Send(kSetAnchor, static_cast<unsigned long>(found));
            Send(kSetCurrentPos, static_cast<unsigned long>(end));
            Send(kEnsureVisible, static_cast<unsigned long>(Send(kLineFromPosition, static_cast<unsigned long>(end))));
            return 0;
        }
        // At most one wrap.
        if (!wrap || wrapped) break;
        // Down restarts with the caret at 0, and up with the anchor at the end.
        remembered = down ? Send(kGetCurrentPos) : Send(kGetAnchor);
        if (down) Send(kSetCurrentPos, 0);
        else Send(kSetAnchor, static_cast<unsigned long>(length));
    }
    // Restores only after a wrap, and only when asked to. ReplaceOne's no-match path passes false.
    if (remembered >= 0 && restore) Send(down ? kSetCurrentPos : kSetAnchor, static_cast<unsigned long>(remembered));
    // Appended to any text already in result.
    if (result) *result += NotFoundText(find);
    return -1;
}

void CIDTSourceEditor::ReplaceOne(const std::string& find, const std::string& replacement, int32_t flags, bool regex,
                                  bool down, bool wrap, std::string* result) {
    const long start = Send(kGetSelectionStart), end = Send(kGetSelectionEnd);
    // Only a selection that holds the find text is replaced. Any other selection, or none, just
    // leads to the next match.
    if (end > start) {
        Send(kSetTargetStart, static_cast<unsigned long>(start));
        Send(kSetTargetEnd, static_cast<unsigned long>(end));
        Send(kSetSearchFlags, static_cast<unsigned long>(flags));
        if (SendText(kSearchInTarget, find.size(), find.c_str()) < 0) {
            FindNext(find, flags, down, wrap, false, result);
            return;
        }
        // Length -1 passes the replacement as a NUL-terminated string. In regex mode its groups
        // refer to the last search.
        SendText(regex ? kReplaceTargetRe : kReplaceTarget, static_cast<unsigned long>(-1), replacement.c_str());
        // Going down, the caret moves past the new text, so the search below starts after it.
        if (down) Send(kGotoPos, static_cast<unsigned long>(Send(kGetTargetEnd)));
    }
    FindNext(find, flags, down, wrap, true, result);
}

int CIDTSourceEditor::ReplaceAll(const std::string& find, const std::string& replacement, int32_t flags, bool regex,
                                 std::string* result) {
    int count = 0;
    // ReplaceAll always covers the whole document, ignoring the direction, the wrap and the
    // selection.
    Send(kSetTargetStart, 0);
    Send(kSetTargetEnd, static_cast<unsigned long>(Send(kGetLength)));
    Send(kSetSearchFlags, static_cast<unsigned long>(flags));
    long found = SendText(kSearchInTarget, find.size(), find.c_str());
    while (found >= 0) {
        const bool emptyMatch = Send(kGetTargetEnd) == found;
        const long written =
            SendText(regex ? kReplaceTargetRe : kReplaceTarget, static_cast<unsigned long>(-1), replacement.c_str());
        ++count;
        // The search resumes after the written text, so the replacement is never searched again:
        // "a" replaced by "bb" at 5 resumes at 7.
        long next = found + written;
        const long length = Send(kGetLength);
        if (emptyMatch) {
            // An empty match ("x*") moves on by one character, so the walk always ends.
            if (next >= length) break;
            next = Send(kPositionAfter, static_cast<unsigned long>(next));
        }
        Send(kSetTargetStart, static_cast<unsigned long>(next));
        // The end is the refreshed length, since every replacement changes it.
        Send(kSetTargetEnd, static_cast<unsigned long>(length));
        found = SendText(kSearchInTarget, find.size(), find.c_str());
    }
    if (result) *result += ReplacedCountText(count);
    return count;
}

}  // namespace wavetable
