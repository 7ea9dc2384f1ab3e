// The wave-table page's names for the plug-in base's stored paths (plugins/base/DualPath.h).
#pragma once

#include "plugins/base/DualPath.h"

namespace wavetable {

using pluginbase::FolderOf;
using pluginbase::MakeDualPath;
using pluginbase::ResolveDualPath;

}  // namespace wavetable
