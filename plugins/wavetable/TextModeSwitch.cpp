#include "TextModeSwitch.h"

#include "PageMessages.h"
#include "WaveTableFile.h"

#include "platform/TempFile.h"

#include <algorithm>
#include <optional>

namespace wavetable {

namespace {

// A private file (0600) of our own for the one conversion; no other user can read or swap it.
std::optional<platform::TempFile> MakeTempIdt() {
    return platform::TempFile::Create("TempIDT_", ".idt");
}

template <typename Entries>
bool HasIndex(const Entries& entries, int32_t index) {
    return std::any_of(entries.begin(), entries.end(), [index](const auto& e) { return e.index == index; });
}

}  // namespace

int32_t TableToEditor(const PropertyTemplate& tpl, const WaveTableDb& db, TextEditorFiles& editor, HostLogSink* log) {
    auto temp = MakeTempIdt();
    if (!temp) return 0;
    const QString path = QString::fromStdString(temp->path());
    if (SaveWaveTableFile(tpl, path, db, log) == 0) return 0;
    return editor.LoadFile(path) == 0 ? 1 : 0;
}

int32_t EditorToTable(TextEditorFiles& editor, WaveTableDb* target, Prompt* prompt, const IdtReaderSetup& reader) {
    target->Reset();
    auto temp = MakeTempIdt();
    if (!temp) return 0;
    const QString path = QString::fromStdString(temp->path());
    if (editor.SaveFile(path) != 0) return 0;
    return LoadWaveTableFile(path, target, prompt, reader);
}

UiModeReturn ReturnToUiNotify(int32_t shownPane, const WaveTableDb& db, int32_t selInstrument, int32_t selDrum) {
    switch (shownPane) {
    case kPaneInstrumentPage:
        if (HasIndex(db.instruments, selInstrument)) return {kNotifyInstrumentPage + kNotifyForcedOffset, false};
        return {kNotifyInstrumentList + kNotifyForcedOffset, true};
    case kPaneDrumPage:
        if (HasIndex(db.drums, selDrum)) return {kNotifyDrumPage + kNotifyForcedOffset, false};
        return {kNotifyDrumList + kNotifyForcedOffset, true};
    case kPaneInstrumentList: return {kNotifyInstrumentList + kNotifyForcedOffset, false};
    case kPaneDrumList: return {kNotifyDrumList + kNotifyForcedOffset, false};
    case kPaneResourceDir: return {kNotifyResourceDirPage + kNotifyForcedOffset, false};
    case kPaneGlobalPage: return {kNotifyGlobalPage + kNotifyForcedOffset, false};
    default: return {};
    }
}

}  // namespace wavetable
