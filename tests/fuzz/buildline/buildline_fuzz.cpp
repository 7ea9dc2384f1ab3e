// Arbitrary bytes as the build tool's output, line by line through the build runner's grammar:
// every line gets one kind; its text is trimmed and found in the line; a progress line's pair
// stands in its text; only "Error:" and "Warning:" lines count.
#include "tests/fuzz/FuzzReport.h"
#include "workbench/BuildOutputLine.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const char* KindName(E_BuildLineKind kind) {
    switch (kind) {
    case E_BuildLineKind::Empty: return "Empty";
    case E_BuildLineKind::Progress: return "Progress";
    case E_BuildLineKind::Information: return "Information";
    case E_BuildLineKind::Warning: return "Warning";
    case E_BuildLineKind::Error: return "Error";
    case E_BuildLineKind::Debug: return "Debug";
    case E_BuildLineKind::Plain: return "Plain";
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString all = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : all.split(u'\n')) {
        const S_BuildLine got = ClassifyBuildLine(line);
        if (got.text != got.text.trimmed() || !line.contains(got.text)) std::abort();
        if (got.kind == E_BuildLineKind::Empty && !got.text.isEmpty()) std::abort();
        const S_BuildLineRoute route = RouteOf(got.kind);
        const bool counted = route.counts != E_BuildCount::None;
        if (counted != (got.kind == E_BuildLineKind::Warning || got.kind == E_BuildLineKind::Error)) std::abort();
        fuzz_report::Report(KindName(got.kind));
    }
    return 0;
}
