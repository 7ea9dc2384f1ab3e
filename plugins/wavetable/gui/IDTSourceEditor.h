// CIDTSourceEditor: the text mode's editor of the wave-table page. A QScintilla control driven
// through its numbered messages: the set-up of line numbers, folding, the assembler lexer that
// colours the .idt text, loading and saving in the file's own encoding, the host's edit commands
// and keys, the context menu, and the find/replace operations its dialog asks for.
#pragma once

#include "plugins/wavetable/EditorText.h"
#include "plugins/wavetable/HostLog.h"
#include "plugins/wavetable/TextModeSwitch.h"

#include <Qsci/qsciscintilla.h>

#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>

class QKeyEvent;
class QMenu;

namespace wavetable {

class CDlgFindReplace;

class CIDTSourceEditor : public QsciScintilla, public TextEditorFiles {
    Q_OBJECT
public:
    // The edit-command bits of the host (and of the edit state).
    enum EditBit : uint32_t {
        kEditUndo = 1,
        kEditRedo = 2,
        kEditCut = 4,
        kEditCopy = 8,
        kEditPaste = 16,
        kEditDelete = 32,
        kEditSelectAll = 64,
        kEditFind = 128,
        kEditReplace = 256,
    };
    static constexpr uint32_t kAlwaysOffered = kEditDelete | kEditSelectAll | kEditFind | kEditReplace;  // 0x1E0
    static constexpr int kContextMenuId = 160;
    static constexpr int kKeywordLexer = 34;  // the control's assembler lexer

    explicit CIDTSourceEditor(QWidget* parent);
    ~CIDTSourceEditor() override;

    void SetLogSink(HostLogSink* sink) { log_ = sink; }
    void SetPrompt(Prompt* prompt) { prompt_ = prompt; }

    // Every message to the control, by its number.
    long Send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    long SendText(unsigned int message, unsigned long wParam, const char* text) const;

    // Empties the text (no undo back to it, nothing modified) and forgets its file.
    void ClearText();
    // 0 loaded; -2 cannot open, -3 the control failed to reserve, -5 not read whole, -6 the
    // control failed to take the text.
    int LoadFile(const QString& path) override;
    // 0 saved (temporary file beside the target, renamed over it); -1 otherwise.
    int SaveFile(const QString& path) override;
    // Selects the 1-based line without its last character.
    void GoToLine(int line);

    // The host's edit command (one bit); only while the editor has the focus.
    void RunEditCommand(uint32_t command);
    uint32_t GetEditState() const;
    // A key the host saw (or the editor itself): true when it was an edit key acted on here.
    bool HandleHostKey(QKeyEvent* event);
    void ShowFindReplace(bool show, int mode);
    CDlgFindReplace* FindReplaceDialog() const;
    void HideFindReplace();

    // The dialog's request (action 0, 1, 2); 0.
    int OnFindReplace(FindReplaceRequest* request);
    // The dialog was closed: the editor takes the focus.
    void OnFindReplaceClosed();
    int FindNext(const std::string& find, int32_t flags, bool down, bool wrap, bool restore, std::string* result);
    void ReplaceOne(const std::string& find, const std::string& replacement, int32_t flags, bool regex, bool down,
                    bool wrap, std::string* result);
    int ReplaceAll(const std::string& find, const std::string& replacement, int32_t flags, bool regex,
                   std::string* result);

    // The context menu with its enable rules (the caller owns it); a chosen id runs here.
    QMenu* BuildContextMenu();
    void RunMenuCommand(int id);

    TextEncodingKind EncodingKind() const { return kind_; }
    const QString& FilePath() const { return path_; }
    EditGuard& Guard() { return guard_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A new application look (palette) recolours the text.
    void changeEvent(QEvent* event) override;

private:
    void SetupControl();
    void SetupLexer();
    void SetupFolding();
    // The paper, caret, margin and word colours: the fixed light set on a light palette, colours
    // drawn from the palette (and lightened word colours) on a dark one.
    void ApplyPaletteColours();
    bool RunEdit(uint32_t bit);
    bool SelectionEmpty() const;
    bool CanPaste() const;
    std::string Text() const;

    QPointer<CDlgFindReplace> findReplace_;
    HostLogSink* log_ = nullptr;
    Prompt* prompt_ = nullptr;
    TextEncodingKind kind_ = kTextAnsi;
    bool latin1_ = false;
    QString path_;
    EditGuard guard_;
    // The last key event acted on: one press reaching both the host's route and the control acts once.
    ulong lastKeyStamp_ = 0;
    int lastKey_ = 0;
};

}  // namespace wavetable
