#include "ToolResources.h"

#include "common/TextFunctions.h"
#include "converter/ConvertResource.h"
#include "jobformats/FormatTable.h"
#include "platform/RegularFile.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <strings.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Printer = std::function<void(const std::string&)>;

std::string Escaped(const std::string& text) { return EscapeControlCharacters(text); }

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Every quoted sample of the table's DEFROOT and DEFDRUM lines must exist as a .wav or .wax file
// in the resource folders or among the links. Answers the number of missing samples.
int CheckInstrumentTable(const S_ToolProject& project, const std::map<std::string, std::string>& links,
                         const Printer& print) {
    std::string text, why;
    if (!platform::ReadRegularFile(project.instrumentTable, &text, &why)) {
        print("Error: cannot read the instrument table " + Escaped(project.instrumentTable) + ": " + why);
        return 1;
    }
    std::istringstream in(text);
    int missing = 0;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find("DEFROOT") == std::string::npos && line.find("DEFDRUM") == std::string::npos) continue;
        const size_t open = line.find('"');
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos) continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        bool found = links.count(name) > 0 && IsFile(links.at(name));
        for (const std::string& folder : project.resourceFolders) {
            for (const char* extension : {".wav", ".wax"}) found = found || IsFile(folder + "/" + name + extension);
        }
        if (!found) {
            print("Error: " + Escaped(project.instrumentTable) + "(" + std::to_string(number) + "): sample \"" +
                  Escaped(name) + "\" not found");
            ++missing;
        }
    }
    return missing;
}

// The file a path names, by its device and inode: through every symbolic link (`follow`), or the
// name itself (an output replaces a link at its name, never what it points to).
using FileIdentity = std::pair<dev_t, ino_t>;
bool IdentityOf(const std::string& path, bool follow, FileIdentity* identity) {
    struct stat info {};
    if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0 || !S_ISREG(info.st_mode))
        return false;
    *identity = {info.st_dev, info.st_ino};
    return true;
}

}  // namespace

std::map<Json::UInt, std::string> FindToolResources(const S_ToolProject& project, const Printer& print, int* errors) {
    std::map<Json::UInt, std::string> queued;
    std::string linkProblem;
    const std::map<std::string, std::string> links = LinkedResources(project, &linkProblem);
    if (!linkProblem.empty()) {
        print("Error: " + Escaped(linkProblem));
        ++*errors;
    }
    const std::string& table = project.instrumentTable;
    if (table.size() > 4 && strcasecmp(table.c_str() + table.size() - 4, ".idt") == 0)
        *errors += CheckInstrumentTable(project, links, print);
    // Every row's source first: an output may be written over the file of any row's source, before
    // or after it (by its path, through a link, or by another spelling of it: the file itself).
    std::vector<std::string> sources(project.resources.size());
    std::map<FileIdentity, size_t> sourceRows;
    for (size_t i = 0; i < project.resources.size(); ++i) {
        sources[i] = FindResource(project, links, project.resources[i].file);
        FileIdentity identity;
        if (!sources[i].empty() && IdentityOf(sources[i], true, &identity)) sourceRows.emplace(identity, i);
    }
    // The ones not found, of a format the converter does not convert, of an output name an earlier
    // resource has (its output would replace that one's), or whose output is a row's source are
    // said in the project's order and not queued.
    const std::string twpName = Escaped(FileName(project.path));
    std::map<std::string, size_t> outputOwners;
    for (size_t i = 0; i < project.resources.size(); ++i) {
        const S_ToolResource& res = project.resources[i];
        const std::string& found = sources[i];
        const std::string where = twpName + ": " + res.key + ": resource \"" + Escaped(res.file) + "\"";
        std::string refusal, output;
        if (found.empty()) {
            const std::string why = ResourceNotFoundReason(project, links, res.file);
            refusal = " not found" + (why.empty() ? "" : ": " + Escaped(why));
        } else if (!FindFormatEntry(res.format)) {
            refusal = ": format " + std::to_string(res.format) + " is not one the converter converts";
        } else if (!std::isfinite(res.boostDb)) {
            // No job document can carry it: a number it holds is finite.
            refusal = std::string(": its volume boost is not a finite number (") +
                      (std::isnan(res.boostDb) ? "nan"
                       : res.boostDb > 0       ? "inf"
                                               : "-inf") +
                      ")";
        } else {
            output = OutputFileName(found, res.format);
            const auto [owner, first] = outputOwners.emplace(output, i);
            const S_ToolResource& earlier = project.resources[owner->second];
            FileIdentity identity;
            const auto source =
                IdentityOf(project.folder + output, false, &identity) ? sourceRows.find(identity) : sourceRows.end();
            if (!first) {
                refusal = ": its output " + Escaped(output) + " is the output of " + earlier.key + " (\"" +
                          Escaped(earlier.file) + "\"); not converted, so that one is not replaced";
            } else if (source != sourceRows.end()) {
                // Refused before anything is written: the output would take the source's place.
                const S_ToolResource& owner = project.resources[source->second];
                refusal = ": its output " + Escaped(output) + " is the source of " + owner.key + " (\"" +
                          Escaped(owner.file) + "\"); not converted, so that source is not replaced";
            }
        }
        if (!refusal.empty()) {
            print("Error: " + where + refusal);
            ++*errors;
            continue;
        }
        if (!IsPlainOutputName(found))
            print("Warning: " + where + ": the output name " + Escaped(output) +
                  " holds characters other than plain letters, digits and underscores");
        queued[static_cast<Json::UInt>(i)] = found;
    }
    return queued;
}
