#include "ToolBuild.h"

#include "outside/resforge-feed/ConverterRunner.h"
#include "IncrementalBuild.h"
#include "outside/resforge-feed/JobFeed.h"
#include "outside/resforge-feed/JobQueueProducer.h"
#include "ResultRelay.h"
#include "StopLog.h"
#include "toolproject/ToolProject.h"
#include "ToolResources.h"
#include "buildoutput/BuildLines.h"
#include "buildoutput/OutputNames.h"
#include "buildoutput/OutputRules.h"
#include "common/JsonText.h"
#include "common/TextFunctions.h"
#include "converter/ConvertResource.h"
#include "platform/TempFile.h"
#include "platform/Processors.h"
#include "platform/StopSignals.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <signal.h>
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

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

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

namespace {

// The converters' part of a build: one job document of the queued resources in a new queue, the
// converters fed from it, their output relayed in resource order, their exits and results counted.
// The relay's hooks hear of each result as it comes (the build records what is done at once).
class C_ConverterRun {
public:
    C_ConverterRun(const S_ToolArgs& options, const S_ToolProject& project, const std::string& deliveryFolder,
                   const Printer& print, const std::map<Json::UInt, std::string>& queued)
        : m_options(options), m_project(project), m_delivery(deliveryFolder), m_print(print), m_queued(queued) {}

    // Converts what is queued; resource index -> output of each conversion.
    std::map<Json::UInt, std::string> Convert(size_t cleanupSteps, C_ResultRelay::S_Hooks hooks);
    int Errors() const { return m_errors; }

private:
    void RemoveLeftovers() const;
    Json::Value JobDocument() const;
    int Converters() const;
    // Starts the converters at the new queue's lock, makes the job document meanwhile (`feed`) and
    // puts its first piece in; true when the converters run and the queue holds it.
    bool FillQueue(C_JobQueueProducer& queue, C_ConverterRunner& runner, int converters,
                   const std::vector<std::string>& converterArgs, std::optional<C_JobFeed>* feed);
    // Relays the converters' output until they end, putting the rest of the document in as they
    // take entries (and starting converters again should every one have found the queue dry).
    void Relay(C_JobQueueProducer& queue, C_ConverterRunner& runner, C_JobFeed& feed, C_ResultRelay& relay,
               bool feeding, int converters, const std::vector<std::string>& converterArgs);
    void CountExits(const std::vector<S_ChildExit>& exits);
    void CountResults(const C_ResultRelay& relay);

    const S_ToolArgs& m_options;
    const S_ToolProject& m_project;
    const std::string& m_delivery;
    const Printer& m_print;
    const std::map<Json::UInt, std::string>& m_queued;
    int m_errors = 0;
};

// What builds and converters that were killed left: their queues and work folders. Their names
// hold the process ids of the gone processes, never one of this build's: the folder is looked
// through once the converters have their first jobs (they convert while it is), or when none runs.
void C_ConverterRun::RemoveLeftovers() const {
    for (const std::string& left : RemoveQueuesOfGoneProducers())
        m_print("Debug: removed " + Escaped(left) + ", the job queue of a build tool that is gone");
    for (const std::string& left : platform::RemoveTempDirectoriesOfGoneProcesses(kWorkFolderPrefix))
        m_print("Debug: removed " + Escaped(left) + ", the work folder of a converter that is gone");
}

Json::Value C_ConverterRun::JobDocument() const {
    Json::Value job(Json::objectValue);
    job["TwpProj"] = fs::path(m_project.path).generic_string();
    if (!m_project.vexilon.isNull()) job["Vexilon"] = m_project.vexilon;
    job["SynLib"]["SilConEn"] = m_project.silenceCondition;
    job["SynLib"]["SilLen"] = m_project.silenceLength;
    job["SynLib"]["PcmRng"] = m_project.pcmRange;
    job["ResInfo"] = Json::Value(Json::arrayValue);
    for (const auto& [index, found] : m_queued) {
        const S_ToolResource& res = m_project.resources[index];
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
    m_print("Debug: " + std::string(buildoutput::kJobDocument) + Escaped(WriteJsonText(job, false)));
    return job;
}

// One converter a processor unless the command line or the tool project says otherwise, never
// more than there are resources.
int C_ConverterRun::Converters() const {
    const int wanted = m_options.converters   ? m_options.converters
                       : m_project.converters ? m_project.converters
                                              : platform::UsableProcessors();
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(1, wanted)), m_queued.size()));
}

bool C_ConverterRun::FillQueue(C_JobQueueProducer& queue, C_ConverterRunner& runner, int converters,
                               const std::vector<std::string>& converterArgs, std::optional<C_JobFeed>* feed) {
    std::string error, startError;
    const bool created = queue.Create(&error);
    if (created) queue.RemoveOnSignals({});
    const bool held = created && queue.Hold(&error);
    platform::StopSignalsHeld stopSignals;  // until the converters are named to the handler
    const bool started = held && runner.Start(m_delivery + "/resforge", converterArgs, converters, &startError);
    if (created) queue.RemoveOnSignals(runner.Pids());
    stopSignals.Release();
    // The document goes into the queue's block in pieces: the first now, the next ones behind the
    // entries left whenever the converters have taken enough of them.
    feed->emplace(JobDocument());
    std::string argText;
    for (const std::string& a : converterArgs) argText += " " + a;
    m_print("Debug: resforge arguments:" + argText);
    m_print("Debug: resforge converters: " + std::to_string(converters));
    const bool written = held && queue.Write((*feed)->FirstPiece(), &error);
    // Converters already started find no queue once it is gone and end without a word.
    if (!written) queue.Remove();
    queue.Release();
    if (!written || !started) {
        m_print("Error: cannot run the converter: " + Escaped(written ? startError : error));
        ++m_errors;
    }
    return written && started;
}

void C_ConverterRun::Relay(C_JobQueueProducer& queue, C_ConverterRunner& runner, C_JobFeed& feed, C_ResultRelay& relay,
                           bool feeding, int converters, const std::vector<std::string>& converterArgs) {
    const auto refill = [&] {
        if (!feeding || feed.Pending() == 0) return;
        std::string why;
        if (queue.Refill(feed, &why)) return;
        m_print("Error: cannot put the rest of the queue in: " + Escaped(why));
        ++m_errors;
        feeding = false;
    };
    const auto settled = [&relay] { return relay.Converted().size() + relay.Failed().size(); };
    for (;;) {
        const size_t settledBefore = settled();
        // Only a queue with entries still to go in is looked at while the converters run.
        runner.RelayFrom(
            [&relay](size_t converter, const std::string& group) {
                // A stop comes between two results, never between recording a result (the
                // journal) and saying it (the log).
                const platform::StopSignalsHeld held;
                relay.Take(converter, group);
            },
            feed.Pending() ? std::function<void()>(refill) : std::function<void()>(), kRefillEvery);
        if (!feeding) return;
        // Every converter found the queue empty before the rest went in (this process was held
        // up that long), or a refill landed after the last one looked: more converters take the
        // rest. Only after a round that settled a resource, so converters that end without
        // taking their jobs are not started over and over.
        const bool left = queue.HoldsEntries();
        const bool dry = !left && feed.Pending() > 0 && queue.RanDry();
        if ((!left && !dry) || settled() == settledBefore) return;
        m_print("Debug: resforge converters started again for " +
                std::string(left ? "the resources left in the queue and " : "") + "the " +
                std::to_string(feed.Pending()) + " resources not queued yet");
        refill();
        std::string startError;
        const platform::StopSignalsHeld stopSignals;  // until the converters are named to the handler
        if (!feeding || !runner.Start(m_delivery + "/resforge", converterArgs, converters, &startError)) {
            if (feeding) m_print("Error: cannot run the converter: " + Escaped(startError));
            ++m_errors;
            return;
        }
        queue.RemoveOnSignals(runner.Pids());
    }
}

void C_ConverterRun::CountExits(const std::vector<S_ChildExit>& exits) {
    for (const S_ChildExit& exit : exits) {
        if (!exit.exited) {
            m_print("Error: resforge ended by signal " + std::to_string(exit.signal));
            ++m_errors;
            continue;
        }
        m_print("Debug: resforge exit code: " + std::to_string(exit.exitCode));
        if (exit.exitCode != 0) {
            m_print("Error: resforge ended with exit code " + std::to_string(exit.exitCode));
            ++m_errors;
        }
    }
}

void C_ConverterRun::CountResults(const C_ResultRelay& relay) {
    m_errors += static_cast<int>(relay.Failed().size());
    for (const auto& [index, file] : m_queued) {
        if (relay.Converted().count(index) || relay.Failed().count(index)) continue;
        m_print("Error: " + Escaped(file) + " was not converted");
        ++m_errors;
    }
}

std::map<Json::UInt, std::string> C_ConverterRun::Convert(size_t cleanupSteps, C_ResultRelay::S_Hooks hooks) {
    if (m_queued.empty()) {
        RemoveLeftovers();
        JobDocument();
        return {};
    }
    // The runner before the queue: should the queue go out of scope still held, it is removed and
    // let go before the runner waits for its converters.
    C_ConverterRunner runner;
    C_JobQueueProducer queue(MakeProducerToken());
    std::vector<std::string> converterArgs = {"--shm_tok=" + queue.Token()};
    if (m_options.rebuild) converterArgs.push_back("-ba");
    const int converters = Converters();
    std::optional<C_JobFeed> feed;
    const bool feeding = FillQueue(queue, runner, converters, converterArgs, &feed);
    RemoveLeftovers();
    C_ResultRelay relay(m_print, m_queued, static_cast<size_t>(converters), cleanupSteps);
    relay.SetHooks(std::move(hooks));
    Relay(queue, runner, *feed, relay, feeding, converters, converterArgs);
    relay.Finish();
    CountExits(runner.Wait());
    queue.Remove();
    CountResults(relay);
    return relay.Converted();
}

void Announce(const S_ToolArgs& options, const S_ToolProject& project, const Printer& print) {
    print("Information: Tonewright stand-in: " + std::string(options.rebuild ? "rebuilding " : "building ") +
          Escaped(FileName(project.path)) + ", " + std::to_string(project.resources.size()) + " resources");
    if (options.newFormat) print("Warning: -NewFormat: this build tool writes the classic output layout only");
}

int Summary(const S_ToolProject& project, size_t converted, int errors, const Printer& print) {
    print("Information: " + buildoutput::SummaryText(converted, project.resources.size(), errors));
    return errors == 0 ? kToolExitOk : kToolExitFailed;
}

}  // namespace

int RefuseToolArgs(const std::string& error, const Printer& print) {
    print("Error: " + error);
    print("Information: usage: Tonewright -Hide -Build [-NewFormat] [-R] [-Converters=N] <file.twp>");
    return kToolExitUsage;
}

bool AbsoluteToolProject(S_ToolArgs* options, std::string* error) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(options->project, ec);
    if (ec) {
        *error = "cannot tell where the tool project " + Escaped(options->project) + " is: " + ec.message();
        return false;
    }
    options->given = options->project;
    // A ".." after a link goes where the system takes it, as the project was read.
    options->project = fs::path(buildoutput::PathThroughLinks(absolute.string())).lexically_normal().string();
    return true;
}

int RunTonewright(const S_ToolArgs& options, const std::string& deliveryFolder, const Printer& print,
                  S_RecordCommit* recordCommit) {
    std::string error;
    S_ToolProject project;
    // Read by the name it was given, which its messages say; from then on by its absolute path.
    if (!ReadToolProject(options.given.empty() ? options.project : options.given, &project, &error)) {
        print("Error: " + Escaped(error));
        return kToolExitUsage;
    }
    project.path = options.project;
    Announce(options, project, print);
    int errors = 0;
    buildoutput::C_OutputRules rules;
    std::map<Json::UInt, std::string> queued = FindToolResources(project, print, &errors, &rules);
    // A Build converts what changed; a Rebuild first removes what earlier builds made.
    C_IncrementalBuild incremental(project, deliveryFolder, options.rebuild, print);
    incremental.Prepare(&queued, rules);
    // Each result is recorded as it comes; one held for an earlier resource is kept where a stop
    // still says it.
    C_StopLog::Reserve(project.resources.size());
    // A stop counts what it kept of the resources this build converts.
    size_t convertedSoFar = 0;
    C_StopLog::Progress(convertedSoFar, queued.size());
    C_ConverterRun run(options, project, deliveryFolder, print, queued);
    const std::map<Json::UInt, std::string> converted =
        run.Convert(incremental.CleanupSteps(),
                    {.arrived =
                         [&](Json::UInt index, const std::string& output, bool failed) {
                             incremental.Done(queued, index, output, failed);
                             if (!failed) C_StopLog::Progress(++convertedSoFar, queued.size());
                         },
                     .held = [](Json::UInt index, const std::string& line) { C_StopLog::Held(index, line); }});
    const platform::CommitGroup::Result record =
        incremental.Finish(queued, converted, recordCommit ? &recordCommit->group : nullptr);
    if (recordCommit) recordCommit->record = record;
    return Summary(project, converted.size(), errors + run.Errors(), print);
}
