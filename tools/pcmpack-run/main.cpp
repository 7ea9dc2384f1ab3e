// pcmpack-run IN.wav OUT [PARAMETER]
// Loads pcmpack.so from the delivery folder and encodes the samples of IN (16-bit mono PCM WAV)
// into its container at OUT ("-" for standard output), PARAMETER (default 0) in the header. The
// samples are mapped (read in at once), not copied, and handed to the export in one call, as a host holding the
// sound in memory would; the container is written through a buffered file sink.
// Exit code 0, 1 for a usage error or a library that cannot be loaded, 2 when IN or OUT fails.
#include "audio/model/RiffFile.h"
#include "common/LeBytes.h"
#include "interfaces/PcmPackExports.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "pcmpack-run: %s\n", message.c_str());
    return 2;
}

// Collects the DLL's small writes (one per 32-sample block) and hands the stream large pieces.
class FileSink : public I_ByteSink {
public:
    explicit FileSink(std::FILE* fp) : fp_(fp) {}
    bool Write(const void* data, uint32_t size) override {
        if (used_ + size > sizeof buffer_ && !Flush()) return false;
        if (size > sizeof buffer_) return std::fwrite(data, 1, size, fp_) == size;
        std::memcpy(buffer_ + used_, data, size);
        used_ += size;
        return true;
    }
    bool Flush() {
        const bool ok = std::fwrite(buffer_, 1, used_, fp_) == used_;
        used_ = 0;
        return ok;
    }

private:
    std::FILE* fp_;
    size_t used_ = 0;
    char buffer_[1 << 20];
};

// Where the samples lie in a 16-bit mono PCM WAV, every length checked against the file.
struct S_SampleSpan {
    uint64_t offset = 0;
    uint64_t bytes = 0;
};

bool FindSamples(const char* path, uint64_t fileSize, S_SampleSpan& span, std::string& error) {
    C_RiffFile riff;
    if (!riff.Read(path, "WAVE")) {
        error = std::string(path) + " is no RIFF WAVE file";
        return false;
    }
    C_RiffChunk* fmt = riff.FindChunk("fmt ");
    C_RiffChunk* data = riff.FindChunk("data");
    uint8_t format[16];
    if (!fmt || fmt->GetLength() < sizeof format || !fmt->ReadData(format, sizeof format, 0)) {
        error = std::string(path) + " has no readable \"fmt \" chunk";
        return false;
    }
    if (le::Get16(format) != 1 || le::Get16(format + 2) != 1 || le::Get16(format + 14) != 16) {
        error = std::string(path) + " is not 16-bit mono PCM";
        return false;
    }
    if (!data) {
        error = std::string(path) + " has no \"data\" chunk";
        return false;
    }
    span.offset = data->GetOffset();
    span.bytes = data->GetLength();
    if (span.offset > fileSize || span.bytes > fileSize - span.offset) {
        error = std::string(path) + ": the \"data\" chunk runs past the end of the file";
        return false;
    }
    if (span.bytes / 2 * 2 > static_cast<uint64_t>(INT_MAX)) {
        error = std::string(path) + ": more samples than the container's byte length can hold";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: pcmpack-run IN.wav OUT|- [PARAMETER]\n");
        return 1;
    }
    char* end = nullptr;
    const long parameter = argc == 4 ? std::strtol(argv[3], &end, 0) : 0;
    if (argc == 4 && (*end != '\0' || parameter < 0 || parameter > 0xFFFF)) {
        std::fprintf(stderr, "pcmpack-run: the parameter must be a number from 0 to 65535\n");
        return 1;
    }
    const std::string library = std::string(PCMPACK_DIR) + "/pcmpack.so";
    void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "pcmpack-run: %s\n", dlerror());
        return 1;
    }
    const auto encode = reinterpret_cast<PcmPackEncodeFn>(dlsym(lib, "EncodeProcessDll"));
    if (!encode) {
        std::fprintf(stderr, "pcmpack-run: %s has no EncodeProcessDll\n", library.c_str());
        return 1;
    }

    // An output that is the input, or a FIFO or device at its name, is refused before anything is
    // read; an input that is no regular file (a FIFO would wait for a writer) likewise.
    const bool toStdout = std::strcmp(argv[2], "-") == 0;
    if (const std::string why = toStdout ? "" : platform::OutputRefusal(argv[2], {argv[1]}); !why.empty())
        return Fail(why);
    std::string why;
    const int fd = platform::OpenRegularFileDescriptor(argv[1], &why);
    struct stat info {};
    if (fd < 0) return Fail(std::string("cannot open ") + argv[1] + ": " + why);
    if (fstat(fd, &info) != 0) return Fail(std::string("cannot open ") + argv[1] + ": " + std::strerror(errno));
    S_SampleSpan span;
    std::string error;
    if (!FindSamples(argv[1], static_cast<uint64_t>(info.st_size), span, error)) return Fail(error);
    const unsigned char* samples = nullptr;
    void* map = nullptr;
    if (span.bytes > 0) {
        map = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map == MAP_FAILED) return Fail(std::string("cannot map ") + argv[1] + ": " + std::strerror(errno));
        samples = static_cast<const unsigned char*>(map) + span.offset;
    }
    close(fd);

    std::optional<platform::SafeReplace> out;
    if (!toStdout) out.emplace(argv[2]);
    std::FILE* stream = out ? out->Stream() : stdout;
    if (!stream) return Fail("cannot write " + std::string(argv[2]) + ": " + out->Error());
    static FileSink sink(stream);
    // The samples are handed over as the export takes them; it reads them through memcpy, so the
    // mapping's alignment does not matter.
    encode(reinterpret_cast<const int16_t*>(samples), static_cast<int>(span.bytes / 2 * 2), static_cast<int>(parameter),
           &sink);
    if (map) munmap(map, static_cast<size_t>(info.st_size));
    if (!sink.Flush()) return Fail("cannot write " + std::string(argv[2]));
    if (toStdout) {
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Fail("cannot write the standard output");
    } else if (!out->Commit()) {
        return Fail("cannot write " + std::string(argv[2]) + ": " + out->Error());
    }
    return 0;
}
