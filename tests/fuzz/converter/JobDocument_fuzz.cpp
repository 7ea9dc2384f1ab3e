// Feeds arbitrary block contents through everything the converter does with a job document
// before it converts: parse, first-pass settings, queue, entry, write-back text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "converter/JobDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    Json::Value root;
    if (!ParseJobDocument(text, root)) return 0;
    S_RunSettings settings;
    std::string error;
    if (!ReadRunSettings(root, settings, error)) return 0;
    Json::Value* queue = nullptr;
    if (!GetQueue(root, queue, error) || queue->empty()) return 0;
    Json::Value entry;
    queue->removeIndex(0, &entry);
    S_JobEntry job;
    ReadJobEntry(entry, job, error);
    StyledDocumentText(root);
    CompactDocumentText(root);
    return 0;
}
