#include "EncoderInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "audio/model/AdpcmWavReaders.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "common/LeBytes.h"
#include "platform/RegularFile.h"

namespace {

constexpr size_t kSinkBuffer = size_t{1} << 20;  // bytes the sink gathers before a write

}  // namespace

C_EncoderInput::~C_EncoderInput() {
    if (m_fd >= 0) ::close(m_fd);
}

bool C_EncoderInput::Open(const std::string& path, std::string* error) {
    C_WavFileFormat::InstallFormatWriter();
    return OpenPlainPcm(path) || ReadWhole(path, error);
}

// A 16-bit mono PCM WAVE: the sound object only reads the header, and the samples are read from
// the file where they lie when they are wanted (the mix and conversion would change nothing).
// False for any other file, or one whose data runs past its end: the whole-sound road then reads
// it (and names what is wrong).
bool C_EncoderInput::OpenPlainPcm(const std::string& path) {
    struct S_Release {
        void operator()(C_WavFile* f) const { f->Release(); }
    };
    const std::unique_ptr<C_WavFile, S_Release> file(new C_WavFile);
    try {
        if (!file->Load(path.c_str(), 1, nullptr)) return false;
    } catch (const std::exception&) {
        return false;
    }
    I_WavInfo* info = file->GetWavInfo();
    if (file->GetFormatTag() != C_WavFileCodecInfo::kTagPcm || !info || info->GetChannels() != 1 ||
        info->GetBitsPerSample() != 16)
        return false;
    const int fd = platform::OpenRegularFileDescriptor(file->GetPath());
    if (fd < 0) return false;
    struct stat st {};
    const uint64_t count = info->GetSampleCount();
    const uint64_t offset = file->GetDataOffset();
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < offset + count * 2) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_dataOffset = offset;
    m_count = count;
    m_rate = info->GetSampleRate();
    return true;
}

bool C_EncoderInput::ReadWhole(const std::string& path, std::string* error) {
    auto* file = new C_WavFile;
    int opened = 0;
    try {
        opened = file->OpenWithData(path.c_str(), 0);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        file->Release();
        return false;
    }
    I_WavData* sound = opened ? file->GetWavData() : nullptr;
    if (!sound || !sound->MixToMono() || !sound->ConvertFormatInPlace(16, 16, 1, nullptr)) {
        if (error) *error = "Cannot read the sound of " + path + (opened ? "" : ": " + file->GetLastError());
        file->Release();
        return false;
    }
    m_rate = sound->GetWavInfo()->GetSampleRate();
    m_count = sound->GetWavInfo()->GetSampleCount();
    const uint8_t* bytes = sound->GetSampleData();
    m_owned.reset(new int16_t[m_count]);
    for (size_t i = 0; i < m_count; ++i) m_owned[i] = static_cast<int16_t>(le::Get16(bytes + 2 * i));
    m_samples = {m_owned.get(), m_count};
    file->Release();
    return true;
}

bool C_EncoderInput::Read(size_t first, size_t n, std::vector<int16_t>& buffer,
                          std::span<const int16_t>* samples) const {
    first = std::min(first, m_count);
    n = std::min(n, m_count - first);
    if (m_fd < 0) {
        *samples = m_samples.subspan(first, n);
        return true;
    }
    buffer.resize(n);
    auto* bytes = reinterpret_cast<uint8_t*>(buffer.data());
    if (platform::ReadInStretches(m_fd, bytes, n * 2, m_dataOffset + uint64_t{first} * 2) != 0) {
        m_readFailed = true;
        buffer.clear();
        *samples = {};
        return false;
    }
    // The file's order is the host's on a little-endian host: the words are read as they are.
    if constexpr (std::endian::native != std::endian::little)
        for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<int16_t>(le::Get16(bytes + 2 * i));
    *samples = buffer;
    return true;
}

bool C_EncoderInput::ForEachPiece(size_t piece, const std::function<bool(std::span<const int16_t>)>& code) const {
    std::vector<int16_t> buffer;
    size_t at = 0;
    do {
        std::span<const int16_t> samples;
        if (!Read(at, piece, buffer, &samples) || !code(samples)) return false;
        at += samples.size();
    } while (at < m_count);
    return true;
}

C_OverwriteSink::C_OverwriteSink(const std::string& path)
    : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)), m_ok(m_fd >= 0) {}

C_OverwriteSink::~C_OverwriteSink() {
    if (m_fd >= 0) ::close(m_fd);
}

bool C_OverwriteSink::WriteThrough(const uint8_t* data, size_t size) {
    for (size_t done = 0; m_ok && done < size;) {
        const ssize_t n = ::pwrite(m_fd, data + done, size - done, static_cast<off_t>(m_at + done));
        if (n < 0 && errno == EINTR) continue;
        m_ok = n > 0;
        if (m_ok) done += static_cast<size_t>(n);
    }
    if (m_ok) m_at += size;
    return m_ok;
}

bool C_OverwriteSink::Flush() {
    const bool ok = WriteThrough(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

bool C_OverwriteSink::Write(std::span<const uint8_t> bytes) {
    if (!m_ok) return false;
    // A piece as large as the buffer goes to the file as it is.
    if (bytes.size() >= kSinkBuffer) return Flush() && WriteThrough(bytes.data(), bytes.size());
    if (m_buffer.size() + bytes.size() > kSinkBuffer && !Flush()) return false;
    if (m_buffer.capacity() < kSinkBuffer) m_buffer.reserve(kSinkBuffer);
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    return true;
}

bool C_OverwriteSink::Write(const void* data, uint32_t size) {
    return Write({static_cast<const uint8_t*>(data), size});
}

bool C_OverwriteSink::Close() {
    if (m_fd < 0) return false;
    bool ok = m_ok && Flush();
    // Cut only a longer file: the common case, a draft of the same length, needs no call.
    struct stat st {};
    if (ok && ::fstat(m_fd, &st) != 0) ok = false;
    if (ok && static_cast<uint64_t>(st.st_size) != m_at && ::ftruncate(m_fd, static_cast<off_t>(m_at)) != 0) ok = false;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    m_ok = false;
    return ok;
}
