#include "ToolBuild.h"

#include "outside/resforge-feed/ConverterRunner.h"
#include "IncrementalBuild.h"
#include "outside/resforge-feed/JobFeed.h"
#include "outside/resforge-feed/JobQueueProducer.h"
#include "ResultRelay.h"
#include "ToolProject.h"
#include "common/JsonText.h"
#include "common/TextFunctions.h"
#include "converter/ConvertResource.h"
#include "converter/FormatTable.h"
#include "platform/TempFile.h"
#include "platform/Processors.h"
#include "platform/RegularFile.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <map>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

using Printer = std::function<void(const std::string&)>;

// How often the queue's block is looked at while converters run, to put more entries in.
constexpr std::chrono::milliseconds kRefillEvery{2};

struct S_Option {
    const char* name;
    bool S_ToolArgs::*flag;
};
constexpr S_Option kOptions[] = {
    {"Hide", &S_ToolArgs::hide},
    {"Build", &S_ToolArgs::build},
    {"NewFormat", &S_ToolArgs::newFormat},
    {"R", &S_ToolArgs::rebuild},
};

// Texts from files and from the converter: control characters shown as \xNN, so one message
// stays one line and cannot pose as another.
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

// "-Converters=N" (the name without regard to case): true with the number, or false with an error
// for a value that is no number from 1 to kMaxConverters; the option's name alone is not this option.
bool ConvertersOption(const std::string& name, int* converters, std::string* error, bool* matched) {
    static constexpr char kName[] = "Converters=";
    *matched = name.size() >= sizeof kName - 1 && strncasecmp(name.c_str(), kName, sizeof kName - 1) == 0;
    if (!*matched) return false;
    const std::string value = name.substr(sizeof kName - 1);
    char* end = nullptr;
    const long n = value.empty() || value[0] < '0' || value[0] > '9' ? 0 : std::strtol(value.c_str(), &end, 10);
    if (n < 1 || n > kMaxConverters || *end != '\0') {
        *error =
            "-Converters needs a number from 1 to " + std::to_string(kMaxConverters) + " (\"" + Escaped(name) + "\")";
        return false;
    }
    *converters = static_cast<int>(n);
    return true;
}

}  // namespace

bool ParseToolArgs(const std::vector<std::string>& args, S_ToolArgs* parsed, std::string* error) {
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') {
            const std::string name = arg.substr(arg.rfind("--", 0) == 0 ? 2 : 1);
            bool known = false;
            if (ConvertersOption(name, &parsed->converters, error, &known)) continue;
            if (known) return false;
            for (const S_Option& option : kOptions) {
                if (strcasecmp(name.c_str(), option.name) == 0) {
                    parsed->*option.flag = true;
                    known = true;
                }
            }
            if (!known) {
                *error = "unknown option \"" + Escaped(arg) + "\"";
                return false;
            }
        } else if (parsed->project.empty() && !arg.empty()) {
            parsed->project = arg;
        } else {
            *error = "one tool project only (\"" + Escaped(arg) + "\")";
            return false;
        }
    }
    if (parsed->project.empty()) *error = "no tool project (.twp) given";
    else if (!parsed->build) *error = "only -Build is supported by this build tool";
    return error->empty();
}

int RunTonewright(const std::vector<std::string>& args, const std::string& deliveryFolder, const Printer& print,
                  platform::CommitGroup* recordCommits) {
    S_ToolArgs options;
    std::string error;
    if (!ParseToolArgs(args, &options, &error)) {
        print("Error: " + error);
        print("Information: usage: Tonewright -Hide -Build [-NewFormat] [-R] [-Converters=N] <file.twp>");
        return kToolExitUsage;
    }
    S_ToolProject project;
    if (!ReadToolProject(options.project, &project, &error)) {
        print("Error: " + Escaped(error));
        return kToolExitUsage;
    }
    const std::string twpName = FileName(project.path);
    const size_t total = project.resources.size();
    print("Information: Tonewright stand-in: " + std::string(options.rebuild ? "rebuilding " : "building ") +
          Escaped(twpName) + ", " + std::to_string(total) + " resources");
    if (options.newFormat) print("Warning: -NewFormat: this build tool writes the classic output layout only");
    // What builds and converters that were killed left: their queues and work folders. Their names
    // hold the process ids of the gone processes, never one of this build's: the folder is looked
    // through once the converters have their first jobs (they convert while it is), or when none runs.
    const auto removeLeftovers = [&print] {
        for (const std::string& left : RemoveQueuesOfGoneProducers())
            print("Debug: removed " + Escaped(left) + ", the job queue of a build tool that is gone");
        for (const std::string& left : platform::RemoveTempDirectoriesOfGoneProcesses(kWorkFolderPrefix))
            print("Debug: removed " + Escaped(left) + ", the work folder of a converter that is gone");
    };

    int errors = 0;
    std::string linkProblem;
    const std::map<std::string, std::string> links = LinkedResources(project, &linkProblem);
    if (!linkProblem.empty()) {
        print("Error: " + Escaped(linkProblem));
        ++errors;
    }
    if (!project.instrumentTable.empty() && project.instrumentTable.size() > 4 &&
        strcasecmp(project.instrumentTable.c_str() + project.instrumentTable.size() - 4, ".idt") == 0)
        errors += CheckInstrumentTable(project, links, print);

    // Where each resource is; the ones not found, of a format the converter does not convert, or
    // of an output name an earlier resource has (its output would replace that one's) are said in
    // the project's order and not queued.
    std::map<Json::UInt, std::string> queued;
    std::map<std::string, size_t> outputOwners;
    for (size_t i = 0; i < total; ++i) {
        const S_ToolResource& res = project.resources[i];
        const std::string found = FindResource(project, links, res.file);
        const std::string where = Escaped(twpName) + ": " + res.key + ": resource \"" + Escaped(res.file) + "\"";
        if (found.empty()) {
            print("Error: " + where + " not found");
            ++errors;
            continue;
        }
        if (!FindFormatEntry(res.format)) {
            print("Error: " + where + ": format " + std::to_string(res.format) + " is not one the converter converts");
            ++errors;
            continue;
        }
        const std::string output = OutputFileName(found, res.format);
        const auto [owner, first] = outputOwners.emplace(output, i);
        if (!first) {
            const S_ToolResource& earlier = project.resources[owner->second];
            print("Error: " + where + ": its output " + Escaped(output) + " is the output of " + earlier.key + " (\"" +
                  Escaped(earlier.file) + "\"); not converted, so that one is not replaced");
            ++errors;
            continue;
        }
        if (!IsPlainOutputName(found))
            print("Warning: " + where + ": the output name " + Escaped(output) +
                  " holds characters other than plain letters, digits and underscores");
        queued[static_cast<Json::UInt>(i)] = found;
    }
    // A Build converts what changed; a Rebuild first removes what earlier builds made.
    C_IncrementalBuild incremental(project, deliveryFolder, options.rebuild, print);
    incremental.Prepare(&queued);
    std::map<Json::UInt, std::string> convertedOutputs;
    const auto jobDocument = [&] {
        Json::Value job(Json::objectValue);
        job["TwpProj"] = fs::absolute(project.path).lexically_normal().generic_string();
        if (!project.vexilon.isNull()) job["Vexilon"] = project.vexilon;
        job["SynLib"]["SilConEn"] = project.silenceCondition;
        job["SynLib"]["SilLen"] = project.silenceLength;
        job["SynLib"]["PcmRng"] = project.pcmRange;
        job["ResInfo"] = Json::Value(Json::arrayValue);
        for (const auto& [index, found] : queued) {
            const S_ToolResource& res = project.resources[index];
            Json::Value entry(Json::objectValue);
            entry["ResFile"] = found;
            entry["Fmt"] = res.format;
            entry["ReSmp"] = res.resample;
            entry["BitRate"] = 0.0;
            entry["BstVol"] = res.boostDb;
            entry["Loop"] = res.loop;
            entry["Eq"] = res.equalizer;
            entry["LocIdx"] = 0;
            entry["ResIdx"] = index;
            job["ResInfo"].append(entry);
        }
        print("Debug: job document: " + Escaped(WriteJsonText(job, false)));
        return job;
    };

    size_t converted = 0;
    if (queued.empty()) {
        removeLeftovers();
        jobDocument();
    } else {
        // The runner before the queue: should the queue go out of scope still held, it is
        // removed and let go before the runner waits for its converters.
        C_ConverterRunner runner;
        C_JobQueueProducer queue(MakeProducerToken());
        std::vector<std::string> converterArgs = {"--shm_tok=" + queue.Token()};
        if (options.rebuild) converterArgs.push_back("-ba");
        // One converter a processor unless the command line or the tool project says otherwise,
        // never more than there are resources.
        const int wanted = options.converters   ? options.converters
                           : project.converters ? project.converters
                                                : platform::UsableProcessors();
        const int converters =
            static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(1, wanted)), queued.size()));
        // The converters start while the job document is made: they wait at the queue's lock,
        // which is held until the document is in.
        const bool created = queue.Create(&error);
        if (created) queue.RemoveOnSignals({});
        const bool held = created && queue.Hold(&error);
        std::string startError;
        const bool started = held && runner.Start(deliveryFolder + "/resforge", converterArgs, converters, &startError);
        if (created) queue.RemoveOnSignals(runner.Pids());
        // The document goes into the queue's block in pieces: the first now, the next ones behind
        // the entries left whenever the converters have taken enough of them.
        C_JobFeed feed(jobDocument());
        std::string argText;
        for (const std::string& a : converterArgs) argText += " " + a;
        print("Debug: resforge arguments:" + argText);
        print("Debug: resforge converters: " + std::to_string(converters));
        const bool written = held && queue.Write(feed.FirstPiece(), &error);
        // Converters already started find no queue once it is gone and end without a word.
        if (!written) queue.Remove();
        queue.Release();
        if (!written || !started) {
            print("Error: cannot run the converter: " + Escaped(written ? startError : error));
            ++errors;
        }
        removeLeftovers();
        C_ResultRelay relay(print, queued, static_cast<size_t>(converters), incremental.CleanupSteps());
        bool feeding = written && started;
        const auto refill = [&] {
            if (!feeding || feed.Pending() == 0) return;
            std::string why;
            if (queue.Refill(feed, &why)) return;
            print("Error: cannot put the rest of the queue in: " + Escaped(why));
            ++errors;
            feeding = false;
        };
        for (;;) {
            // Only a queue with entries still to go in is looked at while the converters run.
            runner.RelayFrom([&relay](size_t converter, const std::string& group) { relay.Take(converter, group); },
                             feed.Pending() ? std::function<void()>(refill) : std::function<void()>(), kRefillEvery);
            if (!feeding || feed.Pending() == 0 || !queue.RanDry()) break;
            // Every converter found the queue empty before the rest went in (this process was held
            // up that long): more converters take the rest.
            print("Debug: resforge converters started again for the " + std::to_string(feed.Pending()) +
                  " resources not queued yet");
            refill();
            if (!feeding || !runner.Start(deliveryFolder + "/resforge", converterArgs, converters, &startError)) {
                if (feeding) print("Error: cannot run the converter: " + Escaped(startError));
                ++errors;
                break;
            }
            queue.RemoveOnSignals(runner.Pids());
        }
        relay.Finish();
        for (const S_ChildExit& exit : runner.Wait()) {
            if (exit.exited) {
                print("Debug: resforge exit code: " + std::to_string(exit.exitCode));
                if (exit.exitCode != 0) {
                    print("Error: resforge ended with exit code " + std::to_string(exit.exitCode));
                    ++errors;
                }
            } else {
                print("Error: resforge ended by signal " + std::to_string(exit.signal));
                ++errors;
            }
        }
        queue.Remove();
        errors += static_cast<int>(relay.Failed().size());
        for (const auto& [index, file] : queued) {
            if (relay.Converted().count(index) || relay.Failed().count(index)) continue;
            print("Error: " + Escaped(file) + " was not converted");
            ++errors;
        }
        converted = relay.Converted().size();
        convertedOutputs = relay.Converted();
    }
    incremental.Finish(queued, convertedOutputs, recordCommits);
    print("Information: Tonewright stand-in: " + std::to_string(converted) + " of " + std::to_string(total) +
          " resources converted, " + std::to_string(errors) + " errors");
    return errors == 0 ? kToolExitOk : kToolExitFailed;
}
