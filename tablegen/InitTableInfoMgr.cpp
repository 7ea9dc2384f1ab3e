/*
 * Writes the four init-table files for one project and chip. Generate checks the project, folder
 * and mode and fetches the synthesizer configuration and pin map as sub-interfaces. It refuses
 * out-of-range settings through RefusedSettings, then writes the parameter, curve, colour-fly
 * index and colour-fly delta files in that order, stopping at the first that cannot be saved.
 * BuildParameterList evaluates the kParamRows table through a C_N439HwEngineRamCal built for the
 * chip and appends the sixteen fixed-channel bytes. The mode selects only names and line formats;
 * m_error, m_warning and m_said hold the last Generate's outcome.
 */
#include "tablegen/InitTableInfoMgr.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "common/CUString.h"
#include "common/QxLog.h"
#include "tablegen/ByteTables.h"
#include "tablegen/FixedChannels.h"
#include "tablegen/HwEngineRamCal.h"
#include "tablegen/TableEmitLog.h"
#include "tablegen/TextModeFile.h"

namespace {

// File names, the parameter line of each mode, and what opens and closes the parameter file (the
// C header's include guard).
struct S_OutputMode {
    // Indexed by E_InitTableFile, so the order must stay parameter, curve, index, delta.
    std::array<const char*, kInitTableFiles> fileNames;
    // The value is printed as upper-case hex: 1436 gives "59CH" in mode 0 and "0x59C" in mode 1.
    const char* paramLine;
    const char* paramHead;
    const char* paramEnd;
};
// The row index is the mode, 0 assembler and 1 C; the constructor and Generate reject any mode
// outside it.
constexpr S_OutputMode kOutputModes[] = {
    {{"SynthesizerParam_6502.ini", "VXLCurveTable.ini", "ColorFlyIndexTable.ini", "ColorFlyDeltaTable.ini"},
     "%s\tEQU\t%XH\n",
     "",
     ""},
    {{"SynthesizerParam_C.h", "VXLCurveTable.h", "ColorFlyIndexTable.h", "ColorFlyDeltaTable.h"},
     "#define %s\t0x%X\n",
     "#ifndef SYNTHESIZERPARAM_C_H\n#define SYNTHESIZERPARAM_C_H\n",
     "#endif /* SYNTHESIZERPARAM_C_H */\n"},
};
constexpr int kModeCount = static_cast<int>(std::size(kOutputModes));

constexpr int kBaseEventCount = 4;
constexpr uint32_t kMaxEventCount = 34;
constexpr int kSynchronizerSyncBit = 9;
constexpr int kModulationBit = 5;
constexpr const char* kFixedChannelName = "MelodyFixedChannelSetting%02d";

// What the parameter values are read from.
struct S_ParamSources {
    // Built from the same chip and configuration as synth, so every row reads one consistent
    // source.
    C_N439HwEngineRamCal& ram;
    I_SynthLibConfigInfoMgr* synth;
    I_VexilonPinMapInfoMgr* pinMap;
};

// The value is cut to 16 bits before shifting; a flag of 0x220 gives 1 for both bit 9 and bit 5.
uint32_t Bit(int value, int bit) { return (static_cast<uint16_t>(value) >> bit) & 1u; }
bool DynamicCurveOn(const S_ParamSources& s) { return s.pinMap->GetDynamicCurveEnable() != 0; }
// A pin map without a serial-LED manager reads as disabled.
int32_t SerialLedEnable(I_VexilonPinMapInfoMgr* pinMap) {
    I_VexilonSerialLEDMgr* leds = pinMap->GetSerialLEDMgr();
    return leds ? leds->GetEnable() : 0;
}

struct S_ParamRow {
    const char* name;
    // The firmware's byte size; it travels in S_ParamEntry, but no line format prints it.
    uint8_t size;
    uint32_t (*value)(const S_ParamSources&);
};
// The entries before the sixteen fixed channels, in file order.
constexpr S_ParamRow kParamRows[] = {
    {"UINT32_TempBufSize", 4, [](const S_ParamSources& s) -> uint32_t { return s.ram.GetTempBufSize(); }},
    {"UINT32_SpeechCH1BufSize", 4, [](const S_ParamSources& s) -> uint32_t { return s.ram.GetChannelBufSize(0); }},
    {"UINT32_SpeechCH2BufSize", 4, [](const S_ParamSources& s) -> uint32_t { return s.ram.GetChannelBufSize(1); }},
    {"UINT32_MelodyCH1BufSize", 4, [](const S_ParamSources& s) -> uint32_t { return s.ram.GetChannelBufSize(2); }},
    {"MelodyOption_SynchronizerSync", 1,
     [](const S_ParamSources& s) { return Bit(s.synth->GetOptionFunctionFlag(), kSynchronizerSyncBit); }},
    {"MelodyOption_Modulation", 1,
     [](const S_ParamSources& s) { return Bit(s.synth->GetOptionFunctionFlag(), kModulationBit); }},
    {"UINT32_PolyphonyNum", 4, [](const S_ParamSources& s) -> uint32_t { return s.synth->GetPolyphonyNum(); }},
    {"EVENT_SP1", 1, [](const S_ParamSources& s) -> uint32_t { return s.synth->GetChannelNum() >= 1; }},
    {"EVENT_SP2", 1, [](const S_ParamSources& s) -> uint32_t { return s.synth->GetChannelNum() >= 2; }},
    {"EVENT_Melody", 1, [](const S_ParamSources&) -> uint32_t { return 0; }},
    {"EVENT_EVO1", 1, [](const S_ParamSources& s) -> uint32_t { return s.synth->GetEVONums() > 0; }},
    {"EVENT_EVO2", 1, [](const S_ParamSources& s) -> uint32_t { return s.synth->GetEVONums() > 1; }},
    {"FLAG_ColorFly", 1, [](const S_ParamSources& s) -> uint32_t { return DynamicCurveOn(s); }},
    {"FLAG_SLED", 1, [](const S_ParamSources& s) -> uint32_t { return SerialLedEnable(s.pinMap) != 0; }},
    {"FLAG_Envelope", 1, [](const S_ParamSources&) -> uint32_t { return 0; }},
    {"UINT16_MaxEventCnt", 2, [](const S_ParamSources& s) { return MaxEventCount(s.pinMap); }},
    {"UINT16_ColorGroupNum", 2,
     [](const S_ParamSources& s) -> uint32_t { return static_cast<uint32_t>(RunTimeCurveGroupNumber(s.pinMap)); }},
    {"UINT16_MixerBufSize", 2,
     [](const S_ParamSources& s) -> uint32_t { return s.ram.GetMixerBufSize(s.synth, s.ram.IsN439D() ? 1 : 0); }},
    {"UINT16_PWMOutputRate", 2,
     [](const S_ParamSources& s) -> uint32_t { return static_cast<uint16_t>(s.synth->GetPWMOutputRates()); }},
};

// A setting the files carry in fewer bits than it is kept in, or that sizes a table: a value
// outside its range is refused before anything is written, never cut to fit. A family of keys
// (count above 1) names each member by its number from 1 in the key pattern.
struct S_ValueRange {
    const char* key;
    // Both bounds are inclusive and compared as 64-bit values.
    int64_t least;
    int64_t most;
    const char* why;
    int64_t (*value)(I_SynthLibConfigInfoMgr*, I_VexilonPinMapInfoMgr*, int member);
    // When this answers false the whole family is skipped, whatever its values.
    bool (*used)(I_SynthLibConfigInfoMgr*, I_VexilonPinMapInfoMgr*);
    // Above 1, key is a printf pattern that takes the member number counted from 1.
    int count = 1;
};
bool Always(I_SynthLibConfigInfoMgr*, I_VexilonPinMapInfoMgr*) { return true; }
bool WithColorFly(I_SynthLibConfigInfoMgr*, I_VexilonPinMapInfoMgr* pinMap) {
    return pinMap->GetDynamicCurveEnable() != 0;
}
// The fixed voices are read (and refused by a project's load) only while fixing is on.
bool WithFixedChannels(I_SynthLibConfigInfoMgr* synth, I_VexilonPinMapInfoMgr*) {
    return synth->GetMidiFixCHEnable() != 0;
}
constexpr S_ValueRange kValueRanges[] = {
    {"ChannelNum", 0, kSynthLibChannelLists, "a configuration holds 32 speech channels; -1 is 65535 in its 16 bits",
     [](I_SynthLibConfigInfoMgr* s, I_VexilonPinMapInfoMgr*, int) -> int64_t { return s->GetChannelNum(); }, Always},
    {"PolyphonyNum", 0, kSynthLibChannelLists, "a configuration holds 32 voices; -1 is 65535 in its 16 bits",
     [](I_SynthLibConfigInfoMgr* s, I_VexilonPinMapInfoMgr*, int) -> int64_t { return s->GetPolyphonyNum(); }, Always},
    {"PWMOutputRates", 0, UINT16_MAX, "UINT16_PWMOutputRate is 16 bits",
     [](I_SynthLibConfigInfoMgr* s, I_VexilonPinMapInfoMgr*, int) -> int64_t { return s->GetPWMOutputRates(); },
     Always},
    {"DynamicCurveGroupNum", 0, kMaxRunTimeCurveGroups, "a group takes three of the 32 pins; 0 counts as 1",
     [](I_SynthLibConfigInfoMgr*, I_VexilonPinMapInfoMgr* p, int) -> int64_t { return p->GetDynamicCurveGroupNum(); },
     WithColorFly},
    {"DynamicCurveNumber", 0, kMaxRunTimeCurveColors, "the colour-fly index table counts its colours in one byte",
     [](I_SynthLibConfigInfoMgr*, I_VexilonPinMapInfoMgr* p, int) -> int64_t { return p->GetDynamicCurveNumber(); },
     WithColorFly},
    {"MidiFixCH%dPolyphonyNum", 0, kSynthLibChannelLists,
     "a channel keeps at most the 32 voices of a configuration; its MelodyFixedChannelSetting is one byte",
     [](I_SynthLibConfigInfoMgr* s, I_VexilonPinMapInfoMgr*, int channel) -> int64_t {
         // The member is the zero-based MIDI channel.
         return s->GetMidiFixCHPolyphonyNum(channel);
     },
     WithFixedChannels, kMidiChannels},
};

void Log(const std::string& text) {
    GetGlobalLogger()->LogAt("%s", kTableEmitLogError, kTableEmitLogSource, __LINE__, text.c_str());
}

}  // namespace

// Every out-of-range member is listed, not just the first: PolyphonyNum of -1 and, with fixing on,
// MidiFixCH3PolyphonyNum of -1 give two texts joined by "; ".
std::string RefusedSettings(I_SynthLibConfigInfoMgr* synth, I_VexilonPinMapInfoMgr* pinMap) {
    std::string refused;
    for (const S_ValueRange& range : kValueRanges) {
        if (!range.used(synth, pinMap)) continue;
        for (int member = 0; member < range.count; ++member) {
            const int64_t value = range.value(synth, pinMap, member);
            if (value >= range.least && value <= range.most) continue;
            if (!refused.empty()) refused += "; ";
            const std::string key = range.count > 1 ? StringFormat(range.key, member + 1) : range.key;
            refused +=
                StringFormat("%s = %lld is outside %lld to %lld (%s)", key.c_str(), static_cast<long long>(value),
                             static_cast<long long>(range.least), static_cast<long long>(range.most), range.why);
        }
    }
    return refused;
}

uint32_t MaxEventCount(I_VexilonPinMapInfoMgr* pinMap) {
    uint32_t converting = 0;
    // Every pin index is queried; a pin without a record counts as not converting.
    for (int pin = 0; pin < kVexilonPinCount; ++pin) {
        const S_PinCurveRecord* record =
            pinMap->GetPinInfo(static_cast<uint16_t>(pin), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (record && record->convert == 1) ++converting;
    }
    // Example: 3 converting pins and a serial-LED enable of 1 give 4 + (3 + 1) + 1 = 9. Only an
    // enable of exactly 1 adds its event.
    uint32_t count = kBaseEventCount + (converting > 0 ? converting + 1 : 0) + (SerialLedEnable(pinMap) == 1 ? 1 : 0);
    return std::min(count, kMaxEventCount);
}

std::vector<S_ParamEntry> BuildParameterList(const char* chipName, I_SynthLibConfigInfoMgr* synth,
                                             I_VexilonPinMapInfoMgr* pinMap, const std::string& configFolder,
                                             std::string* overflow, std::string* chipFailure) {
    C_N439HwEngineRamCal ram(chipName, synth);
    const S_ParamSources sources{ram, synth, pinMap};
    std::vector<S_ParamEntry> list;
    // Rows are evaluated in table order, each reading the configuration at this moment.
    for (const S_ParamRow& row : kParamRows) list.push_back({row.name, row.value(sources), row.size});

    S_FixedChannelSettings fixed;
    // A null chip name becomes empty, which makes the load fail. fixed.result then keeps its zero
    // initialisation, so all sixteen bytes are 0 with no overflow.
    fixed.chipName = chipName ? chipName : "";
    // An empty configFolder is passed as null, so the loader's folder-less overload is used.
    if (LoadFixedPolyphonySettings(fixed, synth, configFolder.empty() ? nullptr : configFolder.c_str()))
        ComputeFixedChannelSettings(fixed);
    if (overflow) *overflow = fixed.overflow;
    if (chipFailure) *chipFailure = fixed.chipFailure;
    for (int channel = 0; channel < kMidiChannels; ++channel)
        list.push_back({StringFormat(kFixedChannelName, channel + 1), fixed.result[channel], 1});
    return list;
}

C_InitTableInfoMgr::C_InitTableInfoMgr(const char* chipName, I_ModuleStatInfoMgr* project, const char* outputFolder,
                                       int mode, const std::string& configFolder)
    : m_chipName(chipName ? chipName : ""),
      m_mode(mode),
      m_project(project),
      m_configFolder(configFolder),
      m_haveFolder(outputFolder != nullptr),
      m_folder(outputFolder ? outputFolder : "") {
    // Without a folder, or with an unknown mode, the paths stay empty; Generate reports both cases
    // before using them.
    if (!outputFolder || mode < 0 || mode >= kModeCount) return;
    std::string folder = m_folder;
    // Adding "/" makes "out" and "out/" give the same paths. An empty folder keeps bare names,
    // which the folder check refuses.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (int file = 0; file < kInitTableFiles; ++file) m_paths[file] = folder + kOutputModes[mode].fileNames[file];
}

std::string C_InitTableInfoMgr::FolderRefusal() const {
    std::error_code error;
    // The error_code overload reports a missing path as a not-found status instead of throwing.
    const std::filesystem::file_status status = std::filesystem::status(m_folder, error);
    if (m_folder.empty() || !std::filesystem::exists(status))
        return "output folder \"" + m_folder + "\" does not exist";
    if (!std::filesystem::is_directory(status)) return "output folder \"" + m_folder + "\" is not a folder";
    return "";
}

int C_InitTableInfoMgr::Generate() {
    m_error.clear();
    m_warning.clear();
    m_said.clear();
    // Sets the error and gives 0, so each check below can return it directly.
    auto fail = [this](std::string reason) {
        m_error = std::move(reason);
        return 0;
    };
    if (!m_project) return fail("no project was given");
    if (!m_haveFolder) return fail("no output folder was given");
    if (m_mode < 0 || m_mode >= kModeCount)
        return fail(StringFormat("mode %d is neither 0 (assembler) nor 1 (C)", m_mode));
    void* synth = nullptr;
    void* pinMap = nullptr;
    if (!m_project->GetSubInterface(kSubSynthLibConfig, &synth) || !synth)
        return fail("the project has no synthesizer library settings");
    if (!m_project->GetSubInterface(kSubVexilonPinMap, &pinMap) || !pinMap) return fail("the project has no pin map");
    // Only an existing folder is written into: a text naming nothing is no prefix of the names.
    if (std::string refusal = FolderRefusal(); !refusal.empty()) return fail(refusal);
    auto* pins = static_cast<I_VexilonPinMapInfoMgr*>(pinMap);
    auto cannotWrite = [&](int file) { return fail("cannot write " + m_paths[file]); };
    // Checked before any file is opened, so refused settings leave the folder untouched.
    const std::string refused = RefusedSettings(static_cast<I_SynthLibConfigInfoMgr*>(synth), pins);
    if (!refused.empty()) {
        Log(refused);
        return fail(refused);
    }

    C_TextModeFile params;
    params.Put(kOutputModes[m_mode].paramHead);
    for (const S_ParamEntry& entry :
         BuildParameterList(m_chipName.c_str(), static_cast<I_SynthLibConfigInfoMgr*>(synth), pins, m_configFolder,
                            &m_warning, &m_said))
        params.Print(kOutputModes[m_mode].paramLine, entry.name.c_str(), entry.value);
    params.Put(kOutputModes[m_mode].paramEnd);
    // A failed save stops here, and the later files are not written.
    if (!params.Save(m_paths[kParamFile])) return cannotWrite(kParamFile);

    C_TextModeFile curves;
    WriteCurveTable(pins, curves);
    if (!curves.Save(m_paths[kCurveTableFile])) return cannotWrite(kCurveTableFile);

    // A failed group check leaves both colour-fly files empty; its message is logged once.
    bool complete = true;
    std::string logged;
    // Records a failed colour-fly step without stopping. complete turns false and m_error keeps
    // the first reason. A message is logged only when it differs from the one logged just before,
    // so a reason shared by both tables is logged once.
    auto checked = [&](bool written, const std::string& message) {
        if (written) return;
        complete = false;
        if (!message.empty() && message != logged) Log(message);
        logged = message;
        if (m_error.empty()) m_error = message.empty() ? "the colour-fly tables could not be built" : message;
    };

    C_TextModeFile index;
    std::string message;
    // An exception from the index table saves a fresh, unfilled file to the index path, ignores
    // that save's result, and returns before the delta file is touched.
    try {
        checked(WriteRunTimeCurveIndexTable(m_project, index, m_configFolder, message), message);
    } catch (const std::exception& e) {
        Log(e.what());
        C_TextModeFile().Save(m_paths[kIndexTableFile]);
        return fail(e.what());
    }
    // The index file is saved even after a failed check, and the delta table is still attempted.
    if (!index.Save(m_paths[kIndexTableFile])) return cannotWrite(kIndexTableFile);

    C_TextModeFile delta;
    // Cleared so a delta step that sets no message is not given the index step's text.
    message.clear();
    checked(WriteRunTimeCurveDeltaTable(m_project, delta, m_configFolder, message), message);
    if (!delta.Save(m_paths[kDeltaTableFile])) return cannotWrite(kDeltaTableFile);
    // Both files may be written and the answer still be 0 when either check failed.
    return complete ? 1 : 0;
}
