// The tool project (.twp) as the build tool's stand-in reads it (README.md describes the keys):
// the resources to convert, the build settings, the resource folders, the instrument table
// file and the LED/PWM settings; plus "AudioResVLink/FileMapping.txt", which names the linked
// resources of a build.
#pragma once

#include <json/json.h>

#include <map>
#include <string>
#include <vector>

// The most converters one build starts side by side.
constexpr int kMaxConverters = 256;

// One [Resources] "Res%d" entry: file, format id, resample rate, volume boost (dB), loop, equalizer.
struct S_ToolResource {
    std::string key;   // "Res3"
    std::string file;  // as written: a path relative to the .twp folder, absolute, or a bare name
    int format = 0;
    int resample = 0;
    double boostDb = 0.0;
    bool loop = false;
    bool equalizer = false;
};

struct S_ToolProject {
    std::string path;    // the .twp file
    std::string folder;  // its folder with a trailing "/"
    std::vector<S_ToolResource> resources;
    bool silenceCondition = false;  // [Build] SilConEn
    int silenceLength = 10;         // [Build] SilLen
    int pcmRange = 0;               // [Build] PcmRng
    int converters = 0;             // [Build] Converters: how many converters share the queue, 0 for one a processor
    std::vector<std::string> resourceFolders;  // [Project] ResourceDirectory%d, resolved, in order
    std::string bodyName;                      // [Project] BodyName
    std::string instrumentTable;               // [Audio - Internal Instrument Definition Table File] File1, resolved
    Json::Value vexilon;                       // [Json] Vexilon, null when absent
};

// One [Resources] value read into `res` (its key given); false with a reason when it is not
// "file, format, resample rate, volume boost, loop, equalizer".
bool ParseResourceValue(const std::string& key, const std::string& value, S_ToolResource* res, std::string* error);
// The value text of a resource as the workbench writes it: "file, 30, 8000, 1.5, 0, 0".
std::string ResourceValueText(const S_ToolResource& res);

// Reads the .twp; false with a reason when it is missing, unreadable or malformed. Without
// `withVexilon` the [Json] Vexilon text is left unread (a reader of the resource list only).
bool ReadToolProject(const std::string& path, S_ToolProject* project, std::string* error, bool withVexilon = true);

// VResName -> OriginFileFullPath of a FileMapping.txt; empty when the file is missing. A path that
// is there but is no regular file (a FIFO, a device, a folder) or cannot be read is never waited
// on: empty, with `why` naming the file and the reason.
std::map<std::string, std::string> ReadFileMapping(const std::string& path, std::string* why = nullptr);

// Keys of a section that are the prefix followed by a decimal number, in the numbers' order.
std::vector<std::string> NumberedKeys(const std::vector<std::string>& keys, const std::string& prefix);

// The links of the last build: FileMapping.txt in the link folder beside the .twp or beside its
// parent folder (where the project file lies). `why` gets the first refusal of ReadFileMapping.
std::map<std::string, std::string> LinkedResources(const S_ToolProject& project, std::string* why = nullptr);

// Where a resource file is looked for, in order: relative to the .twp folder (or absolute), by
// its name (with or without extension) through the link mapping, by its file name in the
// resource folders in order.
std::vector<std::string> ResourceCandidates(const S_ToolProject& project,
                                            const std::map<std::string, std::string>& links, const std::string& file);
// The first candidate that is a file, normalised; empty when it is nowhere.
std::string FindResource(const S_ToolProject& project, const std::map<std::string, std::string>& links,
                         const std::string& file);
// Why a resource FindResource did not find is none: what stands at the first candidate where
// something stands ("<path> is a folder", "<path> is a symbolic link to T, which does not exist",
// ...); when nothing stands at any, for a name with a folder part ("digits/1.wav") the places
// looked at (the resource folders are searched for the file name alone), else "".
std::string ResourceNotFoundReason(const S_ToolProject& project, const std::map<std::string, std::string>& links,
                                   const std::string& file);

// The file a build of the tool project leaves its output lines in, one a line, for the
// workbench's resource page: the .twp's path with ".build.log" in place of its extension.
std::string BuildLogPath(const std::string& twp);
