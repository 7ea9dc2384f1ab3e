/*
 * Checks that a WAV file's user events fit the index widths a codec allows, and opens WAV files
 * through C_WavFile so that format refusals come back as text. CheckUserEventIndices opens the
 * file with OpenWavEvents and records its data size and limit. It then lets CheckSoundEventIndices
 * walk the event list, stopping at the first index out of range. The path forms of the openers
 * open the file once and pass that handle to the handle forms. All of them run through OpenWav,
 * which on C_WavFormatError rereads the "fmt " record from the same handle to name the refused tag
 * and bit depth.
 */
#include "UserEvents.h"

#include <functional>

#include "audio/model/RiffFile.h"
#include "audio/model/WavChunks.h"

int SubIndexLimitForCodec(int codec) {
    switch (codec) {
    case 7:
    case 8:
    case 32:
    case 47:
    case 144:
    case 160: return 255;
    // Any codec not listed above, negative values included, gets the 6-bit limit.
    default: return 63;
    }
}

E_UserEventCheck CheckSoundEventIndices(I_WavData* sound, int codec) {
    const int limit = SubIndexLimitForCodec(codec);
    I_CUList<I_ActionEvent>* events = sound->GetActionEventMgr()->GetEventList();
    // A null event list counts as no events and gives kEventsOk; the first failing event decides
    // the result, with its main index checked before its sub index.
    for (int i = 0; events && i < events->GetCount(); ++i) {
        I_ActionEvent* event = events->GetAt(i);
        // The unsigned cast turns a negative index such as -1 into a huge value, so it fails here
        // instead of passing.
        if (static_cast<unsigned>(event->GetMainIndex()) > 255u) return kEventMainIndexOutOfRange;
        // For example, sub index 64 with codec 64 (limit 63) gives kEventSubIndexOutOfRange, while
        // codec 7 (limit 255) accepts it.
        if (static_cast<unsigned>(event->GetSubIndex()) > static_cast<unsigned>(limit)) return kEventSubIndexOutOfRange;
    }
    return kEventsOk;
}

E_UserEventCheck CheckUserEventIndices(const std::string& path, int codec, S_UserEventCheck* check) {
    // The limit is filled in before the open, so the caller has it even on kEventsFileNotOpened;
    // dataSize is then left as it was.
    if (check) check->subIndexLimit = SubIndexLimitForCodec(codec);
    WavFilePtr file = OpenWavEvents(path);
    if (!file) return kEventsFileNotOpened;
    I_WavData* sound = file->GetWavData();
    if (check) check->dataSize = sound->GetDataSize();
    return CheckSoundEventIndices(sound, codec);
}

namespace {

WavFilePtr OpenWav(const platform::OpenedFilePtr& source, const std::function<int(C_WavFile&)>& open,
                   std::string* error, int* refusedBits) {
    WavFilePtr file(new C_WavFile);
    try {
        // A zero return without an exception takes its text from the wave object and leaves
        // *refusedBits untouched.
        if (open(*file)) return file;
        if (error) *error = file->GetLastError();
    } catch (const C_WavFormatError& e) {
        S_WaveFormat format;
        // A null handle, from a path that did not open, skips the reread, so there is no tag note
        // and refusedBits becomes 0.
        const bool read = source && ReadWavFormatRecord(*source, &format);
        if (error) {
            // The reader's text names no tag: a tag it does not take is said with its name.
            const std::string note = read ? C_WavFileCodecInfo::RefusedTagNote(format.formatTag) : "";
            *error = e.what() + (note.empty() ? "" : " (" + note + ")");
        }
        // Set to the record's bits per sample whenever the record reads, whatever its tag.
        if (refusedBits) *refusedBits = read ? format.bitsPerSample : 0;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    return nullptr;
}

}  // namespace

// The path forms open the file once here; the wave and, on a refusal, its bits per sample are
// read from that one file. A file that cannot be opened is refused by C_WavFile with its message.
WavFilePtr OpenWavWithData(const std::string& path, std::string* error, int* refusedBits) {
    const platform::OpenedFilePtr file = platform::OpenedFile::Open(path);
    // When the path does not open, C_WavFile still gets the path itself, so its own message
    // reaches *error.
    if (!file)
        return OpenWav(
            file, [&](C_WavFile& wave) { return wave.OpenWithData(path.c_str(), 0); }, error, refusedBits);
    return OpenWavWithData(file, error, refusedBits);
}

WavFilePtr OpenWavWithData(const platform::OpenedFilePtr& file, std::string* error, int* refusedBits) {
    return OpenWav(
        file, [&](C_WavFile& wave) { return wave.OpenWithData(file, 0); }, error, refusedBits);
}

WavFilePtr OpenWavEvents(const std::string& path, std::string* error, int* refusedBits) {
    const platform::OpenedFilePtr file = platform::OpenedFile::Open(path);
    if (!file)
        return OpenWav(
            file, [&](C_WavFile& wave) { return wave.OpenWithEvents(path.c_str()); }, error, refusedBits);
    return OpenWavEvents(file, error, refusedBits);
}

WavFilePtr OpenWavEvents(const platform::OpenedFilePtr& file, std::string* error, int* refusedBits) {
    return OpenWav(
        file, [&](C_WavFile& wave) { return wave.OpenWithEvents(file); }, error, refusedBits);
}

int ReadWavBitsPerSample(const std::string& path) {
    const platform::OpenedFilePtr file = platform::OpenedFile::Open(path);
    return file ? ReadWavBitsPerSample(*file) : 0;
}

bool ReadWavFormatRecord(const platform::OpenedFile& file, S_WaveFormat* format) {
    C_RiffFile riff;
    if (!riff.ReadStream(file.Stream(), "WAVE")) return false;
    C_RiffChunk* fmt = riff.FindChunk("fmt ");
    uint8_t record[S_WaveFormat::kSize];
    // A chunk shorter than the fixed record is refused rather than read in part.
    if (!fmt || fmt->GetLength() < sizeof record || !fmt->ReadData(record, sizeof record, 0)) return false;
    *format = S_WaveFormat::FromBytes(record);
    return true;
}

int ReadWavBitsPerSample(const platform::OpenedFile& file) {
    S_WaveFormat format;
    return ReadWavFormatRecord(file, &format) ? format.bitsPerSample : 0;
}
