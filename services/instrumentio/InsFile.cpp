/*
 * Each Open loads the outside reader from the module's folder, lets it read the instrument file,
 * then takes the path, the reader's information record and the file's own time and size. C_InsFile
 * holds the reader module and its object from a successful Open until the next Open or its own
 * destruction. Release deletes it once its extra references are used up.
 */
#include "InsFile.h"
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr const char* kReaderFile = "Timbrekit.dll";
constexpr const char* kReaderCaption = "instrumentio";

// Last-write time and size of a file, through one read-only handle; false when it cannot be opened.
bool ReadTimeAndSize(const std::string& path, FILETIME& lastWrite, int& size) {
    const int fd = platform::OpenRegularFileDescriptor(path);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return false;
    lastWrite = platform::FileTimeFromTimespec(st.st_mtim);
    // The low 32 bits, as the library's file-length query reports them.
    size = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu));
    return true;
}

}  // namespace

C_InsFile::~C_InsFile() { Close(); }

void C_InsFile::Release() {
    // The object starts with one reference that AddRef does not count, so after two AddRef calls
    // it takes three Release calls to delete it.
    if (extraRefs_ == 0) {
        delete this;
        return;
    }
    --extraRefs_;
}

void C_InsFile::Close() {
    if (readerFile_) {
        readerFile_->Release();
        readerFile_ = nullptr;
    }
    if (reader_) {
        FreeDllLibrary(reader_);
        reader_ = nullptr;
    }
}

int C_InsFile::Open(const char* path) {
    // Drops the reader of any earlier Open first, so a file object never holds two loaded readers
    // at once.
    Close();

    const std::string readerPath = GetModuleFolder(1) + kReaderFile;
    reader_ = LoadDllLibrary(readerPath.c_str(), kReaderCaption, nullptr, 1);
    if (!reader_) return 0;
    auto create =
        reinterpret_cast<TimbrekitCreateFn>(GetDllProcAddress(reader_, "CreateServiceInstance", nullptr, nullptr, 1));
    void* object = nullptr;
    if (!create || !create(kTimbrekitFileObject, &object) || !object) {
        Close();
        return 0;
    }
    readerFile_ = static_cast<I_TimbrekitFile*>(object);
    if (!readerFile_->Open(path ? path : "")) {
        Close();
        return 0;
    }

    path_ = path ? path : "";
    FILETIME lastWrite;
    int size = 0;
    if (ReadTimeAndSize(path_, lastWrite, size)) {
        time_.SetFileTime(lastWrite);
        size_ = size;
    }
    info_.Set(readerFile_->GetValueA(), readerFile_->GetValueB(), readerFile_->GetText());
    return 1;
}

int TryOpenInstrument(const char* path) {
    // The unique_ptr destroys the object on return, and its destructor runs Close, which releases
    // the reader's object and unloads the reader again.
    auto file = std::make_unique<C_InsFile>();
    return file->Open(path);
}
