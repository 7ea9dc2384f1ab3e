// The object names of the wave-table page's widgets: the page's dialog resource ids, which the page
// sets and the desktop checks find the widgets by.
//
//   tree_->setObjectName(QLatin1String(widget_names::kTree));
//   page->findChild<QTreeWidget*>(QLatin1String(wavetable::widget_names::kTree));
#pragma once

namespace wavetable::widget_names {

inline constexpr char kTree[] = "1006";
inline constexpr char kGrid[] = "1008";
inline constexpr char kResourceDirList[] = "1013";
inline constexpr char kInstrumentList[] = "1018";
// The number editor of the instrument list and the path editor of the search folders: one id.
inline constexpr char kValueEditor[] = "1019";
inline constexpr char kImportButton[] = "1020";
// The browse button of the search folders' path editor.
inline constexpr char kBrowseButton[] = "1020";
inline constexpr char kExportButton[] = "1021";
inline constexpr char kTextModeButton[] = "1022";
inline constexpr char kNoteCombo[] = "1023";
inline constexpr char kUiModeButton[] = "1024";
inline constexpr char kSplitter[] = "6034";

}  // namespace wavetable::widget_names
