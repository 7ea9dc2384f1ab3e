#include "SmfWrite.h"

#include "MidiBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

namespace {

using midi::HasOneDataByte;
using midi::Report;

bool PutEvent(std::vector<uint8_t>& out, I_MelodyEvent& ev, uint8_t& running) {
    const uint8_t* bytes = ev.GetBytes();
    const uint8_t status = bytes[0];
    if (status == 0xFF || status == 0xF0 || status == 0xF7) {
        const uint32_t length = ev.GetLength();
        const uint8_t* payload = ev.GetPayload();
        if (length && !payload) return false;
        out.push_back(status);
        if (status == 0xFF) out.push_back(bytes[1]);
        if (!midi::PutVarLen(out, length)) return false;
        out.insert(out.end(), payload, payload + length);
        return true;
    }
    // Only channel messages are left; any other byte (a data value, a system common or
    // real-time status) would make a file that no reader takes back as this model.
    if (status < 0x80 || status > 0xEF) return false;
    // A data byte with bit 7 set would read back as a status: such a message keeps its own
    // status byte so that the file reads back as the model.
    if (status != running || bytes[1] >= 0x80) out.push_back(status);
    running = status;
    out.push_back(bytes[1]);
    if (!HasOneDataByte(status)) out.push_back(bytes[2]);
    return true;
}

bool PutTrack(std::vector<uint8_t>& out, I_MelodyTrack& track) {
    I_CUList<I_MelodyEvent>* events = track.GetEventList();
    if (!events) return false;
    std::vector<uint8_t> data;
    uint8_t running = 0;  // the first channel message always carries its status
    const int count = events->GetCount();
    for (int i = 0; i < count; ++i) {
        I_MelodyEvent* ev = events->GetAt(i);
        if (!ev) return false;
        if (i == 0 && !midi::PutVarLen(data, ev->GetTime())) return false;
        if (!PutEvent(data, *ev, running)) return false;
        if (i + 1 < count && !midi::PutVarLen(data, ev->GetDelta())) return false;
    }
    if (data.size() > UINT32_MAX) return false;
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    midi::PutBe32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

// Creates a fresh file next to target that no one else has, with the mode target has (or the
// one a new file gets). -1 when none can be made.
int CreateSibling(const std::string& target, std::string& name) {
    struct stat st = {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (exists) ::fchmod(fd, st.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    return -1;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool BuildSmf(I_MelodyData& model, std::vector<uint8_t>& out) {
    I_CUList<I_MelodyTrack>* tracks = model.GetTrackList();
    if (!tracks) return false;
    const int count = tracks->GetCount();
    // The header holds both in 16 bits: a larger value would be cut to another one.
    if (count > 0xFFFF || model.GetDivision() > 0xFFFF) return false;
    out.clear();
    out.insert(out.end(), {'M', 'T', 'h', 'd'});
    midi::PutBe32(out, 6);
    midi::PutBe16(out, count > 1 ? 1 : 0);
    midi::PutBe16(out, static_cast<uint32_t>(count));
    midi::PutBe16(out, model.GetDivision());
    for (int i = 0; i < count; ++i) {
        I_MelodyTrack* track = tracks->GetAt(i);
        if (!track || !PutTrack(out, *track)) return false;
    }
    return true;
}

bool WriteSmfFile(I_MelodyData& model, const std::string& path) {
    std::vector<uint8_t> bytes;
    try {
        if (!BuildSmf(model, bytes)) {
            Report("The melody holds a value that cannot be written");
            return false;
        }
    } catch (const std::exception&) {
        Report("Out of memory during malloc call");
        return false;
    }
    // Write through a link to the file it names, as writing the file in place would.
    std::string target = path;
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_symlink(path, ec)) {
        const auto resolved = std::filesystem::canonical(path, ec);
        if (!ec) target = resolved.string();
    }
    std::string temp;
    const int fd = path.empty() || std::filesystem::is_directory(target, ec) ? -1 : CreateSibling(target, temp);
    if (fd < 0) {
        Report("Can't open the file for output");
        return false;
    }
    const bool written = WriteAll(fd, bytes);
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "Write error: %s\n", std::strerror(written && closed ? errno : writeErrno));
        std::fflush(stderr);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
