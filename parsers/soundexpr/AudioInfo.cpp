/*
 * Holds the sound-equation entry and the list of entries that hosts receive. Every new entry
 * starts from one function-local static set of defaults shared by the whole process, so a change
 * made there reaches each entry that later calls ApplyDefaults. operator== and Hash cover the same
 * fields, so the parser can find an equal entry by hash and then confirm it with a comparison.
 * C_Equation owns clones of the entries it is given and releases each one through Release.
 */
#include "AudioInfo.h"

#include <cstdio>
#include <functional>
#include <new>

// The function-local static is built on its first call, so the defaults exist before any entry
// reads them, even when the first call comes from another file's static initialisation.
S_EquDefaults& EquDefaults() {
    static S_EquDefaults defaults;
    return defaults;
}

// A failed allocation returns null instead of throwing across the interface; C_Equation::Add
// treats that null as a refusal.
I_AudioInfo* C_AudioInfo::Clone() {
    try {
        return new C_AudioInfo(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A silence prints its name and length; a file entry prints the six columns that
// C_EquParser::Print writes as its heading.
bool C_AudioInfo::Print() {
    if (kind == kEntrySilence) std::printf("%s\t%u\n", name.c_str(), static_cast<unsigned>(silenceLength));
    else
        std::printf("%s\t%s\t%u\t%u\t%u\t%u\n", name.c_str(), channel.c_str(), static_cast<unsigned>(leftVolume),
                    static_cast<unsigned>(rightVolume), static_cast<unsigned>(sampleRate),
                    static_cast<unsigned>(repeat));
    std::fflush(stdout);
    return true;
}

// Fields that have a process default take it. Name, repeat, silenceLength, mode and lengthInMs get
// fixed values instead, whatever the defaults hold.
void C_AudioInfo::ApplyDefaults() {
    const S_EquDefaults& d = EquDefaults();
    kind = kEntryFile;
    paramA = d.paramA;
    paramB = d.paramB;
    paramC = d.paramC;
    name.clear();
    repeat = 1;
    channel = d.channel;
    leftVolume = d.leftVolume;
    rightVolume = d.rightVolume;
    sampleRate = d.sampleRate;
    paramE = d.paramE;
    silenceLength = 0;
    mode = 0;
    paramD = d.paramD;
    lengthInMs = 1;
}

bool C_AudioInfo::operator==(const C_AudioInfo& o) const {
    return kind == o.kind && paramA == o.paramA && paramB == o.paramB && paramC == o.paramC && name == o.name &&
           repeat == o.repeat && channel == o.channel && leftVolume == o.leftVolume && rightVolume == o.rightVolume &&
           sampleRate == o.sampleRate && paramE == o.paramE && silenceLength == o.silenceLength && mode == o.mode &&
           paramD == o.paramD && lengthInMs == o.lengthInMs;
}

// Every field hashed here must also be compared by operator==. Otherwise equal entries could hash
// apart, and the parser's pool would keep duplicates.
size_t C_AudioInfo::Hash() const {
    size_t h = std::hash<std::string>()(name);
    auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(channel));
    for (int v : {kind, paramA, paramB, paramC, repeat, leftVolume, rightVolume, sampleRate, paramE, silenceLength,
                  mode, paramD, lengthInMs})
        mix(std::hash<int>()(v));
    return h;
}

// Only the kind, name, channel, volumes, repeat and length change. Rate, mode and the params keep
// what the entry held, and both volumes become -1.
void C_AudioInfo::MakeSilence(int milliseconds) {
    kind = kEntrySilence;
    name = "Silence";
    channel.clear();
    leftVolume = -1;
    rightVolume = -1;
    repeat = 1;
    silenceLength = milliseconds;
}

// A clone is stored, not the caller's entry, so the list does not depend on the parser's pool. If
// the vector cannot grow, the clone is released and the list stays as it was.
bool C_Equation::Add(I_AudioInfo* entry) {
    if (!entry) return false;
    I_AudioInfo* clone = entry->Clone();
    if (!clone) return false;
    try {
        entries_.emplace_back(clone);
    } catch (const std::bad_alloc&) {
        clone->Release();
        return false;
    }
    return true;
}
