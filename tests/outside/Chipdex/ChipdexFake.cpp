// A recording double of the Chipdex component for the loader's tests. Every call it receives is
// appended as a line to the file named by CHIPDEX_FAKE_LOG; with CHIPDEX_FAKE_FAIL set its
// factory refuses. Built twice: with CHIPDEX_FAKE_GET it exports GetServiceInstance, with
// CHIPDEX_FAKE_CREATE it exports CreateServiceInstance.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/ChipdexLoader.h"

namespace {

void Record(const std::string& line) {
    const char* log = std::getenv("CHIPDEX_FAKE_LOG");
    if (!log) return;
    if (FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

bool Refuse() { return std::getenv("CHIPDEX_FAKE_FAIL") != nullptr; }

class C_FakeService final : public I_ChipdexService {
public:
    int GetVersion() override { return 99; }
    void Release() override {
        Record("release");
        delete this;
    }
    int LoadConfig(const char* cfgPath) override {
        Record(std::string("config ") + (cfgPath ? cfgPath : "(null)"));
        return 1;
    }
    I_ChipdexChip* FindChip(const char*) override { return nullptr; }
};

// Notes when the component is unloaded.
struct S_UnloadRecorder {
    ~S_UnloadRecorder() { Record("unload"); }
} g_unload;

}  // namespace

#ifdef CHIPDEX_FAKE_GET
extern "C" __attribute__((visibility("default"))) int GetServiceInstance(int kind, const char* cfgPath,
                                                                         const char* name, void** service) {
    Record("get " + std::to_string(kind) + " " + (cfgPath ? cfgPath : "(null)") + " " + (name ? name : "(null)"));
    if (Refuse()) return 0;
    static C_FakeService kept;  // the component keeps what it hands out
    *service = static_cast<I_ChipdexService*>(&kept);
    return 1;
}
#endif

#ifdef CHIPDEX_FAKE_CREATE
extern "C" __attribute__((visibility("default"))) int CreateServiceInstance(int kind, void** service) {
    Record("create " + std::to_string(kind));
    if (Refuse()) return 0;
    *service = static_cast<I_ChipdexService*>(new C_FakeService);
    return 1;
}
#endif
