// Where a tool project's resources are, as the build tool finds them (ToolProject.h): the links,
// the instrument table's samples and each row's file, with the rows that cannot be converted said
// in the project's order.
#pragma once

#include "toolproject/ToolProject.h"

#include <json/json.h>

#include <functional>
#include <map>
#include <string>

// Resource index -> the file found, of the rows the converter is given: those not found, of a
// format the converter does not convert, of an output name an earlier row has, or whose output
// would take the place of a row's source file (by its name, through a link, or by another spelling
// of the path) are said as errors (counted in `errors`, as are the instrument table's missing samples) and left out.
std::map<Json::UInt, std::string> FindToolResources(const S_ToolProject& project,
                                                    const std::function<void(const std::string&)>& print, int* errors);
