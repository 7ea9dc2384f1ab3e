// The wave table the plug-in edits: melodic instruments (MIDI programs 0..127) and drums (keys
// 35..81 of the percussion channel), each with its envelope and the sample files that sound it,
// four table-wide settings and the folders where samples are searched.
//
//   WaveTableDb db;                       // empty, settings 4.0, 0, 0, 0
//   InstrumentEntry ins; ins.index = 5;
//   ins.samples.push_back(WaveEntry{});   // key/low/high -1 until set
//   db.instruments.push_back(ins);
//   SortEntries(db.instruments);          // stable, by index
//
// Every record is a plain value: copies are deep (samples included, tree handles kept).
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace wavetable {

// Property ids: every editable value of the table has one; the property template names them.
enum PropertyId : int32_t {
    kPropAttack = 1,
    kPropDecay = 2,
    kPropSustain = 3,
    kPropRelease = 4,
    kPropVibratoDelay = 5,
    kPropVibratoRate = 6,
    kPropVibratoDepth = 7,
    kPropKey = 8,
    kPropCent = 9,
    kPropLowPitch = 10,
    kPropHighPitch = 11,
    kPropSampleRate = 12,
    kPropMiddleC = 13,
    kPropIdtFormat = 14,
    kPropEnforceGenerate = 15,
    kPropDefaultWaveTable = 16,
};
constexpr int32_t kFirstPropertyId = 1;
constexpr int32_t kLastPropertyId = 16;

// An item of the GUI's tree; 0 = none. The model only carries it.
using TreeHandle = uintptr_t;

// One sample file, named by its title (the file name without folder and extension).
struct WaveEntry {
    QString title;
    QString extension;  // with its dot, as the file was added (".wav", ".wax")
    int32_t key = -1;   // note index 0..131, -1 not set
    int32_t cent = 0;
    int32_t lowPitch = -1;
    int32_t highPitch = -1;
    int32_t sampleRate = 10;  // Hz; the drums' playback rate
    int32_t readerTag = -1;   // what the .idt reader reported with the sample; stored nowhere
    TreeHandle treeItem = 0;

    bool operator==(const WaveEntry&) const = default;
};

// Envelope values and their property ids, shared by instruments and drums.
constexpr std::array<int32_t, 4> kEnvelopeIds = {kPropAttack, kPropDecay, kPropSustain, kPropRelease};

struct InstrumentEntry {
    int32_t index = -1;  // MIDI program
    int32_t readerTag = -1;
    std::array<double, 4> envelope{};  // attack s, decay s, sustain level, release s
    std::array<int32_t, 4> envelopeIds = kEnvelopeIds;
    std::array<double, 3> vibrato{};  // delay s, depth level, rate Hz
    std::array<int32_t, 3> vibratoIds = {kPropVibratoDelay, kPropVibratoDepth, kPropVibratoRate};
    std::array<int32_t, 4> sampleIds = {kPropKey, kPropCent, kPropLowPitch, kPropHighPitch};
    TreeHandle treeItem = 0;
    int32_t enabled = 1;  // a disabled instrument stays in the JSON file, not in the .idt text
    int32_t expanded = 1;
    std::vector<WaveEntry> samples;

    void Reset() { *this = InstrumentEntry{}; }
    bool operator==(const InstrumentEntry&) const = default;
};

struct DrumEntry {
    int32_t index = -1;  // drum key
    int32_t readerTag = -1;
    std::array<double, 4> envelope{};
    std::array<int32_t, 4> envelopeIds = kEnvelopeIds;
    int32_t sampleId = kPropSampleRate;
    TreeHandle treeItem = 0;
    int32_t enabled = 1;
    int32_t expanded = 1;
    std::vector<WaveEntry> samples;  // the editor keeps one; the files may carry a list

    void Reset() { *this = DrumEntry{}; }
    bool operator==(const DrumEntry&) const = default;
};

// Positions of the four global settings in WaveTableDb::settingIds / settingValues.
enum GlobalSetting { kSettingMiddleC = 0, kSettingIdtFormat, kSettingEnforceGenerate, kSettingDefaultWaveTable };

struct WaveTableDb {
    std::vector<InstrumentEntry> instruments;  // ascending index, one entry per index
    std::vector<DrumEntry> drums;
    QStringList searchDirs;  // search order; no two name one folder
    std::array<int32_t, 4> settingIds = {kPropMiddleC, kPropIdtFormat, kPropEnforceGenerate, kPropDefaultWaveTable};
    std::array<double, 4> settingValues = {4.0, 0, 0, 0};  // Middle C octave, IDT format, enforce, default table
    int32_t instrumentsExpanded = 1;
    int32_t drumsExpanded = 1;

    // Empties the table and sets the defaults above; every reader starts with it.
    void Reset() { *this = WaveTableDb{}; }
    bool operator==(const WaveTableDb&) const = default;
};

// The ordering the entry vectors are kept in: by index.
template <typename Entry>
bool CompareEntryIndex(const Entry& a, const Entry& b) {
    return a.index < b.index;
}

// Restores the ascending order after an append; equal indexes keep their order.
template <typename Entry>
void SortEntries(std::vector<Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), CompareEntryIndex<Entry>);
}

}  // namespace wavetable
