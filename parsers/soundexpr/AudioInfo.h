// C_AudioInfo and C_Equation: the entries of a sound equation and a host's list of them; and the
// process-wide defaults every new entry starts from.
#pragma once

#include "interfaces/EquParser.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The defaults of every parser object in the process (soundexpr.so sets the rate and the mode
// again when it loads).
struct S_EquDefaults {
    int leftVolume = 8;
    int rightVolume = 8;
    int sampleRate = 6000;
    int mode = 0;
    int paramD = 0;
    int paramA = 0;
    int paramB = 31;
    int paramC = 31;
    int paramE = 0;
    std::string channel;
};
S_EquDefaults& EquDefaults();

inline constexpr int kEntrySilence = 0;
inline constexpr int kEntryFile = 1;

class C_AudioInfo : public I_AudioInfo {
public:
    C_AudioInfo() { ApplyDefaults(); }
    C_AudioInfo(const C_AudioInfo&) = default;
    C_AudioInfo& operator=(const C_AudioInfo&) = default;

    void Release() override { delete this; }
    bool IsSilence() override { return kind == kEntrySilence; }
    const char* GetName() override { return name.c_str(); }
    int GetRepeat() override { return repeat; }
    const char* GetChannel() override { return channel.c_str(); }
    int GetLeftVolume() override { return leftVolume; }
    int GetRightVolume() override { return rightVolume; }
    int GetSampleRate() override { return sampleRate; }
    int GetSilenceLength() override { return silenceLength; }
    int GetParamA() override { return paramA; }
    int GetParamB() override { return paramB; }
    int GetParamC() override { return paramC; }
    int GetParamD() override { return paramD; }
    int GetMode() override { return mode; }
    int IsLengthInMs() override { return lengthInMs; }
    I_AudioInfo* Clone() override;
    bool Print() override;
    int GetParamE() override { return paramE; }

    // A file entry with an empty name and the process's defaults.
    void ApplyDefaults();
    // A silence of a length in milliseconds; the other fields stay.
    void MakeSilence(int milliseconds);
    // Every field equal, texts byte for byte.
    bool operator==(const C_AudioInfo& other) const;
    // A hash of every field operator== compares: equal entries hash alike.
    size_t Hash() const;

    int kind = kEntryFile;
    int paramA = 0, paramB = 0, paramC = 0;
    std::string name;
    int repeat = 1;
    std::string channel;
    int leftVolume = 0, rightVolume = 0;
    int sampleRate = 0;
    int paramE = 0;
    int silenceLength = 0;
    int mode = 0;
    int paramD = 0;
    int lengthInMs = 1;
};

class C_Equation : public I_Equation {
public:
    C_Equation() = default;
    C_Equation(const C_Equation&) = delete;
    C_Equation& operator=(const C_Equation&) = delete;

    void Release() override { delete this; }
    unsigned GetCount() override { return static_cast<unsigned>(entries_.size()); }
    I_AudioInfo* GetAt(unsigned index) override { return index < entries_.size() ? entries_[index].get() : nullptr; }
    void Clear() override { entries_.clear(); }
    bool Add(I_AudioInfo* entry) override;

private:
    struct S_Release {
        void operator()(I_AudioInfo* entry) const { entry->Release(); }
    };
    std::vector<std::unique_ptr<I_AudioInfo, S_Release>> entries_;
};
