// C_N439HwEngineRamCalBase, C_N439HwEngineRamCal (the sound engine's RAM).
//
// How much RAM the chip's hardware sound engine needs: a temporary buffer, one buffer per speech
// channel (0 and 1), the melody channel's buffer (channel 2) and the mixer buffer. The sizes
// follow from the codec kinds each speech channel uses and from the melody settings of the
// synthesizer-library configuration; N439D chips choose the smaller mixer buffer.
//
//   C_N439HwEngineRamCal ram("N439D_64", synth);
//   int total = ram.GetTotalBufSize(0);
//   int mixer = ram.GetMixerBufSize(synth, ram.IsN439D() ? 1 : 0);
#pragma once

#include <string>

#include "interfaces/SynthLibConfig.h"

// The combinations of the per-channel sizes; the sizes themselves come from the derived class.
class C_N439HwEngineRamCalBase {
public:
    virtual ~C_N439HwEngineRamCalBase() = default;
    virtual int GetTempBufSize() { return 0; }
    virtual int GetChannelBufSize(int) { return 0; }
    // Channel sizes 0 + 1.
    virtual int GetSpeechBufTotal();
    // Channel size 2.
    virtual int GetMelodyBufSize();
    // 0 with the flag set, else the larger of the speech total and the melody size.
    virtual int GetMaxChannelBufSize(int flag);
    // Temp + speech total + melody with mode 1, else temp + the larger of the two.
    virtual int GetTotalBufSize(int mode);
    // Whether the chip name contains "N439D" (null: no).
    virtual bool IsN439DChip(const char* chipName);
    // The mixer buffer of a configuration; mode 1 asks for the smaller (N439D) buffer. 0 for a
    // null configuration.
    virtual int GetMixerBufSize(I_SynthLibConfigInfoMgr* configuration, int mode);
};

class C_N439HwEngineRamCal : public C_N439HwEngineRamCalBase {
public:
    // A null name counts as empty; a null configuration has no channels and no polyphony.
    C_N439HwEngineRamCal(const char* chipName, I_SynthLibConfigInfoMgr* configuration);

    // The largest of 36, 40 with polyphony, and the temp sizes of the kinds of channels 0 and 1.
    int GetTempBufSize() override;
    // Channel 2: polyphony x (132 with timbre-table location 1, else 76) + 380 with polyphony;
    // channels 0 and 1: the largest channel size of their kinds (0 beyond the channel number).
    int GetChannelBufSize(int channel) override;
    bool IsN439D() const { return m_n439d; }

private:
    I_SynthLibConfigInfoMgr* m_configuration;
    bool m_n439d;
    std::string m_chipName;
};
