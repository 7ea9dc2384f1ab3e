// The resource plug-in's DoAction: each host action and PLUGIN_ACTION_PAGE sub-code mapped onto
// the project actions (ResourceProject), so the table is tested without widgets. The search
// folders are the wave-table page's: this page leaves the host's folder block as it finds it, so a
// hand-over through this page passes the list on unchanged.
//
//   int32_t modified = 0;
//   DispatchResourceAction(&project, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_IS_MODIFIED, &modified);
#pragma once

#include "ResourceProject.h"

namespace respane {

// Answers one DoAction call; without a project object every action answers 0.
int32_t DispatchResourceAction(ResourceProject* project, uint32_t action, uintptr_t param, void* data);

}  // namespace respane
