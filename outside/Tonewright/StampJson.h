// A file's stamp as the build record and its journal write it (JSON: "Path", "Size", "Time",
// "Change", "Device", "Inode"), and read back: the device, inode and change time may be absent (a
// record of the earlier layout); any field of another kind makes no stamp.
#pragma once

#include "BuildRecord.h"

#include <json/json.h>

Json::Value StampJson(const S_FileStamp& file);
bool StampFromJson(const Json::Value& value, S_FileStamp* file);
