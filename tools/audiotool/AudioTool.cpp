#include "AudioTool.h"

#include <charconv>
#include <cstring>
#include <cstdlib>
#include <exception>

#include "audio/dsp/PitchShift.h"
#include "audio/model/WavChunks.h"
#include "audio/model/WavFile.h"
#include "audio/registry/PitchShiftFile.h"
#include "audio/registry/WavFileFormat.h"
#include "converter/UserEvents.h"
#include "outside/Ravelenc/RavelencStreams.h"
#include "platform/OpenedFile.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

namespace audiotool {
namespace {

constexpr const char* kUsage =
    "usage: audiotool info FILE\n"
    "       audiotool convert IN ID OUT\n"
    "       audiotool decode IN OUT.wav\n"
    "       audiotool events IN.wav OUT.wav POS:MAIN:SUB...\n"
    "       audiotool pitch IN RATIO OUT [ID]\n";

// Releases a file object at the end of a command.
struct FileRef {
    I_WavFile* file;
    ~FileRef() {
        if (file) file->Release();
    }
};

bool ParseId(const std::string& text, int& id) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, id);
    return ec == std::errc() && p == end && id > 0;
}

// An output that cannot be replaced (a device, a FIFO, a socket, a folder) or that is the input
// itself is refused before anything is read or written.
bool OutputRefused(const std::string& in, const std::string& outPath, std::ostream& err) {
    const std::string why = platform::OutputRefusal(outPath, {in});
    if (!why.empty()) err << "audiotool: " << why << "\n";
    return !why.empty();
}

// True when the file starts as a RIFF container: a sound file of the registry's, not a converter
// output, whatever its header holds.
bool StartsWithRiff(const std::string& path) {
    const platform::OpenedFilePtr opened = platform::OpenedFile::Open(path);
    char tag[4] = {};
    return opened && opened->ReadAt(tag, sizeof tag, 0) == 4 && std::memcmp(tag, "RIFF", 4) == 0;
}

I_WavFile* OpenWithSamples(C_WavFileFormat& registry, const std::string& path, std::ostream& err) {
    I_WavFile* file = registry.Open(path.c_str(), 1, 0);
    if (!file) {
        std::string why = registry.GetLastError();
        // The reader's text names no tag it does not take: the tag is said with its name.
        S_WaveFormat format;
        const platform::OpenedFilePtr opened = why.empty() ? nullptr : platform::OpenedFile::Open(path);
        if (opened && ReadWavFormatRecord(*opened, &format))
            if (const std::string note = C_WavFileCodecInfo::RefusedTagNote(format.formatTag); !note.empty())
                why += " (" + note + ")";
        if (why.empty()) why = platform::NoRegularFileReason(path);
        err << "audiotool: cannot read " << path << ": " << (why.empty() ? "not a file of any supported format" : why)
            << "\n";
    }
    return file;
}

// A plain WAVE file is opened with its samples left in the file: a writer that reads the sound
// in pieces then reads them from there and the whole sound is never held; any other writer
// reads the samples when it first asks for them. Other files open through the registry.
I_WavFile* OpenForSaving(C_WavFileFormat& registry, const std::string& path, std::ostream& err) {
    if (registry.DetectFormat(path.c_str()) == RT_WAV) {
        auto* file = new C_WavFile;
        try {
            if (file->OpenLeavingSamples(path.c_str())) return file;
        } catch (const C_WavFormatError&) {
            // the registry's open below names the fault
        }
        file->Release();
    }
    return OpenWithSamples(registry, path, err);
}

void PrintChunks(I_WavData* sound, std::ostream& out) {
    void* p = nullptr;
    out << "chunks:";
    if (sound->GetInfo(1, &p) && p) out << " cue " << static_cast<I_WavDataCueInfo*>(p)->GetCount();
    if (sound->GetInfo(4, &p) && p) {
        auto* list = static_cast<I_WavDataListInfo*>(p);
        out << ", labels " << list->GetLabelCount() << ", ltxt " << list->GetTextCount();
    }
    if (sound->GetInfo(3, &p) && p) out << ", smpl loops " << static_cast<I_WavDataSamplerInfo*>(p)->GetLoopCount();
    if (sound->GetInfo(5, &p) && p) {
        auto* extra = static_cast<I_WavDataExtraChunkInfo*>(p);
        for (int i = 0; i < extra->GetCount(); ++i) {
            I_WavDataExtraChunk* chunk = extra->GetAt(i);
            const uint8_t* bytes = nullptr;
            out << ", " << ChunkIdText(chunk->GetChunkId()) << " (" << chunk->GetData(&bytes) << " bytes)";
        }
    }
    out << "\n";
}

int Info(const std::string& path, std::ostream& out, std::ostream& err) {
    C_WavFileFormat registry;
    const E_ResType detected = registry.DetectFormat(path.c_str());
    FileRef ref{OpenWithSamples(registry, path, err)};
    if (!ref.file) {
        // OpenWithSamples printed the reader's own reason; say so only when there was none.
        if (detected && registry.GetLastError().empty())
            err << "audiotool: format id " << detected << " is detected but cannot be read yet\n";
        return 1;
    }
    I_WavData* sound = ref.file->GetWavData();
    I_WavInfo* info = sound->GetWavInfo();
    out << "file: " << path << "\n";
    out << "format id: " << detected << " (opened as id " << ref.file->GetFormatId() << ")\n";
    out << "sample format: " << info->GetSampleRate() << " Hz, " << info->GetChannels() << " channel(s), "
        << info->GetBitsPerSample() << " bits in " << info->GetContainerBits() << "-bit containers, "
        << (info->IsSigned() ? "signed" : "unsigned") << "\n";
    if (const auto* wav = dynamic_cast<const C_WavFile*>(ref.file); wav && wav->BothTwelveBitReadingsFit())
        out << "Warning: " << TwelveBitReadingWarning(path) << "\n";
    out << "length: " << info->GetSampleCount() << " samples (" << info->GetDurationMs() << " ms)\n";

    I_ActionEventMgr* events = sound->GetActionEventMgr();
    I_CUList<I_ActionEvent>* eventList = events->GetEventList();
    const int eventCount = eventList ? eventList->GetCount() : 0;
    out << "events: " << eventCount << "\n";
    for (int i = 0; i < eventCount; ++i) {
        I_ActionEvent* e = eventList->GetAt(i);
        out << "  (" << e->GetMainIndex() << "," << e->GetSubIndex() << ") at sample " << e->GetSamplePos() << " ("
            << e->GetTimeMs() << " ms)\n";
    }
    I_CUList<I_ActionSilenceRegion>* regions = events->GetSilenceRegionList();
    const int regionCount = regions ? regions->GetCount() : 0;
    out << "silence regions: " << regionCount << "\n";
    for (int i = 0; i < regionCount; ++i) {
        I_ActionSilenceRegion* r = regions->GetAt(i);
        out << "  start " << r->GetStart() << ", length " << r->GetLength() << "\n";
    }
    PrintChunks(sound, out);
    return 0;
}

int Save(const std::string& in, int id, const std::string& outPath, std::ostream& out, std::ostream& err) {
    const auto format = static_cast<E_ResType>(id);
    if (!C_WavFileFormat::CanSave(format)) {
        err << "audiotool: format id " << id << " cannot be written\n";
        return 1;
    }
    if (OutputRefused(in, outPath, err)) return 1;
    C_WavFileFormat registry;
    FileRef ref{OpenForSaving(registry, in, err)};
    if (!ref.file) return 1;
    if (const std::string why = C_WavFileFormat::SaveRefusal(ref.file->GetWavData(), format); !why.empty()) {
        err << "audiotool: cannot write " << outPath << " as format id " << id << ": " << why << "\n";
        return 1;
    }
    try {
        if (!ref.file->GetWavData()->SaveAs(format, outPath.c_str())) {
            err << "audiotool: cannot write " << outPath << " as format id " << id << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        err << "audiotool: cannot write " << outPath << " as format id " << id << ": " << e.what() << "\n";
        return 1;
    }
    out << "wrote " << outPath << " (format id " << id << ")\n";
    return 0;
}

// A converter output (the fixed 12-byte header files) is not a registry format; it is read back
// through the encoder stand-in's own stream reader.
int Decode(const std::string& in, const std::string& outPath, std::ostream& out, std::ostream& err) {
    if (OutputRefused(in, outPath, err)) return 1;
    C_WavFileFormat registry;
    if (registry.DetectFormat(in.c_str())) return Save(in, RT_WAV, outPath, out, err);
    // ROM-bin blobs have no header test of their own; the registry's open steps still read them.
    if (I_WavFile* blob = registry.Open(in.c_str(), 0, 1)) {
        blob->Release();
        return Save(in, RT_WAV, outPath, out, err);
    }
    if (const std::string why = platform::NoRegularFileReason(in); !why.empty()) {
        err << "audiotool: cannot read " << in << ": " << why << "\n";
        return 1;
    }
    // A WAV the reader refuses (24 bits, rate 0, a tag it does not take) is refused with the
    // reader's reason, as `info` gives it, not read as a converter output.
    if (StartsWithRiff(in)) return Save(in, RT_WAV, outPath, out, err);
    std::string error;
    C_WavData* sound = LoadEncodedResource(in, &error);
    if (!sound) {
        err << "audiotool: cannot read " << in << ": not a file of any supported format, nor a converter output ("
            << error << ")\n";
        return 1;
    }
    const int saved = sound->SaveAs(RT_WAV, outPath.c_str());
    const uint32_t samples = sound->GetWavInfo()->GetSampleCount();
    const uint32_t rate = sound->GetWavInfo()->GetSampleRate();
    sound->Release();
    if (!saved) {
        err << "audiotool: cannot write " << outPath << "\n";
        return 1;
    }
    out << "wrote " << outPath << " (" << samples << " samples at " << rate << " Hz)\n";
    return 0;
}

bool ParseEvent(const std::string& text, unsigned long& pos, long& mainIndex, long& subIndex) {
    char* end = nullptr;
    pos = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != ':') return false;
    const char* next = end + 1;
    mainIndex = std::strtol(next, &end, 10);
    if (end == next || *end != ':') return false;
    next = end + 1;
    subIndex = std::strtol(next, &end, 10);
    return end != next && *end == '\0';
}

// Copies a WAV with user events added; they travel as cue labels.
int AddEvents(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (OutputRefused(args[1], args[2], err)) return 1;
    C_WavFileFormat registry;
    FileRef ref{OpenWithSamples(registry, args[1], err)};
    if (!ref.file) return 1;
    I_WavData* sound = ref.file->GetWavData();
    const uint32_t count = sound->GetWavInfo()->GetSampleCount();
    for (size_t i = 3; i < args.size(); ++i) {
        unsigned long pos = 0;
        long mainIndex = 0, subIndex = 0;
        if (!ParseEvent(args[i], pos, mainIndex, subIndex) || pos >= count) {
            err << "audiotool: bad event " << args[i] << " (POS:MAIN:SUB, POS below " << count << ")\n";
            return 2;
        }
        sound->GetActionEventMgr()->AddEventBySamplePos(static_cast<int>(mainIndex), static_cast<uint32_t>(pos), "",
                                                        static_cast<int>(subIndex));
    }
    if (!sound->SaveAs(RT_WAV, args[2].c_str())) {
        err << "audiotool: cannot write " << args[2] << "\n";
        return 1;
    }
    out << "wrote " << args[2] << " (" << args.size() - 3 << " events added)\n";
    return 0;
}

// Stretches a sound by whole pitch periods to about RATIO times its length.
int Pitch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    char* end = nullptr;
    const double ratio = std::strtod(args[2].c_str(), &end);
    int id = RT_WAV;
    if (end == args[2].c_str() || *end != '\0' || !(ratio > 0 && ratio <= 16)) {
        err << "audiotool: not a ratio above 0 and at most 16: " << args[2] << "\n";
        return 2;
    }
    if (args.size() == 5 && !ParseId(args[4], id)) {
        err << "audiotool: not a format id: " << args[4] << "\n";
        return 2;
    }
    if (OutputRefused(args[1], args[3], err)) return 1;
    C_PCMSimpleAlgorithm shifter;
    shifter.SetParameters(ratio, 40, 150, 1, 5, 10, 50.0);
    if (!PitchShiftFile(shifter, args[1].c_str(), args[3].c_str(), static_cast<E_ResType>(id), nullptr)) {
        err << "audiotool: cannot stretch " << args[1] << " into " << args[3] << "\n";
        return 1;
    }
    out << "wrote " << args[3] << " (format id " << id << ")\n";
    return 0;
}

}  // namespace

std::string ChunkIdText(const char* id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(id[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    C_WavFileFormat::InstallFormatWriter();
    try {
        if (args.size() == 2 && args[0] == "info") return Info(args[1], out, err);
        if (args.size() == 3 && args[0] == "decode") return Decode(args[1], args[2], out, err);
        if (args.size() >= 4 && args[0] == "events") return AddEvents(args, out, err);
        if ((args.size() == 4 || args.size() == 5) && args[0] == "pitch") return Pitch(args, out, err);
        if (args.size() == 4 && args[0] == "convert") {
            int id = 0;
            if (!ParseId(args[2], id)) {
                err << "audiotool: not a format id: " << args[2] << "\n" << kUsage;
                return 2;
            }
            return Save(args[1], id, args[3], out, err);
        }
    } catch (const std::exception& e) {
        err << "audiotool: " << e.what() << "\n";
        return 1;
    }
    err << kUsage;
    return 2;
}

}  // namespace audiotool
