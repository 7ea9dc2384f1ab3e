#include "audio/StreamFileIO.h"

#include <cstdio>
#include <memory>

#include "audio/SrcFile.h"

namespace stream_io {

namespace {

struct S_FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The source-file class already owns the replace-when-complete writer; reuse it.
struct S_SrcFileWriter : C_SrcFile {
    using C_SrcFile::WriteWholeFile;
};

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::unique_ptr<std::FILE, S_FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFileSize) return false;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
    bytes.resize(static_cast<size_t>(size));
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return S_SrcFileWriter::WriteWholeFile(path, bytes);
}

}  // namespace stream_io
