// Where a tool project's resources are, as the build tool finds them (ToolProject.h): the links,
// the instrument table's samples and each row's file, with the rows that cannot be converted said
// in the project's order.
#pragma once

#include "toolproject/ToolProject.h"

#include <json/json.h>

namespace buildoutput {
class C_OutputRules;
}

#include <functional>
#include <map>
#include <string>

// Resource index -> the file found, of the rows the converter is given: those not found, of a
// format the converter does not convert, or whose output the output rules refuse (an output name an
// earlier row has, or the place of a row's source file or of a file of the project: by its name,
// through a link, by another spelling of the path, or where the folder folds case by a name that
// folds alike) are said as errors (counted in `errors`, as are the instrument table's missing
// samples) and left out. `rules` gets every row's source and the project's files, for the build's
// other checks (a Rebuild's removals).
std::map<Json::UInt, std::string> FindToolResources(const S_ToolProject& project,
                                                    const std::function<void(const std::string&)>& print, int* errors,
                                                    buildoutput::C_OutputRules* rules);
