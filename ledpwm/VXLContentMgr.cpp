/*
 * Opens a sound, normalises it to 16-bit mono, optionally crops it, and loads the curve, wizard,
 * multi-pin and wizard-info chunks it carries into the agent, the pin map and the wizard info.
 * LoadWioFile drives the order: curves first (or an empty agent when cropping), then the wizard
 * and multi-pin chunks only when module info is given, then the wizard info, whose palette finally
 * colours the pins. A failing chunk leaves its id in m_failedChunk, and GetRefusedRecord reads it.
 * The loaded sound's samples and rate then feed the colour-event builder and the file converter.
 */
#include "ledpwm/VXLContentMgr.h"

#include <cstring>

#include "ledpwm/VexilonPinMapInfoMgr.h"

#include <map>
#include <string>

#include "audio/model/WavChunks.h"
#include "audio/registry/WavFileFormat.h"
#include "ledpwm/ColorEvents.h"
#include "ledpwm/CurveDataHeaders.h"
#include "ledpwm/MultipinMask.h"
#include "ledpwm/VXLFileConverter.h"
#include "ledpwm/WizardChunk.h"

namespace {

constexpr int kExtraChunkInfo = 5;
constexpr int kDefaultSampleRate = 8000;

// The payload of an extra chunk of the sound, or null when the sound does not carry it.
const uint8_t* FindChunk(I_WavData* data, const char* id, uint32_t* length) {
    *length = 0;
    void* info = nullptr;
    if (!data || !data->GetInfo(kExtraChunkInfo, &info) || !info) return nullptr;
    I_WavDataExtraChunk* chunk = static_cast<I_WavDataExtraChunkInfo*>(info)->FindChunk(id);
    if (!chunk) return nullptr;
    const uint8_t* bytes = nullptr;
    *length = chunk->GetData(&bytes);
    if (!bytes) *length = 0;
    // A chunk that is present but has no bytes yields a non-null empty payload of length 0, so
    // callers can tell it apart from a missing chunk, which yields null.
    return bytes ? bytes : reinterpret_cast<const uint8_t*>("");
}

// Null when there is no module info or it does not offer the pin-map sub-interface.
I_VexilonPinMapInfoMgr* PinMapOf(I_ModuleStatInfoMgr* moduleInfo) {
    void* sub = nullptr;
    if (!moduleInfo || !moduleInfo->GetSubInterface(kSubVexilonPinMap, &sub)) return nullptr;
    return static_cast<I_VexilonPinMapInfoMgr*>(sub);
}

}  // namespace

unsigned int RegisterVXLClipboardFormat(const char* name) {
    // Ids of registered formats, as the system hands them out: from 0xC000 up, one per name.
    static std::map<std::string, unsigned int> formats;
    if (!name || !*name) return 0;
    // formats.size() is read before the insert, so the first name gets 0xC000 and the second
    // 0xC001; a repeated name keeps its first id and the new candidate is dropped.
    auto [it, added] = formats.try_emplace(name, 0xC000u + static_cast<unsigned int>(formats.size()));
    return it->second;
}

C_VXLContentMgr::C_VXLContentMgr() {
    m_presentation.SetDisplayEnabled(1);
    m_clipboardFormat = RegisterVXLClipboardFormat(kVXLClipboardFormatName);
    m_wizardInfo.SetSoundSource(this);
}

C_VXLContentMgr::~C_VXLContentMgr() {
    // m_data came from m_file, so only the file is released; m_data is just cleared.
    if (m_file) m_file->Release();
    m_file = nullptr;
    m_data = nullptr;
    ClearUndoRedoList();
}

void C_VXLContentMgr::ClearUndoRedoList() { m_undoRedo.RemoveAll(); }

int C_VXLContentMgr::GetSampleRate() {
    // Falls back to 8000 Hz when there is no sound or its rate is not positive.
    if (!m_data || !m_data->GetWavInfo()) return kDefaultSampleRate;
    const int rate = static_cast<int>(m_data->GetWavInfo()->GetSampleRate());
    return rate > 0 ? rate : kDefaultSampleRate;
}

// Two bytes per sample, because LoadWioFile converts every sound to 16-bit mono.
uint32_t C_VXLContentMgr::GetSampleCount() { return m_data ? m_data->GetDataSize() / 2 : 0; }

const char* C_VXLContentMgr::GetRefusedRecord() {
    // Only a failure in the curve chunk has a refused record; any other failure gives an empty
    // string.
    return std::strcmp(m_failedChunk, "WIOD") == 0 ? m_agent.GetRefusedRecord().c_str() : "";
}

int C_VXLContentMgr::Failed(const char* chunk, int result) {
    m_failedChunk = chunk;
    return result;
}

int C_VXLContentMgr::LoadWioFile(const char* path, int crop, int firstSample, int lastSample,
                                 I_ModuleStatInfoMgr* moduleInfo) {
    m_failedChunk = "";
    C_WavFileFormat registry;
    I_WavFile* file = path ? registry.Open(path, 1, 1) : nullptr;
    // Code 4 when the file cannot be opened or has no sound data; code 1 when cropping runs out of
    // memory.
    if (!file) return 4;

    I_WavData* data = file->GetWavData();
    if (!data || !data->GetWavInfo()) {
        file->Release();
        return 4;
    }
    data->MixToMono();
    data->ConvertFormatInPlace(16, 16, 1, nullptr);

    if (crop) {
        const int64_t count = data->GetDataSize() / 2;
        int64_t first = firstSample;
        int64_t last = lastSample;
        // Example: 1000 samples with the range 10..5000 become 10..999, so 990 samples are kept;
        // when last is not above first, nothing is cropped.
        if (last >= count - 1) last = count - 1;
        // A start before the sound would read ahead of the samples: the crop starts at the first.
        if (first < 0) first = 0;
        if (last > first) {
            // The kept samples are read from a clone, so the source stays valid while data's own
            // buffer is replaced.
            I_WavData* whole = data->Clone();
            if (!whole) {
                file->Release();
                return 1;
            }
            const bool kept = data->SetData(whole->GetSampleData() + first * 2,
                                            static_cast<uint32_t>((last - first + 1) * 2)) != nullptr;
            whole->Release();
            if (!kept) {
                file->Release();
                return 1;
            }
        }
    }

    // The old file is released only once the new sound is ready; an earlier failure leaves the old
    // file and data in place.
    if (m_file) m_file->Release();
    m_file = file;
    m_data = data;
    m_presentation.Attach(m_data);

    // A cropped sound starts with an empty agent instead of loading its curve chunk. A chunk
    // failure after this point still leaves the new file attached.
    int result = crop ? m_agent.Reset(1) : LoadCurveChunk(m_data, 0, 1.0);
    if (result != 0) return result;
    if (moduleInfo) {
        if ((result = LoadWizardChunk(m_data, moduleInfo)) != 0) return Failed("VXLW", result);
        if ((result = LoadMultiPinChunk(m_data, moduleInfo)) != 0) return Failed("MIOW", result);
    }
    if ((result = LoadWizardInfoChunk(m_data)) != 0) return Failed("VXLI", result);

    for (uint32_t pin = 0; pin < C_VXLCtrlCurveAgent::kPinCount; ++pin) {
        S_PaletteEntry entry{};
        // Only pins whose palette entry reads successfully get a colour, taken from the low 24
        // bits.
        if (m_wizardInfo.GetPaletteEntry(static_cast<uint8_t>(pin), &entry) == 0)
            m_agent.SetPinColor(pin, static_cast<int32_t>(entry.colour & 0xFFFFFF));
    }
    return 0;
}

int C_VXLContentMgr::LoadCurveChunk(I_WavData* data, int flag, double scale) {
    if (const int result = m_agent.Reset(1)) return result;
    uint32_t length = 0;
    const uint8_t* bytes = FindChunk(data, "WIOD", &length);
    // A sound without a curve chunk loads as success with an empty agent.
    if (!bytes) {
        m_agent.Reset(1);
        return 0;
    }
    C_VXLInfoFile file(m_agent, m_presentation);
    const int result = file.LoadChunkData(bytes, length, flag, scale);
    return result ? Failed("WIOD", result) : 0;
}

int C_VXLContentMgr::LoadWizardChunk(I_WavData* data, I_ModuleStatInfoMgr* moduleInfo) {
    uint32_t length = 0;
    const uint8_t* bytes = FindChunk(data, "VXLW", &length);
    if (!bytes) return 0;
    if (I_VexilonPinMapInfoMgr* pinMap = PinMapOf(moduleInfo)) {
        // The chunk names the pins it converts: every pin converted so far loses its curve first.
        const S_PinCurveRecord empty{};
        RewritePins(pinMap, [&](uint16_t, S_PinSettings&, const S_PinCurveRecord* record) -> const S_PinCurveRecord* {
            return record->convert == 0 ? nullptr : &empty;
        });
    }
    C_VXLWizardFile file(moduleInfo);
    return file.LoadChunkData(bytes, length, 0, 0, 1.0);
}

int C_VXLContentMgr::LoadMultiPinChunk(I_WavData* data, I_ModuleStatInfoMgr* moduleInfo) {
    uint32_t length = 0;
    const uint8_t* bytes = FindChunk(data, "MIOW", &length);
    // A missing multi-pin chunk counts as success.
    if (!bytes) return 0;
    C_VXLMultiPinReader reader(moduleInfo);
    return reader.Read(bytes, length);
}

int C_VXLContentMgr::LoadWizardInfoChunk(I_WavData* data) {
    // Reset first, so a sound without the chunk leaves no wizard info from an earlier file.
    m_wizardInfo.Reset();
    uint32_t length = 0;
    const uint8_t* bytes = FindChunk(data, "VXLI", &length);
    if (!bytes) return 0;
    return m_wizardInfo.Load(bytes, length);
}

int C_VXLContentMgr::ApplyColorEvents(I_VexilonPinMapInfoMgr* pinMap) {
    if (!m_data) return 0;
    const uint32_t count = GetSampleCount();
    C_VXLColorEventBuilder builder(&m_agent, m_data->GetActionEventMgr(), pinMap,
                                   static_cast<uint32_t>(GetSampleRate()), count ? count - 1 : 0);
    builder.Run();
    return 0;
}

int C_VXLContentMgr::ConvertToEventWave(int formatId, const char* outputPath, S_PinCurveRecord* records,
                                        int silencePcmRange, int silenceLimitLength, I_VexilonPinMapInfoMgr* pinMap) {
    // Code 7 when no sound is loaded.
    if (!m_data) return 7;
    C_VXLFileConverter converter;
    return converter.Convert(m_data, &m_agent, formatId, outputPath, records, silencePcmRange, silenceLimitLength,
                             pinMap, &m_wizardInfo);
}

std::unique_ptr<I_VXLContentMgr> CreateVXLContentMgr() { return std::make_unique<C_VXLContentMgr>(); }
