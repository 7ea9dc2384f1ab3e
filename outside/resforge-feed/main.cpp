// resforge-feed [-n N] [-t TOKEN] JOB.json
//
// Stands in for the outside producer of the converter's job queue: puts the job document into a
// new shared-memory block (1,048,576 bytes, mode 0600) with its lock file, starts N copies of the
// resforge program beside it with the block's token, relays their output lines, prints each one's
// exit code and the document left in the block, and removes block and lock.
//
// Exit code: 0 when every job converted and every converter ended with 0; 1 when a job failed (its
// Convert line failed, its result names format 0, or the output it names is no file: the converter
// goes on to the next job and ends with 0 all the same; or its output would take the place of another
// job's source or of a file of the tool project: it is said and not queued; the count is said on
// standard error) or a converter did not end with 0; 2 when the batch could not
// be set up (also when an entry asks for a format the converter does not convert: each is named
// and nothing is queued).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "ConverterRunner.h"
#include "JobQueueProducer.h"
#include "buildoutput/OutputRules.h"
#include "common/JsonText.h"
#include "common/TextFunctions.h"
#include "jobformats/FormatTable.h"
#include "converter/JobDocument.h"
#include "platform/RegularFile.h"
#include "platform/StopSignals.h"

namespace {

constexpr int kMaxConverters = 64;

int Usage() {
    std::fprintf(stderr,
                 "Usage: resforge-feed [-n N] [-t TOKEN] JOB.json\n"
                 "  -n N      start N converters (1 to %d, default 1)\n"
                 "  -t TOKEN  the queue's token (default: one made from the process id)\n",
                 kMaxConverters);
    return 2;
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "resforge-feed: %s\n", text.c_str());
    return 2;
}

// The queue entries whose format the converter does not convert: it would answer format 0 and an
// output name it never writes, without a word. Entries it cannot read are left to it, which says
// what is wrong with them.
std::vector<std::string> UnconvertedFormats(Json::Value& root) {
    std::vector<std::string> refusals;
    Json::Value* queue = nullptr;
    std::string error;
    if (!root.isObject() || !GetQueue(root, queue, error) || !queue) return refusals;
    for (Json::ArrayIndex i = 0; i < queue->size(); ++i) {
        S_JobEntry entry;
        if (!ReadJobEntry((*queue)[i], entry, error) || FindFormatEntry(entry.format)) continue;
        refusals.push_back("ResInfo[" + std::to_string(i) + "] (\"" + EscapeControlCharacters(entry.resFile) +
                           "\"): format " + std::to_string(entry.format) + " is not one the converter converts");
    }
    return refusals;
}

// The whole-batch check before anything is queued (a converter sees only the jobs it takes): a job
// whose output would take the place of another job's source or of a file of the tool project is
// taken out of the queue, said with its reason; they count as failed. Jobs of one output stay: the
// converter writes them in turn and says which replaced which.
std::vector<std::string> RefuseOutputsOverSources(Json::Value& root) {
    std::vector<std::string> refusals;
    Json::Value* queue = nullptr;
    std::string error;
    if (!root.isObject() || !GetQueue(root, queue, error) || !queue) return refusals;
    S_RunSettings settings;
    Json::Value copy = root;  // the settings' reader adds absent members: not to the queued text
    if (!ReadRunSettings(copy, settings, error)) return refusals;
    const std::string folder = FolderOfPath(settings.projectPath);
    buildoutput::C_OutputRules rules;
    rules.AddProjectFiles(settings.projectPath);
    std::vector<buildoutput::S_BatchJob> jobs;
    std::vector<Json::ArrayIndex> places;
    for (Json::ArrayIndex i = 0; i < queue->size(); ++i) {
        S_JobEntry entry;
        if (!ReadJobEntry((*queue)[i], entry, error)) continue;
        jobs.push_back({"ResInfo[" + std::to_string(i) + "] (\"" + EscapeControlCharacters(entry.resFile) + "\")",
                        entry.resFile,
                        OutputPrefix(folder, entry.resFile) + OutputExtensionForFormat(entry.format, entry.bitRate)});
        places.push_back(i);
    }
    const std::vector<std::string> why = buildoutput::CheckBatch(jobs, &rules, buildoutput::E_Outputs::MayRepeat);
    for (size_t j = why.size(); j-- > 0;) {
        if (why[j].empty()) continue;
        refusals.insert(refusals.begin(), jobs[j].owner + ": " + why[j]);
        Json::Value removed;
        queue->removeIndex(places[j], &removed);
    }
    return refusals;
}

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int count = 1;
    std::string token;
    std::string jobFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "-n" || arg == "-t") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "-t") {
                token = value;
                continue;
            }
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 1 || n > kMaxConverters) return Usage();
            count = static_cast<int>(n);
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else if (jobFile.empty()) {
            jobFile = arg;
        } else {
            return Usage();
        }
    }
    if (jobFile.empty()) return Usage();
    if (token.empty()) token = MakeProducerToken();

    if (!platform::IsRegularFile(jobFile)) return Fail("cannot read " + jobFile + ": not a regular file");
    std::ifstream in(jobFile, std::ios::binary);
    if (!in) return Fail("cannot read " + jobFile);
    std::ostringstream text;
    text << in.rdbuf();
    std::string document = text.str();
    std::vector<std::string> refusedJobs;
    {
        Json::Value root;
        std::string errors;
        if (ParseJsonText(document, &root, &errors) != E_JsonParse::Parsed)
            return Fail(jobFile + " is not a valid JSON document: " + errors);
        const std::vector<std::string> refusals = UnconvertedFormats(root);
        for (const std::string& refusal : refusals) std::fprintf(stderr, "resforge-feed: %s\n", refusal.c_str());
        if (!refusals.empty()) return Fail("nothing was queued");
        refusedJobs = RefuseOutputsOverSources(root);
        for (const std::string& refusal : refusedJobs) std::fprintf(stderr, "resforge-feed: %s\n", refusal.c_str());
        if (!refusedJobs.empty()) document = WriteJsonText(root, false);
    }

    C_JobQueueProducer queue(token);
    std::string error;
    if (!queue.Create(&error)) return Fail(error);
    queue.RemoveOnSignals({});
    if (!queue.Write(document, &error)) return Fail(error);

    C_ConverterRunner runner;
    // A stop signal waits until the converters are named to the handler, which stops them too.
    platform::StopSignalsHeld stopSignals;
    const bool started = runner.Start(ProgramFolder() + "/resforge", {"--shm_tok=" + token}, count, &error);
    queue.RemoveOnSignals(runner.Pids());
    stopSignals.Release();
    C_FailedJobs failedJobs;
    runner.RelayFrom([&](size_t converter, const std::string& group) {
        failedJobs.Take(converter, group);
        Print(group);
    });
    const std::vector<S_ChildExit> exits = runner.Wait();
    if (!started) std::fprintf(stderr, "resforge-feed: %s\n", error.c_str());

    bool allOk = started;
    for (size_t i = 0; i < exits.size(); ++i) {
        if (exits[i].exited) {
            Print("Converter " + std::to_string(i + 1) + " exit code: " + std::to_string(exits[i].exitCode) + "\n");
            allOk = allOk && exits[i].exitCode == 0;
        } else {
            Print("Converter " + std::to_string(i + 1) + " ended by signal " + std::to_string(exits[i].signal) + "\n");
            allOk = false;
        }
    }
    std::string rest;
    if (queue.Read(rest, &error)) {
        Print("Remaining job document:\n" + rest + (rest.empty() || rest.back() == '\n' ? "" : "\n"));
    } else {
        std::fprintf(stderr, "resforge-feed: %s\n", error.c_str());
    }
    queue.Remove();
    const size_t failed = failedJobs.Count() + refusedJobs.size();
    if (failed > 0) std::fprintf(stderr, "resforge-feed: %zu jobs failed\n", failed);
    return allOk && failed == 0 ? 0 : 1;
}
