// Arbitrary bytes as a WAV file for the preview's information reader: every read stays within
// the file and the answer is a result, never a crash or a hang.
#include "plugins/wavetable/WaveParser.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The reader's log lines, its refusals among them.
class ReportingLog : public pluginbase::HostLogSink {
public:
    void Send(uint32_t, const QString& text, int32_t) override { fuzz_report::Report(text.toStdString()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_files::Write("sample.wav", data, size);
    ReportingLog log;
    wavetable::WaveParser parser(fuzz_report::Enabled() ? &log : nullptr);
    int error = -1;
    const bool ok = parser.ReadWaveInfo(path, &error);
    if (ok != (error == 0)) std::abort();
    if (static_cast<size_t>(parser.DataSize()) > size) std::abort();
    if (ok) fuzz_report::Report("wave read");
    return 0;
}
