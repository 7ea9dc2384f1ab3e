// The conversions between the page's two modes, without windows: the table goes to the editor
// as a private temporary .idt (written, loaded, removed), and the editor's text comes back the
// same way through the .idt reader. Also which pane the page shows again on its way back.
//
//   if (TableToEditor(tpl, db, editor, log)) ...            // text mode
//   WaveTableDb table; if (!EditorToTable(tpl, editor, &table, prompt, reader)) ... // Retry/Cancel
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
// (LoadWaveTableFile), then the table checked as a save checks it (ValidateWaveTable without the
// file check: the grid's rules for every value the template shows, the notes, the names). 1 when
// all of it passed; each problem goes to the reader's log target as an error record naming the
// text's line (the value's DEFADSR, DEFVBTO, DEFROOT, DEFDRUM or MIDDLE_C line). The file is
// removed on every path; a refused table is left reset.
int32_t EditorToTable(const PropertyTemplate& tpl, TextEditorFiles& editor, WaveTableDb* target, Prompt* prompt,
                      const IdtReaderSetup& reader);

// The table the editor's text stands for, made over `current` (the table the text was written
// from) from `fromText` (what the .idt reader made of the text). What the text does not carry
// stays as it was: disabled records, sample extensions, instrument samples' rates, drum samples'
// notes and a drum's further samples (the reader reports one), the search folders, the expanded
// flags and the settings other than Middle C. A value whose text is unchanged keeps its exact
// value, so a round trip without edits gives `current` back; a changed real takes the shortest
// decimal of the text's number (0.01, not 0.0099999997764825821). Records are matched by index,
// samples within them by title; new records go to their place by index.
WaveTableDb MergeEditedTable(const PropertyTemplate& tpl, const WaveTableDb& current, const WaveTableDb& fromText);

// Which notification shows the pane of before again when the page returns to UI mode.
struct UiModeReturn {
    uint32_t code = 0;            // 0: none
    bool clearSelection = false;  // the record shown before is gone
};
UiModeReturn ReturnToUiNotify(int32_t shownPane, const WaveTableDb& db, int32_t selInstrument, int32_t selDrum);

// The question asked when the text cannot be turned back into a table.
inline constexpr char kErrorCheckingTitle[] = "Error Checking";
inline constexpr char kErrorCheckingText[] =
    "Some error occurred from text mode to UI mode.\r\n"
    "Retry: To fix error item and then change to UI mode.\r\n"
    "Cancel: Abandon modification and then return to UI mode.";

}  // namespace wavetable
