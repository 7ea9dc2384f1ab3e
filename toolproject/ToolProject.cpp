/*
 * Reads a tool project file into S_ToolProject: the numbered resource entries are split into their
 * fields, the [Build] numbers are range-checked, the resource folders and instrument table are
 * resolved against the project's folder, and the optional JSON settings are parsed. Separately, it
 * reads the name-to-origin pairs of a link list and merges those of two link folders. With the
 * project, it uses them to list where a resource file may lie, to pick the first candidate that is
 * a regular file, or to explain why none was. ReadToolProject fills project->folder before any
 * stored path is resolved. FindResource and ResourceNotFoundReason both walk the same
 * ResourceCandidates order.
 */
#include "ToolProject.h"

#include "buildoutput/OutputNames.h"
#include "common/JsonText.h"
#include "common/TextNumbers.h"
#include "interfaces/ProjectFileKeys.h"
#include "platform/ProfileFile.h"
#include "platform/RegularFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <strings.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kBuild = "Build";
constexpr const char* kJson = "Json";
// A resource value has one file field followed by five fixed fields; the file is whatever lies
// before those last five.
constexpr size_t kResourceFields = 6;

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string Forward(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// The whole text must be a base-10 number from -1000000 to 1000000; "12x" fails on the leftover
// 'x', and "" fails even though strtol reads it as 0.
bool StrictInt(const std::string& text, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) return false;
    *value = static_cast<int>(v);
    return true;
}

// The real must use up the whole text, so "1.5dB" is refused and "1.5" is accepted.
bool StrictDouble(const std::string& text, double* value) {
    size_t used = 0;
    *value = LeadingReal(text, &used);  // a '.' whatever the locale
    return !text.empty() && used == text.size();
}

// Only the integers 0 and 1 pass, so "2" or "yes" is refused.
bool StrictFlag(const std::string& text, bool* value) {
    int v = 0;
    if (!StrictInt(text, &v) || (v != 0 && v != 1)) return false;
    *value = v == 1;
    return true;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is returned.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A dot at position 0 is not an extension: ".wav" stays ".wav", while "a.b.wav" gives "a.b".
std::string Title(const std::string& path) {
    const std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

// "file, format, resample, boost, loop, eq": the file is everything before the last five commas,
// so a file name may hold commas.
bool ParseResourceValue(const std::string& key, const std::string& value, S_ToolResource* res, std::string* error) {
    // The fields between the commas (a comma at the end leaves an empty last field); a long list
    // is read at every open, so no stream is made for each value.
    std::vector<std::string> parts;
    // Splits by hand: "a,b" gives "a" and "b", "a," gives "a" and "" because from reaches size
    // once more, and an empty value gives no fields.
    for (size_t from = 0; !value.empty() && from <= value.size();) {
        const size_t comma = std::min(value.find(',', from), value.size());
        parts.push_back(value.substr(from, comma - from));
        from = comma + 1;
    }
    if (parts.size() < kResourceFields) {
        *error = "[Resources] " + key + " needs file, format, resample rate, volume boost, loop and equalizer";
        return false;
    }
    // For "x,y.wav, 30, 8000, 1.5, 0, 0" there are 7 fields, so first is 2 and the file is
    // rejoined as "x,y.wav".
    const size_t first = parts.size() - (kResourceFields - 1);
    std::string file = parts[0];
    for (size_t i = 1; i < first; ++i) file += "," + parts[i];
    res->key = key;
    res->file = Forward(Trim(file));
    // The checks short-circuit from left to right, so fields before the first bad one may already
    // be written into res when false is returned.
    const bool ok =
        !res->file.empty() && StrictInt(Trim(parts[first]), &res->format) &&
        StrictInt(Trim(parts[first + 1]), &res->resample) && StrictDouble(Trim(parts[first + 2]), &res->boostDb) &&
        StrictFlag(Trim(parts[first + 3]), &res->loop) && StrictFlag(Trim(parts[first + 4]), &res->equalizer);
    if (!ok) *error = "[Resources] " + key + " is not \"file, format, resample rate, volume boost, loop, equalizer\"";
    return ok;
}

std::string ResourceValueText(const S_ToolResource& res) {
    std::ostringstream boost;
    // The classic locale always writes boost with '.', which StrictDouble reads back; the stream's
    // default precision keeps six significant digits.
    boost.imbue(std::locale::classic());
    boost << res.boostDb;
    return res.file + ", " + std::to_string(res.format) + ", " + std::to_string(res.resample) + ", " + boost.str() +
           ", " + (res.loop ? "1" : "0") + ", " + (res.equalizer ? "1" : "0");
}

namespace {

// A stored path: "relative,absolute" (the relative form, against the .twp folder, wins when it
// exists) or a single path.
std::string ResolveStoredPath(const std::string& folder, const std::string& stored) {
    // With folder "/p/" and stored "res, /abs/res", "/p/res" is returned if it exists, else
    // "/abs/res". Without a comma the resolved first path is returned whether or not it exists.
    const std::string value = Forward(Trim(stored));
    const size_t comma = value.find(',');
    const std::string first = comma == std::string::npos ? value : Trim(value.substr(0, comma));
    const std::string second = comma == std::string::npos ? std::string() : Trim(value.substr(comma + 1));
    auto resolve = [&folder](const std::string& p) {
        // An empty or absolute path is kept as it is; a relative one is joined to the folder,
        // passed through links, then normalised.
        if (p.empty() || p[0] == '/') return p;
        return fs::path(buildoutput::PathThroughLinks(folder + p)).lexically_normal().generic_string();
    };
    std::error_code ec;
    const std::string relative = resolve(first);
    if (second.empty() || fs::exists(relative, ec)) return relative;
    return resolve(second);
}

}  // namespace

std::vector<std::string> NumberedKeys(const std::vector<std::string>& keys, const std::string& prefix) {
    std::vector<std::pair<long, std::string>> found;
    for (const std::string& key : keys) {
        // Matching ignores case and needs at least one character after the prefix, all digits and
        // at most six of them, so strtol cannot overflow. Example: prefix "Res" with keys "res10"
        // and "Res2" gives Res2, then res10.
        if (key.size() <= prefix.size() || strncasecmp(key.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
        const std::string digits = key.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) continue;
        found.emplace_back(std::strtol(digits.c_str(), nullptr, 10), key);
    }
    // A stable sort keeps the file order of keys with equal numbers, such as "Res01" and "Res1".
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ordered;
    for (const auto& entry : found) ordered.push_back(entry.second);
    return ordered;
}

bool ReadToolProject(const std::string& path, S_ToolProject* project, std::string* error, bool withVexilon) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        *error = "cannot find the tool project " + path;
        return false;
    }
    C_ProfileFile file;
    if (!file.Load(path)) {
        *error = "cannot read the tool project " + path + ": it " + file.LoadError();
        return false;
    }
    // A ".." after a link goes where the system takes it: the record and the outputs go beside the
    // file that was read.
    project->path = buildoutput::PathThroughLinks(path);
    const std::string absolute = fs::absolute(project->path, ec).lexically_normal().generic_string();
    // Keeps everything up to the last '/', so the folder always ends with a slash.
    project->folder = absolute.substr(0, absolute.rfind('/') + 1);

    using namespace toolproject;
    // The first malformed resource aborts the whole read, and error names its key.
    for (const std::string& key : NumberedKeys(file.GetKeyNames(kResourcesSection), kResource)) {
        S_ToolResource res;
        if (!ParseResourceValue(key, file.GetString(kResourcesSection, key.c_str(), ""), &res, error)) return false;
        project->resources.push_back(res);
    }
    // The [Build] numbers as the converter takes them: a text that is no integer as a settings file
    // writes it, or a value out of the range, is refused with the key and the text.
    const auto number = [&](const char* key, int least, int most, int* value) {
        const std::string text = file.GetString(kBuild, key, "");
        // A blank value leaves the default already in the struct.
        if (Trim(text).empty()) return true;
        const std::optional<int64_t> read = WrittenInteger(text);
        if (read && *read >= least && *read <= most) {
            *value = static_cast<int>(*read);
            return true;
        }
        *error = std::string("[Build] ") + key + " is not a number from " + std::to_string(least) + " to " +
                 std::to_string(most) + " (\"" + text + "\")";
        return false;
    };
    // The flag goes through an int because number writes an int; only 0 or 1 is accepted for it.
    int silenceCondition = project->silenceCondition ? 1 : 0;
    if (!number("SilConEn", 0, 1, &silenceCondition) ||
        !number("SilLen", 0, std::numeric_limits<int32_t>::max(), &project->silenceLength) ||
        !number("PcmRng", 0, std::numeric_limits<int32_t>::max(), &project->pcmRange) ||
        !number("Converters", 0, kMaxConverters, &project->converters))
        return false;
    project->silenceCondition = silenceCondition == 1;
    for (const std::string& key : NumberedKeys(file.GetKeyNames(kProjectSection), kResourceDirectory)) {
        const std::string folder = ResolveStoredPath(project->folder, file.GetString(kProjectSection, key.c_str(), ""));
        // A stored value that resolves to an empty path adds no folder.
        if (!folder.empty()) project->resourceFolders.push_back(folder);
    }
    project->bodyName = file.GetString(kProjectSection, kBodyName, "");
    const std::string table = file.GetString(kTableSection, kTableFile, "");
    if (!table.empty()) project->instrumentTable = ResolveStoredPath(project->folder, table);

    // Without withVexilon, project->vexilon is left as it was.
    const std::string vexilon = withVexilon ? file.GetString(kJson, "Vexilon", "") : std::string();
    if (!vexilon.empty()) {
        std::string errors;
        if (ParseJsonText(vexilon, &project->vexilon, &errors) != E_JsonParse::Parsed) {
            *error = "[Json] Vexilon is not a JSON document: " + errors;
            return false;
        }
    }
    return true;
}

std::map<std::string, std::string> ReadFileMapping(const std::string& path, std::string* why) {
    std::map<std::string, std::string> origins, names, mapping;
    std::error_code ec;
    // symlink_status treats a dangling link as present, so it reaches ReadRegularFile and gets a
    // reason; only a path where nothing stands returns empty silently.
    if (!fs::exists(fs::symlink_status(path, ec))) return mapping;
    std::string text, reason;
    if (!platform::ReadRegularFile(path, &text, &reason)) {
        if (why) *why = "the link list " + path + " cannot be read: " + reason;
        return mapping;
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Drops this three-byte prefix when a line starts with it, so the first line of such a
        // file still begins with "Info".
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t underscore = line.find('_');
        const size_t equals = line.find('=');
        // A line reads Info<index>_<field>=<value>, with the index ending at the first underscore:
        // Info3_VResName="a" gives index "3", field VResName and value a. A line whose first
        // underscore comes after '=' is skipped.
        if (line.rfind("Info", 0) != 0 || underscore == std::string::npos || equals == std::string::npos ||
            equals < underscore)
            continue;
        const std::string index = line.substr(4, underscore - 4);
        const std::string field = line.substr(underscore + 1, equals - underscore - 1);
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (field == "OriginFileFullPath") origins[index] = value;
        else if (field == "VResName") names[index] = value;
    }
    // Only indexes that carry both fields count; names are visited in string order of the index
    // ("10" before "2"), and a later equal name overwrites the earlier one.
    for (const auto& [index, name] : names) {
        const auto origin = origins.find(index);
        if (origin != origins.end()) mapping[name] = origin->second;
    }
    return mapping;
}

std::map<std::string, std::string> LinkedResources(const S_ToolProject& project, std::string* why) {
    std::map<std::string, std::string> mapping;
    const fs::path here(project.folder);
    // The project folder comes first, then its grandparent: for "/a/b/", parent_path is "/a/b" and
    // its parent is "/a". emplace keeps the first entry for a name, so the project folder's link
    // wins.
    for (const fs::path& folder : {here, here.parent_path().parent_path()}) {
        std::string refusal;
        for (const auto& [name, origin] :
             ReadFileMapping((folder / toolproject::kLinkFolderName / "FileMapping.txt").string(), &refusal))
            mapping.emplace(name, origin);
        // why ends up holding the first non-empty refusal, because an empty refusal leaves it
        // empty for the next folder.
        if (why && why->empty()) *why = refusal;
    }
    return mapping;
}

std::vector<std::string> ResourceCandidates(const S_ToolProject& project,
                                            const std::map<std::string, std::string>& links, const std::string& file) {
    if (file.empty()) return {};
    // The first candidate is always present: an absolute file as it is, otherwise the file joined
    // to the project folder.
    std::vector<std::string> candidates = {file[0] == '/' ? file : project.folder + file};
    // For a file without an extension, the file name and the title are equal, so one link can be
    // added twice.
    for (const std::string& name : {FileName(file), Title(file)}) {
        const auto link = links.find(name);
        if (link != links.end()) candidates.push_back(link->second);
    }
    for (const std::string& folder : project.resourceFolders)
        candidates.push_back((fs::path(folder) / FileName(file)).generic_string());
    return candidates;
}

std::string FindResource(const S_ToolProject& project, const std::map<std::string, std::string>& links,
                         const std::string& file) {
    const std::vector<std::string> candidates = ResourceCandidates(project, links, file);
    // Only the first candidate is passed through links and normalised; a link or folder candidate
    // is returned as it was built.
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!IsFile(candidates[i])) continue;
        // A ".." after a link in the row's path goes where the system takes it, as the file found there.
        return i == 0 ? fs::path(buildoutput::PathThroughLinks(candidates[i])).lexically_normal().generic_string()
                      : candidates[i];
    }
    return {};
}

std::string ResourceNotFoundReason(const S_ToolProject& project, const std::map<std::string, std::string>& links,
                                   const std::string& file) {
    for (const std::string& candidate : ResourceCandidates(project, links, file)) {
        struct stat st {};
        // lstat lets a dangling symbolic link count as something standing; a candidate where
        // nothing stands is skipped.
        if (::lstat(candidate.c_str(), &st) != 0) continue;
        const std::string why = platform::NoRegularFileReason(candidate);
        // "it is ..." reads after the path as "<path> is ...".
        return candidate + (why.rfind("it ", 0) == 0 ? why.substr(2) : ": " + why);
    }
    // A name with a folder part is looked for by its file name alone in the resource folders,
    // which surprises whoever keeps it in a sub-folder of one: the places looked at are said.
    const std::string name = FileName(file);
    // For a bare name, or with no resource folders, there is nothing to add, so "" is returned.
    if (name == file || project.resourceFolders.empty()) return "";
    std::string folders;
    for (const std::string& folder : project.resourceFolders) folders += (folders.empty() ? "" : ", ") + folder;
    return "looked for " + ResourceCandidates(project, links, file).front() + ", and for \"" + name +
           "\" in the resource folders " + folders +
           " (a resource folder is searched for the file name alone, not "
           "its sub-folders)";
}

std::string BuildLogPath(const std::string& twp) {
    // The path rule belongs to buildoutput::ProjectFilePath with the Log kind.
    return buildoutput::ProjectFilePath(twp, buildoutput::E_ProjectFile::Log);
}
