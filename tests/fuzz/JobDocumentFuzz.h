// The first two steps every reader of a job document takes, for the fuzz targets: the text up to
// its first zero parsed, then the first-pass settings read. Each refusal is reported and must be one
// line with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "converter/JobDocument.h"
#include "tests/fuzz/FuzzReport.h"

inline bool ReadJobForFuzz(const uint8_t* data, size_t size, Json::Value& root, S_RunSettings& settings) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    std::string error;
    if (!ParseJobDocument(text, root, &error)) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();
        fuzz_report::Report(error);
        return false;
    }
    if (!ReadRunSettings(root, settings, error)) {
        fuzz_report::Report(error);
        return false;
    }
    return true;
}
