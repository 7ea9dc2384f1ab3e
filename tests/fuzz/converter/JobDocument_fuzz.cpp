// Feeds arbitrary block contents through everything the converter does with a job document
// before it converts: parse, first-pass settings, queue, entry, write-back text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "converter/JobDocument.h"
#include "tests/fuzz/FuzzReport.h"
#include "tests/fuzz/JobDocumentFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json::Value root;
    S_RunSettings settings;
    if (!ReadJobForFuzz(data, size, root, settings)) return 0;
    std::string error;
    Json::Value* queue = nullptr;
    if (!GetQueue(root, queue, error)) {
        fuzz_report::Report(error);
        return 0;
    }
    if (queue->empty()) return 0;
    Json::Value entry;
    queue->removeIndex(0, &entry);
    S_JobEntry job;
    fuzz_report::Report(ReadJobEntry(entry, job, error) ? "job read" : error);
    StyledDocumentText(root);
    CompactDocumentText(root);
    return 0;
}
