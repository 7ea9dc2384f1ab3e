// The conversions between the page's two modes, without windows: the table goes to the editor
// as a private temporary .idt (written, loaded, removed), and the editor's text comes back the
// same way through the .idt reader. Also which pane the page shows again on its way back.
//
//   if (TableToEditor(tpl, db, editor, log)) ...            // text mode
//   WaveTableDb table; if (!EditorToTable(editor, &table, prompt, reader)) ... // Retry/Cancel
#pragma once

#include "HostLog.h"
#include "IdtImport.h"
#include "PropertyTemplate.h"
#include "WaveTableDb.h"

#include <QString>

#include <cstdint>

namespace wavetable {

// What the conversions ask of the editor: load and save a file (0 on success).
class TextEditorFiles {
public:
    virtual ~TextEditorFiles() = default;
    virtual int LoadFile(const QString& path) = 0;
    virtual int SaveFile(const QString& path) = 0;
};

// The table written to a private temporary .idt and loaded into the editor; 1 when both steps
// succeeded. The file is removed on every path.
int32_t TableToEditor(const PropertyTemplate& tpl, const WaveTableDb& db, TextEditorFiles& editor, HostLogSink* log);

// The target is reset, then the editor's text saved to a private temporary .idt and read into it
// (LoadWaveTableFile); the read's result (0 when the save failed). The file is removed on every path.
int32_t EditorToTable(TextEditorFiles& editor, WaveTableDb* target, Prompt* prompt, const IdtReaderSetup& reader);

// Which notification shows the pane of before again when the page returns to UI mode.
struct UiModeReturn {
    uint32_t code = 0;             // 0: none
    bool clearSelection = false;   // the record shown before is gone
};
UiModeReturn ReturnToUiNotify(int32_t shownPane, const WaveTableDb& db, int32_t selInstrument, int32_t selDrum);

// The question asked when the text cannot be turned back into a table.
inline constexpr char kErrorCheckingTitle[] = "Error Checking";
inline constexpr char kErrorCheckingText[] =
    "Some error occurred from text mode to UI mode.\r\n"
    "Retry: To fix error item and then change to UI mode.\r\n"
    "Cancel: Abandon modification and then return to UI mode.";

}  // namespace wavetable
