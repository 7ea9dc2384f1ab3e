// Stand-in for the outside instrument reader Timbrekit: it recognises instrument files by their
// own header, reports its two numbers and its name, and refuses anything else.
//
// Instrument file (little-endian):
//   0  4  "TBKI"
//   4  u16 version, 1
//   6  u16 name length n, at most 255
//   8  i32 value A
//  12  i32 value B
//  16  n  name (bytes, no zero byte), followed by whatever the instrument holds
//
// Export: CreateServiceInstance(2, &object) makes a file object (I_TimbrekitFile); other types fail.
//
// For tests, a host that exports `extern "C" void TimbrekitTraceEvent(const char*)` is told of
// "load" and "unload" of this module and "create", "open" (a file was read) and "release" of its
// file objects.
#include "common/LeBytes.h"
#include "interfaces/InstrumentService.h"
#include "platform/RegularFile.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

namespace {

constexpr char kMagic[4] = {'T', 'B', 'K', 'I'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kMaxName = 255;

void Trace(const char* event) {
    using TraceFn = void (*)(const char*);
    if (auto fn = reinterpret_cast<TraceFn>(dlsym(RTLD_DEFAULT, "TimbrekitTraceEvent"))) fn(event);
}

__attribute__((constructor)) void OnLoad() { Trace("load"); }
__attribute__((destructor)) void OnUnload() { Trace("unload"); }

class C_TimbrekitFile final : public I_TimbrekitFile {
public:
    C_TimbrekitFile() { Trace("create"); }

    void Release() override {
        Trace("release");
        delete this;
    }

    int Open(const char* path) override {
        valueA_ = valueB_ = 0;
        name_.clear();
        if (!path || !*path || !platform::IsRegularFile(path)) return 0;
        std::ifstream file(path, std::ios::binary);
        if (!file) return 0;
        uint8_t buffer[kHeaderSize + kMaxName];
        file.read(reinterpret_cast<char*>(buffer), sizeof buffer);
        const size_t got = static_cast<size_t>(file.gcount());

        LeReader reader(buffer, got);
        char magic[4];
        uint16_t version = 0, nameLength = 0;
        int32_t a = 0, b = 0;
        if (!reader.Bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) return 0;
        if (!reader.U16(version) || version != kVersion) return 0;
        if (!reader.U16(nameLength) || nameLength > kMaxName) return 0;
        if (!reader.I32(a) || !reader.I32(b)) return 0;
        std::string name(nameLength, '\0');
        if (!reader.Bytes(name.data(), nameLength)) return 0;
        if (name.find('\0') != std::string::npos) return 0;

        valueA_ = a;
        valueB_ = b;
        name_ = std::move(name);
        Trace("open");
        return 1;
    }

    int GetValueA() override { return valueA_; }
    int GetValueB() override { return valueB_; }
    const char* GetText() override { return name_.c_str(); }

private:
    ~C_TimbrekitFile() = default;

    int valueA_ = 0;
    int valueB_ = 0;
    std::string name_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int CreateServiceInstance(int type, void** out) {
    if (type != kTimbrekitFileObject || !out) return 0;
    auto* file = new (std::nothrow) C_TimbrekitFile;
    if (!file) return 0;
    *out = static_cast<I_TimbrekitFile*>(file);
    return 1;
}
