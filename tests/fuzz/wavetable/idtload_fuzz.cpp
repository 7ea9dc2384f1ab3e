// Arbitrary bytes as a .idt file for the stand-in reader's parser: an answer (a document or
// refusals with their lines) for every input, never a crash or a hang.
#include "outside/Idtload/IdtText.h"
#include "tests/fuzz/FuzzReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    idtload::IdtDocument doc;
    std::vector<idtload::IdtMessage> messages;
    const bool ok = idtload::ParseIdtText(text, &doc, &messages);
    // Every message names its line; a refusal has at least one error, an answer none.
    bool anyError = false;
    for (const idtload::IdtMessage& message : messages) {
        if (message.line < 1) std::abort();
        fuzz_report::Report(message.text);
        anyError = anyError || message.type == 3;
    }
    if (anyError == ok) std::abort();
    if (ok) fuzz_report::Report("document read");
    for (const idtload::IdtBlock& block : doc.instruments) {
        for (const idtload::IdtSample& sample : block.samples) {
            if (sample.key < -1 || sample.key > 131) std::abort();
        }
    }
    return 0;
}
