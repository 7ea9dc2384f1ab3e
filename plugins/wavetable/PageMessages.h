// The plug-in's private messages and the codes of the page's notification (UWM_MAINDLG_NOTIFY).
// In the widgets they are direct or queued calls; the numbers keep the tables readable.
#pragma once

#include "plugins/wavetable/PaneKind.h"

#include <cstdint>

namespace wavetable {

inline constexpr uint32_t UWM_READER_LOG = 0x464;
inline constexpr uint32_t UWM_MAINDLG_NOTIFY = 0x500;
inline constexpr uint32_t UWM_TREE_SELECT = 0x501;
inline constexpr uint32_t UWM_RESDIR_COMMAND = 0x502;
inline constexpr uint32_t UWM_COMMIT_EDIT = 0x800;

// UWM_MAINDLG_NOTIFY codes; 7 to 12 are the forced forms of 1 to 6.
enum PageNotifyCode : uint32_t {
    kNotifyInstrumentPage = 1,
    kNotifyDrumPage = 2,
    kNotifyResourceDirPage = 3,
    kNotifyInstrumentList = 4,
    kNotifyDrumList = 5,
    kNotifyGlobalPage = 6,
    kNotifyForcedOffset = 6,
    kNotifySelectSample = 13,
    kNotifyRefreshSamples = 14,
    kNotifyTemplateIdtPath = 15,
    kNotifySelectPropertyItem = 16,
    kNotifyReaderRecord = 17,
    kNotifyGetMode = 18,
    kNotifyImportFile = 19,
    kNotifyExportFile = 20,
    kNotifyEnablePanes = 21,
};

}  // namespace wavetable
