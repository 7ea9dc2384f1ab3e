// Any block contents through the converter's whole take-a-job step as one pass of a run does it:
// parse, first-pass settings applied to the module information and the context, pop the first
// entry, read it, write the rest back. What is written back must fit the block (or be refused)
// and must read back as the same remaining document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "converter/JobDocument.h"
#include "converter/MergeROMLocator.h"
#include "converter/ModuleStatInfoMgr.h"
#include "converter/Resforge.h"
#include "platform/ShmQueue.h"
#include "tests/fuzz/FuzzReport.h"
#include "tests/fuzz/JobDocumentFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json::Value root;
    S_RunSettings settings;
    if (!ReadJobForFuzz(data, size, root, settings)) return 0;
    std::string error;
    C_ModuleStatInfoMgr moduleInfo;
    C_MergeROMLocator context;
    ApplyRunSettings(settings, moduleInfo, context, false);

    Json::Value* queue = nullptr;
    if (!GetQueue(root, queue, error)) {
        fuzz_report::Report(error);
        return 0;
    }
    if (queue->empty()) return 0;
    Json::Value entry;
    queue->removeIndex(0, &entry);
    S_JobEntry job;
    if (!ReadJobEntry(entry, job, error)) {
        fuzz_report::Report(error);
        return 0;
    }
    fuzz_report::Report("job read");

    for (const std::string& written : {StyledDocumentText(root), CompactDocumentText(root)}) {
        if (written.size() + 1 > kJobQueueBlockSize) continue;  // refused: the block keeps the queue
        Json::Value back;
        if (!ParseJobDocument(written, back) || !(back == root)) std::abort();
    }
    return 0;
}
