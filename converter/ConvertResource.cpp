#include "ConvertResource.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include <json/json.h>

#include "audio/model/AdpcmWavReaders.h"
#include "audio/model/ResType.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "audio/model/WavSlices.h"
#include "buildoutput/OutputRules.h"
#include "common/CUDllFile.h"
#include "common/CUMessage.h"
#include "common/LeBytes.h"
#include "common/TextFunctions.h"
#include "converter/AudioServices.h"
#include "converter/BuildInfo.h"
#include "converter/EncoderOutput.h"
#include "jobformats/EncoderParams.h"
#include "jobformats/FormatTable.h"
#include "converter/MelodyRoad.h"
#include "converter/ModuleStatInfoMgr.h"
#include "converter/OutsideEqualizer.h"
#include "converter/PreEmphasis.h"
#include "converter/SpeechGain.h"
#include "converter/UserEvents.h"
#include "converter/WrittenOverFile.h"
#include "interfaces/FormatInfoService.h"
#include "interfaces/VexilonServices.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"
#include "platform/SafeReplace.h"
#include "platform/TempFile.h"

namespace {

constexpr size_t kMaxPathBytes = 4096;
// The intermediate files are named after the resource in the job's folder, with a suffix of at
// most 32 bytes: a longer name is cut to this, so every such name stays within the 255 bytes file
// systems take (only the job reads those files).
constexpr size_t kLongestIntermediateStem = 200;
constexpr uint16_t kMelodyFormatCode = 2048;
constexpr int kEventWaveFormatId = 2;  // the event wave is a RIFF WAVE

constexpr const char* kEncoderFileName = "Ravelenc.so";
// The encoder's output in the job's folder, before it is published: this stem and the output's extension.
constexpr const char* kEncoderDraftStem = "encoded";
constexpr const char* kEncoderProcedure = "GenerateSpeechTempFile";
constexpr const char* kFormatInfoFileName = "Fmtquery.so";
constexpr const char* kFormatInfoCaption = "Fmtquery Reader";

using GenerateSpeechFn = int (*)(const char* source, const char* output, int silencePcmRange, int silenceLimitLength,
                                 int codec, void* encoderParams, platform::WindowHandle window);

enum E_MessageType : int { kInformation = 1, kWarning = 2, kError = 3 };

std::string ExtensionOf(const std::string& path) {
    const std::string name = ResourceFileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The pre-emphasis filter's samples read from a wave file and its results written into the
// data chunk of another, a pass at a time.
class C_PreEmphasisFiles : public I_PreEmphasisStream {
public:
    C_PreEmphasisFiles(C_WavSliceReader& in, std::FILE* out) : m_in(in), m_out(out) {}
    bool Read(int16_t* samples, size_t n) override { return m_in.Read(samples, static_cast<uint32_t>(n)); }
    bool Write(const int16_t* samples, size_t n) override { return WriteWavSamples(m_out, samples, n); }

private:
    C_WavSliceReader& m_in;
    std::FILE* m_out;
};

// The encoder component, loaded at the first job that needs it and kept for the process's later
// jobs, which would otherwise each map and link it afresh. Null when it does not load (tried again
// at the next job).
ModuleHandle SharedEncoder(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, ModuleHandle> loaded;
    const std::lock_guard<std::mutex> hold(mutex);
    ModuleHandle& module = loaded[path];
    if (!module) module = LoadDllLibrary(path.c_str(), nullptr, nullptr, 0);
    return module;
}

// The encoder's draft stays in the job's folder from one job to the next, for the encoder to write
// over (see RemoveIntermediates). Before the encoder runs, the head of a draft already there is
// written over with a mark of this job alone; a draft still marked after the encoder answered yes
// was not written by it, and the last job's file is never taken for this one's.
class C_DraftMark {
public:
    // Marks the draft at `path` when there is one; a draft that cannot be marked is removed.
    explicit C_DraftMark(const std::string& path) : m_path(path) {
        static std::atomic<uint64_t> jobs{0};
        std::memcpy(m_mark, "\0unwritn", 8);
        le::Put32(m_mark + 8, static_cast<uint32_t>(::getpid()));
        le::Put32(m_mark + 12, static_cast<uint32_t>(++jobs));
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) std::remove(path.c_str());
            return;
        }
        m_marked = ::pwrite(fd, m_mark, sizeof m_mark, 0) == static_cast<ssize_t>(sizeof m_mark);
        ::close(fd);
        if (!m_marked) std::remove(path.c_str());
    }

    // True when the draft still begins with this job's mark.
    bool StillMarked() const {
        if (!m_marked) return false;
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        uint8_t head[sizeof m_mark] = {};
        const bool same = ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
                          std::memcmp(head, m_mark, sizeof head) == 0;
        ::close(fd);
        return same;
    }

private:
    std::string m_path;
    uint8_t m_mark[16] = {};
    bool m_marked = false;
};

// The calling thread's folder for the intermediate files of its jobs, made at its first job and
// removed with the thread (for the main thread, when the process ends). A thread converts one
// job at a time and each job removes its files when it ends, while every thread and every
// converter process has a folder of its own, so parallel jobs on one resource (or on resources of
// one name) never meet, and a killed converter leaves nothing beside the user's files. Null, with
// the reason, when no folder can be made.
const platform::TempDirectory* JobWorkFolder(std::string* why) {
    thread_local std::optional<platform::TempDirectory> folder;
    std::error_code ec;
    if (!folder || !std::filesystem::is_directory(folder->path(), ec))
        folder = platform::TempDirectory::Create(kWorkFolderPrefix + std::to_string(::getpid()) + "-", why);
    return folder ? &*folder : nullptr;
}

// One job through the pipeline. The destructor removes every intermediate file, so each way out
// of Run leaves the resource's folder as it was apart from the output.
class C_ResourceConversion {
public:
    C_ResourceConversion(const std::string& componentFolder, platform::WindowHandle window, C_MergeROMLocator* context,
                         C_PrjStatResInfo* record)
        : m_folder(componentFolder),
          m_window(window),
          m_context(context),
          m_record(record),
          m_resource(record->GetName()) {}

    ~C_ResourceConversion() { RemoveIntermediates(); }

    int Run(const std::string& outputFolder, std::string& outputPath, uint16_t& formatCode);

private:
    void Post(int type, const std::string& text) const { OutputCUMessage(m_window, type, text.c_str(), nullptr, 0); }
    std::string Intermediate(const char* suffix) const { return m_base + suffix; }

    void SetDefaults();
    int ChooseBitRate(const S_FormatEntry& entry, std::string& prefix, std::string& outputPath);
    bool QueryFormatInfoService() const;
    bool ColourEvents();
    bool LedPwmEventWave();
    // Warns that a chunk stopped the load of the `.WIO` source, naming it and, for a refused
    // curve record, the record and its fault.
    void PostDamagedChunk(I_VXLContentMgr& content, const std::string& name) const;
    void Equalizer();
    bool Resampling();
    // Writes the resampling step's copy that the steps so far could do without.
    void WriteUnwrittenCopy();
    void PreEmphasis();
    // How the pre-emphasis went when run on the files.
    enum class E_Streamed { NotStreamable, Skipped, Done, Failed };
    // The pre-emphasis of a plain 16-bit PCM mono source without holding its samples: read from
    // the source and written into output while the filter runs, output becoming the current
    // source when it is complete. Any other sound is NotStreamable: RewriteSamples takes it.
    E_Streamed StreamPreEmphasis(const std::string& output, const std::function<bool(I_WavData*)>& accept,
                                 bool shifted);
    void Gain();
    bool CheckEvents(int codec);
    bool Encode(int codec, const std::string& outputPath, uint16_t& formatCode);
    void Melody(const std::string& outputPath, uint16_t& formatCode);
    // Where the output is built before it takes its name: the output's file name in the job's folder.
    std::string Draft(const std::string& outputPath) const;
    // Gives outputPath the draft, fixed up in `mode` with its companions, in one safe replace;
    // false with why (`unreadable` when the draft cannot be read).
    bool Publish(const std::string& draft, const std::string& outputPath, uint16_t& code, int mode,
                 const std::string& unreadable, std::string* why) const;
    // The failure line, and the reason on the line after it (the resource's file name first).
    void PostFailure(const std::string& line, const std::string& reason) const;
    // Says why the output cannot be written at its name (a FIFO or a device there, a name longer
    // than the file system takes, or a job's source or a file of the tool project there by the
    // run's output rules) with the road's failure line, before any step runs; false then.
    bool OutputWritable(const std::string& outputPath, const char* road) const;
    static std::string WideSamplesReason(int bits);
    // Why the current source does not open as a sound, from the reader's refusal of it.
    std::string SourceRefusal(const std::string& refusal, int refusedBits) const;
    // Why the melody road refused the resource when it is no MIDI file at all; "" otherwise.
    std::string MelodyRefusal() const;
    // Opens the current source; when `accept` agrees, mixes it to 16-bit mono, lets `process`
    // change the samples (little-endian 16-bit, in the sound's own buffer), saves the result as
    // WAV at output and makes that the current source. False (nothing written) when the source
    // does not open or the step does not apply.
    bool RewriteSamples(const std::string& output, const std::function<bool(I_WavData*)>& accept,
                        const std::function<void(uint8_t*, size_t)>& process);
    void RemoveIntermediates();

    I_SynthLibConfigInfoMgr* SynthConfig() const;
    I_VexilonPinMapInfoMgr* PinMap(I_ModuleStatInfoMgr* moduleInfo) const;

    const std::string m_folder;
    const platform::WindowHandle m_window;
    C_MergeROMLocator* const m_context;
    C_PrjStatResInfo* const m_record;
    const std::string m_resource;
    // The thread's work folder and, inside it, the resource's name without extension: every
    // intermediate file is that stem plus its suffix.
    std::string m_base;

    S_EncoderParams m_params{};
    int32_t m_silencePcmRange = 0;
    int32_t m_silenceLimitLength = 10;
    int32_t m_reservedWord = 0;  // BuildInfo word 10: kept, never read
    int32_t m_wioPinSource = 1;  // BuildInfo word 11: 1 the job's pins for .WIO sources, else the file's own
    std::string m_source;
    // The file m_source is an unwritten copy of, while the copy is not needed as a file: opened
    // once, and every step that reads it before the copy is written reads it from here.
    platform::OpenedFilePtr m_unwrittenCopyOf;
    std::string m_equalizerOutput;
    S_UserEventCheck m_eventCheck;
    ModuleHandle m_encoder = nullptr;
    // The encoder's file, kept (empty) for the thread's next job when this one ends.
    std::string m_encoderDraft;
    // The file this job wrote over in place, kept as the folder's spare file when the job ends.
    std::string m_writtenOver;
    bool m_melodyDone = false;
    // Why the resampling step wrote no copy, where it knows ("" otherwise).
    std::string m_resampleRefusal;
};

I_SynthLibConfigInfoMgr* C_ResourceConversion::SynthConfig() const {
    I_ModuleStatInfoMgr* info = m_context ? m_context->GetModuleInfo() : nullptr;
    void* sub = nullptr;
    if (!info || !info->GetSubInterface(kSubSynthLibConfig, &sub)) return nullptr;
    return static_cast<I_SynthLibConfigInfoMgr*>(sub);
}

I_VexilonPinMapInfoMgr* C_ResourceConversion::PinMap(I_ModuleStatInfoMgr* moduleInfo) const {
    void* sub = nullptr;
    if (!moduleInfo || !moduleInfo->GetSubInterface(kSubVexilonPinMap, &sub)) return nullptr;
    return static_cast<I_VexilonPinMapInfoMgr*>(sub);
}

void C_ResourceConversion::SetDefaults() {
    m_params = DefaultEncoderParams();
    m_params.loop = m_record->GetConvertParams()->loop;
    m_params.keepSerialLed = m_context ? m_context->GetKeepSerialLed() : 0;
    m_params.format67 = m_record->GetFormat() == 67 ? 1 : 0;
    if (I_SynthLibConfigInfoMgr* synth = SynthConfig()) {
        const int condition = synth->GetSetSilenceCondition();
        if (condition) {
            m_silencePcmRange = synth->GetSilencePCMRange();
            m_silenceLimitLength = synth->GetSilenceLimitLength();
        }
        m_params.silenceCondition = condition;
    }
    const std::string project = m_context ? m_context->GetProjectPath() : std::string();
    int32_t choice = m_context ? m_context->GetTempListChoice() : 0;
    if (!ReadBuildInfo(&m_params, FolderOfPath(project) + kBuildInfoFileName, &m_silencePcmRange, &m_silenceLimitLength,
                       &m_reservedWord, &m_wioPinSource, &choice))
        m_params.alternateCodes28 = 1;
    // Word 15 decides which temp-file list the context empties when the run ends.
    if (m_context) m_context->SetTempListChoice(choice);
}

// Takes the job's bit rate into the row's field (or the field's default into the job) and checks
// it. Answers 1, or 0 after posting the range error.
int C_ResourceConversion::ChooseBitRate(const S_FormatEntry& entry, std::string& prefix, std::string& outputPath) {
    S_ConvertParams* job = m_record->GetConvertParams();
    const std::string name = ResourceBaseName(m_resource);
    if (entry.rule == E_BitRateRule::None) {
        outputPath = prefix + entry.extension;
        return 1;
    }
    float field = GetBitRate(m_params, entry);
    if (entry.codec != 47 || QueryFormatInfoService()) {
        if (job->bitRate == 0.0f) job->bitRate = field;
        else field = job->bitRate;
        SetBitRate(m_params, entry, field);
    }
    if (entry.rule == E_BitRateRule::QxvFixed) {
        const std::string extension = QxvExtension(field);
        outputPath = prefix + extension;
        if (extension.empty()) {
            Post(kError, BitRateRangeMessage(entry, name));
            return 0;
        }
        return 1;
    }
    outputPath = prefix + entry.extension;
    // Written this way round so that a NaN (a bit pattern from "BuildInfo.bin") is out of range.
    if (!(field >= entry.low && field <= entry.high)) {
        Post(kError, BitRateRangeMessage(entry, name));
        return 0;
    }
    return 1;
}

// Whether the format-information service takes the job's QXS bit rate: the length of the bit-rate
// text it gives for format 61. A missing component or procedure shows the library's failure box
// and answers false, and the encoder's QXS rate stands.
bool C_ResourceConversion::QueryFormatInfoService() const {
    const std::string path = m_folder + kFormatInfoFileName;
    ModuleHandle module = LoadDllLibrary(path.c_str(), kFormatInfoCaption, m_window, 1);
    if (!module) return false;
    size_t length = 0;
    auto create = reinterpret_cast<FmtqueryCreateFn>(
        GetDllProcAddress(module, kFmtqueryCreateProcedure, kFormatInfoCaption, m_window, 1));
    if (I_FmtqueryService* service = create ? create() : nullptr) {
        if (I_FmtqueryFormat* format = service->GetFormat(kQxsFormat)) {
            const char* text = format->GetBitRateText();
            length = text ? std::strlen(text) : 0;
        }
        service->Release();
    }
    FreeDllLibrary(module);
    return length != 0;
}

bool C_ResourceConversion::ColourEvents() {
    I_VexilonPinMapInfoMgr* pins = PinMap(m_context ? m_context->GetModuleInfo() : nullptr);
    if (!pins || pins->GetEnableColorEvent() != 1) return true;
    std::unique_ptr<I_VXLContentMgr> content = CreateVXLContentMgr();
    if (content->LoadWioFile(m_source.c_str(), 0, 0, 0, nullptr) != 0) return true;
    content->ApplyColorEvents(pins);
    const std::string output = Intermediate(kColorEventSuffix);
    if (content->ConvertToEventWave(kEventWaveFormatId, output.c_str(), pins->PrepareCurveRecords(), m_silencePcmRange,
                                    m_silenceLimitLength, pins) == 0) {
        m_source = output;
        FindSldFile(m_source, m_record);
    }
    return true;
}

void C_ResourceConversion::PostDamagedChunk(I_VXLContentMgr& content, const std::string& name) const {
    const std::string record = content.GetRefusedRecord();
    Post(kWarning, StringFormat("The \"%s\" chunk of %s is damaged and was not used%s.", content.GetFailedChunk(),
                                name.c_str(), record.empty() ? "" : (": " + record).c_str()));
}

bool C_ResourceConversion::LedPwmEventWave() {
    if (strcasecmp(ExtensionOf(m_source).c_str(), ".WIO") != 0) return true;
    std::unique_ptr<I_VXLContentMgr> content = CreateVXLContentMgr();
    const std::string output = Intermediate(kEventWaveSuffix);
    std::unique_ptr<C_ModuleStatInfoMgr> ownPins;
    I_VexilonPinMapInfoMgr* pins = nullptr;
    const std::string name = ResourceBaseName(m_resource);
    if (m_wioPinSource == 1) {
        const int loaded = content->LoadWioFile(m_source.c_str(), 0, 0, 0, nullptr);
        if (loaded == 1) {
            Post(kError, "The file can't load successfully because not enough memory.");
            if (*content->GetRefusedRecord())
                Post(kError, StringFormat("The \"WIOD\" chunk of %s holds a curve record the curve rules refuse: %s.",
                                          name.c_str(), content->GetRefusedRecord()));
            return false;
        }
        pins = PinMap(m_context ? m_context->GetModuleInfo() : nullptr);
        // Pin settings the job's pins could not take leave nothing to convert with: named here,
        // rather than by the missing file of a later step.
        if (const auto* map = dynamic_cast<C_VexilonPinMapInfoMgr*>(pins); map && !map->LoadRefusal().empty()) {
            Post(kError, StringFormat("%s cannot convert: the job's pin settings refuse %s.", name.c_str(),
                                      map->LoadRefusal().c_str()));
            return false;
        }
        // A chunk that stopped the load is named, and what loaded converts, as with the file's
        // own pins.
        const bool damaged = loaded != 0 && *content->GetFailedChunk();
        if (damaged) PostDamagedChunk(*content, name);
        if (loaded == 0 || damaged) {
            content->ConvertToEventWave(kEventWaveFormatId, output.c_str(),
                                        pins ? pins->PrepareCurveRecords() : nullptr, 0, 0, pins);
            FindSldFile(output, m_record);
        }
    } else {
        // The file's own pins: whatever loaded converts; a chunk that stopped the load is named.
        ownPins = std::make_unique<C_ModuleStatInfoMgr>();
        if (content->LoadWioFile(m_source.c_str(), 0, 0, 0, ownPins.get()) != 0 && *content->GetFailedChunk())
            PostDamagedChunk(*content, name);
        pins = PinMap(ownPins.get());
        UpgradePinPwmTypes(pins);
        content->ConvertToEventWave(kEventWaveFormatId, output.c_str(), pins ? pins->PrepareCurveRecords() : nullptr, 0,
                                    0, pins);
        FindSldFile(output, m_record);
    }
    m_source = output;
    return true;
}

void C_ResourceConversion::Equalizer() {
    S_ConvertParams* params = m_record->GetConvertParams();
    if (params->eq != 1) return;
    const std::string settings = m_record->GetEqSettingsPath();
    if (settings.empty() || !FileExists(settings)) {
        Post(kWarning, "Can't find user setting file to apply EQ parameter.(" + settings + ")");
        return;
    }
    m_equalizerOutput = m_base + kEqualizerSuffix + ExtensionOf(m_source);
    if (RunEqualizerProgram(m_folder + kEqualizerProgram, settings, params->eqIndex, m_source, m_equalizerOutput,
                            m_window))
        m_source = m_equalizerOutput;
}

// False, after posting the error, when the job's target rate cannot be encoded, its volume
// boost is out of range (the boost is applied later, by Gain) or its source claims more channels
// than a job takes.
bool C_ResourceConversion::Resampling() {
    const int targetRate = m_record->GetConvertParams()->reSmp;
    const std::string name = ResourceBaseName(m_resource);
    std::string refused = ResampleRangeMessage(name, targetRate);
    if (refused.empty()) refused = BoostRangeMessage(name, m_record->GetConvertParams()->bstVol);
    if (!refused.empty()) {
        Post(kError, refused);
        return false;
    }
    // A channel count no step could afford, or a sound longer than the WAV files the steps hand
    // on can hold, is refused from the header, before a sample is read.
    platform::OpenedFilePtr source = platform::OpenedFile::Open(m_source);
    refused = source ? ChannelRangeMessage(name, WaveChannelCount(*source)) : "";
    uint32_t headerRate = 0, frameBytes = 0;
    const int64_t frames = source ? WavePcmFrameCount(*source, &headerRate, &frameBytes) : -1;
    if (refused.empty() && frames >= 0)
        refused = DataSizeRangeMessage(name, PreparedDataBytes(frames, frameBytes, headerRate, targetRate));
    if (!refused.empty()) {
        Post(kError, refused);
        return false;
    }
    const std::string output = Intermediate(kResampleSuffix);
    int sourceRate = 0;
    if (m_context && LoadAudioServices(m_context, m_folder, m_window)) {
        // A plain 16-bit PCM file at the rate asked for would only be copied: the copy is written
        // when a step needs it as a file, and the steps that read its samples read the source.
        if (source && IsPlainPcm16Wave(*source, &sourceRate) && (targetRate == 0 || targetRate == sourceRate))
            m_unwrittenCopyOf = std::move(source);
        else ResampleWavFile(m_context, m_source, output, targetRate, &sourceRate, &m_resampleRefusal);
    }
    if (m_context) ReleaseAudioServices(m_context);
    if (sourceRate) m_record->GetConvertParams()->currentSampleRate = sourceRate;
    m_source = output;
    return true;
}

void C_ResourceConversion::WriteUnwrittenCopy() {
    if (!m_unwrittenCopyOf) return;
    // The file the resampling step would have written for the same rate, written here by the
    // same WAV classes: the samples are read from the source a piece at a time rather than held,
    // and a file of the job's own folder needs no flush to the disk.
    try {
        C_WavFile copy;
        if (!copy.OpenLeavingSamples(m_unwrittenCopyOf) || !copy.SaveAs(RT_WAV, m_source.c_str()))
            std::remove(m_source.c_str());
    } catch (const std::exception&) {
        std::remove(m_source.c_str());
    }
    m_unwrittenCopyOf.reset();
}

bool C_ResourceConversion::RewriteSamples(const std::string& output, const std::function<bool(I_WavData*)>& accept,
                                          const std::function<void(uint8_t*, size_t)>& process) {
    WavFilePtr file = m_unwrittenCopyOf ? OpenWavWithData(m_unwrittenCopyOf) : OpenWavWithData(m_source);
    if (!file) return false;
    I_WavData* sound = file->GetWavData();
    if (!accept(sound)) return false;
    if (!sound->MixToMono() || !sound->ConvertFormatInPlace(16, 16, 1, nullptr)) return false;
    process(sound->GetSampleData(), sound->GetWavInfo()->GetSampleCount());
    if (!file->SaveAs(RT_WAV, output.c_str())) {
        std::remove(output.c_str());
        return false;
    }
    m_source = output;
    m_unwrittenCopyOf.reset();
    return true;
}

C_ResourceConversion::E_Streamed C_ResourceConversion::StreamPreEmphasis(const std::string& output,
                                                                         const std::function<bool(I_WavData*)>& accept,
                                                                         bool shifted) {
    WavFilePtr file = m_unwrittenCopyOf ? OpenWavEvents(m_unwrittenCopyOf) : OpenWavEvents(m_source);
    if (!file) return E_Streamed::NotStreamable;
    I_WavData* sound = file->GetWavData();
    I_WavInfo* info = sound->GetWavInfo();
    if (file->GetFormatTag() != C_WavFileCodecInfo::kTagPcm || info->GetChannels() != 1 ||
        info->GetBitsPerSample() != 16 || info->GetContainerBits() != 16 || !info->IsSigned())
        return E_Streamed::NotStreamable;
    if (!accept(sound)) return E_Streamed::Skipped;
    // The samples from the file the sound was read from (a deciphered copy when there is one).
    C_WavSliceReader samples;
    if (!samples.Open(file->GetOpenedFile()) || samples.Channels() != 1 || samples.Bits() != 16 ||
        samples.Count() == 0 || uint64_t{samples.Count()} * 2 != sound->GetDataSize())
        return E_Streamed::NotStreamable;
    bool started = false;
    std::FILE* written = OpenWrittenOver(FolderOfPath(m_base), output);
    if (written) m_writtenOver = output;
    bool saved = written && file->SaveStreamedTo(written, sound->GetDataSize(), [&](std::FILE* out) {
        started = true;
        C_PreEmphasisFiles files(samples, out);
        return ApplyPreEmphasisStream(files, samples.Count(), shifted);
    });
    if (written && !CloseWrittenOver(written)) saved = false;
    if (!saved) {
        std::remove(output.c_str());
        // Refused before any sample was filtered: the whole sound in memory may still do.
        return started ? E_Streamed::Failed : E_Streamed::NotStreamable;
    }
    m_source = output;
    m_unwrittenCopyOf.reset();
    return E_Streamed::Done;
}

void C_ResourceConversion::PreEmphasis() {
    // A looped sound and the format without pre-emphasis skip it whatever the sound: the
    // source is not opened for it then.
    if (m_record->GetConvertParams()->loop == 1 || m_record->GetFormat() == kNoPreEmphasisFormat) return;
    const S_BuilderSettings settings = ReadBuilderSettings(m_folder);
    const auto accept = [&](I_WavData* sound) {
        return !(sound->GetWavInfo()->GetSampleRate() == 16000 && settings.skipPreemphasize == 1);
    };
    const std::string output = Intermediate(kPreEmphasisSuffix);
    const bool shifted = settings.shift12PCM != 0;
    if (StreamPreEmphasis(output, accept, shifted) != E_Streamed::NotStreamable) return;
    RewriteSamples(output, accept,
                   [&](uint8_t* samples, size_t count) { ApplyPreEmphasisToLeSamples(samples, count, shifted); });
}

void C_ResourceConversion::Gain() {
    double dB = m_record->GetConvertParams()->bstVol;
    if (I_SynthLibConfigInfoMgr* synth = SynthConfig()) {
        if (synth->GetEnableSpeechDBAdjustment() == 1) dB = synth->GetSpeechDBAdjustmentValue();
    }
    if (dB == 0.0) return;
    const double factor = std::pow(10.0, dB / 20.0);
    RewriteSamples(
        Intermediate(kGainSuffix), [](I_WavData*) { return true; },
        [&](uint8_t* samples, size_t count) {
            std::vector<int16_t> pcm(count);
            for (size_t i = 0; i < count; ++i) pcm[i] = static_cast<int16_t>(le::Get16(samples + 2 * i));
            ApplyGain(pcm.data(), factor, count);
            for (size_t i = 0; i < count; ++i) le::Put16(samples + 2 * i, static_cast<uint16_t>(pcm[i]));
        });
}

bool C_ResourceConversion::CheckEvents(int codec) {
    int checkCodec = codec;
    if (m_params.alternateCodes28 == 1 && codec == 64) checkCodec = 160;
    if (m_params.alternateCodes28 == 1 && codec == 47) checkCodec = 32;
    const E_UserEventCheck answer = CheckUserEventIndices(m_source, checkCodec, &m_eventCheck);
    const std::string file = ResourceFileName(m_resource);
    if (answer == kEventMainIndexOutOfRange) {
        Post(kError, "User event index out of range in " + file + " !!!(range:0-255)");
        return false;
    }
    if (answer == kEventSubIndexOutOfRange) {
        Post(kError, "User event sub-index out of range in " + file + " !!!(range:0-" +
                         std::to_string(m_eventCheck.subIndexLimit) + ")");
        return false;
    }
    if (codec == 7 && m_params.printEstimate == 1) {
        const uint32_t d = m_eventCheck.dataSize;
        Post(kInformation, StringFormat("MD4 format: Estimate encoding time is %d.%d sec. !",
                                        static_cast<int>(d / 4800), static_cast<int>((d / 480) % 10)));
    }
    return true;
}

bool C_ResourceConversion::Encode(int codec, const std::string& outputPath, uint16_t& formatCode) {
    const std::string encoderPath = m_folder + kEncoderFileName;
    if (!m_encoder) {
        Post(kError, "Cannot load " + encoderPath);
        return false;
    }
    const std::string fileName = ResourceFileName(m_resource);
    const auto fail = [&](const std::string& reason) {
        if (m_window) PostFailure("Convert " + fileName + " to target format Fail!!!", reason);
        return false;
    };

    if (*m_record->GetSerialLedPath() && FileExists(m_record->GetSerialLedPath())) {
        MoveSldFile(m_source, m_record);
        if (m_params.keepSerialLed == 0) std::remove(m_record->GetSerialLedPath());
    }

    int refusedBits = 0;
    std::string refusal;
    WavFilePtr file = OpenWavEvents(m_source, &refusal, &refusedBits);
    if (!file) {
        if (refusedBits > 16) Post(kError, std::string("Sample resolution not support: ") + m_resource);
        return fail(SourceRefusal(refusal, refusedBits));
    }
    I_WavData* sound = file->GetWavData();
    I_CUList<I_ActionEvent>* events = sound->GetActionEventMgr()->GetEventList();
    if (events && events->GetCount() > 0) {
        I_ActionEventMgr* own = m_record->GetActionEventMgr();
        own->ClearEvents();
        own->AppendEvents(events);
        Json::Value list(Json::arrayValue);
        for (int i = 0; i < events->GetCount(); ++i) {
            I_ActionEvent* e = events->GetAt(i);
            Json::Value item(Json::objectValue);
            item["Pos"] = Json::UInt(e->GetSamplePos());
            item["Time"] = Json::UInt(static_cast<uint32_t>(e->GetTimeMs()));
            item["Desc"] = e->GetName() ? e->GetName() : "";
            item["MIx"] = Json::UInt(static_cast<uint32_t>(e->GetMainIndex()));
            item["SIx"] = Json::UInt(static_cast<uint32_t>(e->GetSubIndex()));
            item["Splr"] = Json::UInt(static_cast<uint32_t>(e->GetSampleRate()));
            list.append(item);
        }
        Json::Value result(Json::objectValue);
        result["Evts"] = list;
        if (m_window) platform::SendMessage(m_window, UWM_CU_MESSAGE, reinterpret_cast<platform::WPARAM>(&result), 0);
    }
    I_WavInfo* info = sound->GetWavInfo();
    m_record->GetConvertParams()->currentSampleRate = static_cast<int32_t>(info->GetSampleRate());
    if (info->GetBitsPerSample() > 16) {
        Post(kError, std::string("Sample resolution not support: ") + m_resource);
        return fail(WideSamplesReason(static_cast<int>(info->GetBitsPerSample())));
    }
    file.reset();

    // The encoder writes a draft in the job's folder; the output takes the draft with its fixed-up
    // header and its companions in one safe replace, so a killed converter leaves the old output
    // or the new one there, never the encoder's own form or half a file. Every job of the thread
    // has the draft under one name: the encoder writes over the file the job before left rather
    // than making a new one each time.
    const std::string draft = FolderOfPath(m_base) + kEncoderDraftStem + ExtensionOf(outputPath);
    m_encoderDraft = draft;
    auto generate =
        reinterpret_cast<GenerateSpeechFn>(GetDllProcAddress(m_encoder, kEncoderProcedure, nullptr, nullptr, 0));
    const C_DraftMark mark(draft);
    if (!generate) return fail("the encoder " + encoderPath + " has no procedure " + kEncoderProcedure);
    if (!generate(m_source.c_str(), draft.c_str(), m_silencePcmRange, m_silenceLimitLength, codec, &m_params, m_window))
        return fail("the encoder refused the sound");
    if (mark.StillMarked()) return fail("Cannot read the encoder output " + draft);

    uint16_t code = static_cast<uint16_t>(codec);
    const float qxv = m_params.bitRate96;
    if (codec == 96 && ((qxv > 0.699f && qxv < 0.701f) || (qxv > 0.799f && qxv < 0.801f))) code = 112;
    if (codec == 64) code = (m_params.alternateCodes32 == 1 || m_params.alternateCodes28 == 1) ? 160 : 64;
    if (codec == 47 && m_params.alternateCodes28 == 1) code = 32;
    // A file the fix-up cannot make sense of is no resource: it never reaches the output name.
    std::string notPublished;
    if (!Publish(draft, outputPath, code, codec == kPcmPackCodec ? kPublishAsIs : kFixCodecMode,
                 "Cannot read the encoder output " + draft, &notPublished))
        return fail(notPublished);
    formatCode = code;
    return true;
}

std::string C_ResourceConversion::Draft(const std::string& outputPath) const {
    return FolderOfPath(m_base) + ResourceFileName(outputPath);
}

bool C_ResourceConversion::Publish(const std::string& draft, const std::string& outputPath, uint16_t& code, int mode,
                                   const std::string& unreadable, std::string* why) const {
    std::string error;
    switch (PublishEncoderOutput(draft, outputPath, &code, mode, &m_params, &error,
                                 m_context ? m_context->GetOutputCommits() : nullptr)) {
    case E_FixResult::Fixed: return true;
    case E_FixResult::NotWritten: *why = OutputWriteFailure(outputPath, error); break;
    case E_FixResult::NotOpened:
    case E_FixResult::Bogus: *why = error.empty() ? unreadable : error; break;
    }
    return false;
}

void C_ResourceConversion::PostFailure(const std::string& line, const std::string& reason) const {
    Post(kError, line);
    if (!reason.empty()) Post(kError, ResourceFileName(m_resource) + ": " + reason);
}

bool C_ResourceConversion::OutputWritable(const std::string& outputPath, const char* road) const {
    std::string refusal = platform::ReplaceRefusal(outputPath, platform::E_AtLink::ReplaceLink);
    const buildoutput::C_OutputRules* rules = m_context ? m_context->GetOutputRules() : nullptr;
    if (refusal.empty() && rules) refusal = rules->WriteRefusal(outputPath);
    if (refusal.empty()) return true;
    if (m_window)
        PostFailure("Convert " + ResourceFileName(m_resource) + " to " + road + " Fail!!!",
                    OutputWriteFailure(outputPath, refusal));
    return false;
}

// The resource's name as the intermediate files' stem, cut to kLongestIntermediateStem bytes
// (before a UTF-8 character, never inside one).
std::string IntermediateStem(const std::string& resource) {
    const std::string name = ResourceBaseName(resource);
    return name.substr(0, Utf8PieceLength(name, 0, kLongestIntermediateStem));
}

std::string C_ResourceConversion::WideSamplesReason(int bits) {
    return std::to_string(bits) + " bits per sample; the chip formats take at most 16";
}

std::string C_ResourceConversion::SourceRefusal(const std::string& refusal, int refusedBits) const {
    if (refusedBits > 16) return WideSamplesReason(refusedBits);
    // A step before the encoder may have stopped on the resource without a word (its output then
    // missing): what the resource itself is refused for says more than the missing step's file.
    if (m_source != m_resource) {
        std::string own;
        int ownBits = 0;
        const WavFilePtr resource = OpenWavEvents(m_resource, &own, &ownBits);
        if (!resource) return ownBits > 16 ? WideSamplesReason(ownBits) : own;
        // A sound of no samples reads, but no step writes a file of it for the next to read.
        if (resource->GetWavData()->GetWavInfo()->GetSampleCount() == 0)
            return "the sound holds no samples: there is nothing to convert";
        // The resampling step says why it wrote no copy better than the copy's missing file.
        if (!m_resampleRefusal.empty()) return m_resampleRefusal;
    }
    return refusal.empty() ? "the sound cannot be read" : refusal;
}

void C_ResourceConversion::Melody(const std::string& outputPath, uint16_t& formatCode) {
    formatCode = kMelodyFormatCode;
    m_record->ClearEventsAndIndices();
    const std::string draft = Draft(outputPath);
    std::string why;
    if (ConvertMelodyResource(m_folder, draft, m_window, m_record, m_resource, m_base, &why)) {
        uint16_t code = kMelodyFormatCode;
        m_melodyDone = Publish(draft, outputPath, code, kFixMelodyMode, "Cannot read the melody output " + draft, &why);
        if (m_melodyDone) return;
    } else if (const std::string refusal = MelodyRefusal(); !refusal.empty()) {
        why = refusal;
    }
    if (m_window) PostFailure("Convert " + ResourceFileName(m_resource) + " to IMF format Fail!!!", why);
}

std::string C_ResourceConversion::MelodyRefusal() const {
    // A file of another kind says more than the step of the road that stopped on it; a MIDI file
    // the road failed on, or one that does not open, has the road's reason.
    const platform::OpenedFilePtr file = platform::OpenedFile::Open(m_resource);
    char head[4] = {};
    if (!file) return "";
    if (file->ReadAt(head, sizeof head, 0) != static_cast<int64_t>(sizeof head) ||
        std::memcmp(head, "MThd", sizeof head) != 0)
        return "not a Standard MIDI File: the melody format takes MIDI files";
    return "";
}

void C_ResourceConversion::RemoveIntermediates() {
    if (m_base.empty()) return;
    // The work folder is this job's alone until it ends: whatever a step left there goes, so the
    // thread's next job finds it empty but for the encoder's draft, which stays as it is for the
    // encoder to write over: a file written over costs the file system far less than one removed
    // and made anew, or one emptied (which some flush to the disk when next closed). A draft is
    // read only after the encoder has written it in the same job. The serial-LED file goes
    // wherever it went.
    // So does the spare file of the steps that write over one in place, and a file this job wrote
    // so becomes the spare.
    std::error_code ec;
    const std::string spare = FolderOfPath(m_base) + kSpareFileName;
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(FolderOfPath(m_base), ec))
        left.push_back(entry.path());
    const auto keep = [&](const std::filesystem::path& path) {
        return !std::filesystem::is_symlink(path, ec) && std::filesystem::is_regular_file(path, ec);
    };
    for (const std::filesystem::path& path : left) {
        if ((path.native() == m_encoderDraft || path.native() == spare) && keep(path)) continue;
        if (path.native() == m_writtenOver && KeepAsSpare(FolderOfPath(m_base), path.native())) continue;
        std::filesystem::remove_all(path, ec);
    }
    const std::string led = m_record->GetSerialLedPath();
    if (!led.empty() && led != m_resource && FileExists(led)) std::remove(led.c_str());
}

int C_ResourceConversion::Run(const std::string& outputFolder, std::string& outputPath, uint16_t& formatCode) {
    C_WavFileFormat::InstallFormatWriter();
    SetDefaults();
    m_source = m_resource;
    std::string why;
    const platform::TempDirectory* work = JobWorkFolder(&why);
    if (!work) {
        Post(kError, "Cannot make the job's folder for intermediate files: " + why);
        return 0;
    }
    m_base = work->path() + IntermediateStem(m_resource);

    std::string prefix = OutputPrefix(outputFolder, m_resource);
    if (prefix.size() + 8 >= kMaxPathBytes) {
        outputPath.clear();
        Post(kError, "Output path is too long: " + prefix.substr(0, 200) + "...");
        return 0;
    }
    const S_FormatEntry* entry = FindFormatEntry(m_record->GetFormat());
    if (!entry) {
        outputPath = prefix + ".bin";
        return 1;
    }
    if (entry->codec == kMelodyCodec) {
        outputPath = prefix + entry->extension;
        if (!OutputWritable(outputPath, "IMF format")) return 0;
        Melody(outputPath, formatCode);
        return m_melodyDone ? 1 : 0;
    }
    m_encoder = SharedEncoder(m_folder + kEncoderFileName);
    if (!ChooseBitRate(*entry, prefix, outputPath)) return 0;
    if (!OutputWritable(outputPath, "target format")) return 0;
    // 12-bit words that fit both readings are read in their low bits: said once, of the resource.
    if (ReadWavBitsPerSample(m_resource) == 12) {
        const WavFilePtr resource = OpenWavEvents(m_resource);
        if (resource && resource->BothTwelveBitReadingsFit())
            Post(kWarning, TwelveBitReadingWarning(ResourceFileName(m_resource)));
    }

    try {
        if (!ColourEvents() || !LedPwmEventWave()) return 0;
    } catch (const std::exception& e) {
        Post(kError, e.what());
        return 0;
    }
    Equalizer();
    if (!Resampling()) return 0;
    PreEmphasis();
    Gain();
    WriteUnwrittenCopy();
    if (!CheckEvents(entry->codec)) return 0;
    return Encode(entry->codec, outputPath, formatCode) ? 1 : 0;
}

}  // namespace

int ConvertResourceWith(const std::string& componentFolder, platform::WindowHandle window,
                        const std::string& outputFolder, C_MergeROMLocator* context, C_PrjStatResInfo* record,
                        std::string& outputPath, uint16_t& formatCode) {
    C_ResourceConversion conversion(componentFolder, window, context, record);
    return conversion.Run(outputFolder, outputPath, formatCode);
}

int ConvertResource(platform::WindowHandle window, const std::string& outputFolder, C_MergeROMLocator* context,
                    C_PrjStatResInfo* record, std::string& outputPath, uint16_t& formatCode) {
    return ConvertResourceWith(std::string(GetModuleFolder(1)), window, outputFolder, context, record, outputPath,
                               formatCode);
}
