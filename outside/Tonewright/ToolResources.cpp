#include "ToolResources.h"

#include "buildoutput/OutputRules.h"
#include "common/TextFunctions.h"
#include "converter/ConvertResource.h"
#include "jobformats/FormatTable.h"
#include "platform/RegularFile.h"

#include <cmath>
#include <filesystem>
#include <sstream>
#include <strings.h>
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

}  // namespace

std::map<Json::UInt, std::string> FindToolResources(const S_ToolProject& project, const Printer& print, int* errors,
                                                    buildoutput::C_OutputRules* rules) {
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
    // or after it, or over a file of the project (by its path, through a link, by another spelling
    // of it, or where the folder folds case by a name that folds alike): the output rules judge.
    const std::string twp = project.folder + FileName(project.path);
    rules->AddProjectFiles(twp);
    std::vector<std::string> sources(project.resources.size());
    std::vector<std::string> owners(project.resources.size());
    for (size_t i = 0; i < project.resources.size(); ++i) {
        const S_ToolResource& res = project.resources[i];
        sources[i] = FindResource(project, links, res.file);
        owners[i] = res.key + " (\"" + Escaped(res.file) + "\")";
        rules->AddSource(sources[i], owners[i]);
    }
    // The ones not found, of a format the converter does not convert, of an output name an earlier
    // resource has (its output would replace that one's), or whose output is a row's source or a
    // file of the project are said in the project's order and not queued.
    const std::string twpName = Escaped(FileName(project.path));
    std::vector<std::string> refusals(project.resources.size());
    std::vector<buildoutput::S_BatchJob> jobs;
    std::vector<size_t> jobRows;
    for (size_t i = 0; i < project.resources.size(); ++i) {
        const S_ToolResource& res = project.resources[i];
        const std::string& found = sources[i];
        if (found.empty()) {
            const std::string why = ResourceNotFoundReason(project, links, res.file);
            refusals[i] = " not found" + (why.empty() ? "" : ": " + Escaped(why));
        } else if (!FindFormatEntry(res.format)) {
            refusals[i] = ": format " + std::to_string(res.format) + " is not one the converter converts";
        } else if (!std::isfinite(res.boostDb)) {
            // No job document can carry it: a number it holds is finite.
            refusals[i] = std::string(": its volume boost is not a finite number (") +
                          (std::isnan(res.boostDb) ? "nan"
                           : res.boostDb > 0       ? "inf"
                                                   : "-inf") +
                          ")";
        } else {
            jobs.push_back({owners[i], found, project.folder + OutputFileName(found, res.format)});
            jobRows.push_back(i);
        }
    }
    // Refused before anything is written: the output would take a user's file's place.
    const std::vector<std::string> clashes = buildoutput::CheckBatch(jobs, rules);
    for (size_t j = 0; j < jobs.size(); ++j)
        if (!clashes[j].empty()) refusals[jobRows[j]] = ": " + clashes[j];
    for (size_t i = 0; i < project.resources.size(); ++i) {
        const S_ToolResource& res = project.resources[i];
        const std::string where = twpName + ": " + res.key + ": resource \"" + Escaped(res.file) + "\"";
        if (!refusals[i].empty()) {
            print("Error: " + where + refusals[i]);
            ++*errors;
            continue;
        }
        if (!IsPlainOutputName(sources[i]))
            print("Warning: " + where + ": the output name " + Escaped(OutputFileName(sources[i], res.format)) +
                  " holds characters other than plain letters, digits and underscores");
        queued[static_cast<Json::UInt>(i)] = sources[i];
    }
    return queued;
}
