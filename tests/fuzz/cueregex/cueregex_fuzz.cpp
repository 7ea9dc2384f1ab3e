// Any text as "CueFormatRegex.ini" followed, after a line "#labels", by cue labels: the rules load
// or are refused with their regular-expression error, and every label is rewritten or left alone.
// Labels are kept short: a user's own backtracking rule may take exponential time on long ones.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "audio/model/CueFormatConverter.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"

namespace {
constexpr size_t kMaxLabel = 24;
constexpr size_t kMaxRules = 512;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find("\n#labels\n");
    const std::string rules = text.substr(0, split);
    if (rules.size() > kMaxRules) return 0;
    const std::string path = fuzz_files::Write(C_CueFormatConverter::kFileName,
                                               reinterpret_cast<const uint8_t*>(rules.data()), rules.size());
    try {
        C_CueFormatConverter converter(path);
        fuzz_report::Report("rules read: " + std::to_string(converter.GetRuleCount()));
        std::istringstream labels(split == std::string::npos ? std::string("3-4 and 5-6") : text.substr(split + 9));
        for (std::string label; std::getline(labels, label);) {
            std::vector<std::string> out;
            converter.Convert(label.substr(0, kMaxLabel).c_str(), out);
        }
    } catch (const std::regex_error& e) {
        // A rule that does not compile is refused with its error, as the converter reports it.
        fuzz_report::Report(std::string("rule refused: ") + e.what());
    }
    return 0;
}
