// C_NewADPCMEncDec: the 4-bit ADPCM stream of C_ADPCMEncDec, but with every code chosen by the
// NewADPCM analysis kernel (LPC noise weighting over all sixteen codes) instead of greedily.
//
// The stream is the base codec's: codes two to a byte (even code in the high nibble), optional
// six lead-in codes of full scale, and the base end sequence. Decoding follows the chip: the
// reconstruction is not clamped inside the stream (the written samples are kept to 0 ... 4095).
// The kernel keeps process-wide state: only one of these encodes at a time.
//
//   C_NewADPCMEncDec codec;
//   std::vector<uint8_t> out(codec.GetEncodedSize(n, 0));
//   uint32_t bytes = codec.Encode(n, samples, out.data(), out.size(), 0, nullptr);
#pragma once

#include <cstdint>
#include <vector>

#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "audio/kernels/SpeechKernels.h"

class C_NewADPCMEncDec final : public C_ADPCMEncDec {
public:
    C_NewADPCMEncDec();

    uint32_t GetDecodedSize(uint32_t sampleCount, int flags) override;
    uint32_t Encode(uint32_t sampleCount, const uint16_t* samples, uint8_t* out, uint32_t capacity, int flags,
                    I_ProgressCallback* progress) override;
    // Takes the words a kernel chunk at a time.
    uint32_t EncodeWords(uint32_t sampleCount, const WordReader& read, uint8_t* out, uint32_t capacity, int flags,
                         I_ProgressCallback* progress) override;
    uint32_t Decode(const uint8_t* data, uint32_t length, uint16_t* out, uint32_t outBytes,
                    I_ProgressCallback* progress) override;
    void Init(uint32_t sampleCount, int flags) override;
    void Reset() override;

    // Runs the kernel over the samples: fills the code array (signed codes -8 ... 7) and, through
    // the block decoder, the step index after each code.
    void Analyse(const uint16_t* samples, uint32_t sampleCount);
    // Reconstructs codes from the block decoder state (no clamping); writes value + 2048 to `out`
    // when given.
    void DecodeBlock(const int16_t* codes, uint32_t count, uint16_t* out) { DecodeSteps(codes, count, out, nullptr); }

    // Decodes the codes first ... first + count - 1 of `data` on from the state the codes before
    // them left (Reset before code 0), as Decode does: pieces that start on a multiple of 512
    // codes give Decode's samples. `steps`, when given, receives the step index after each code.
    void DecodeFrom(const uint8_t* data, uint32_t first, uint32_t count, uint16_t* out, uint8_t* steps = nullptr);
    // DecodeFrom on from the block decoder state (step, value) given, left in them: the object is
    // only read, so stretches of one stream may be decoded apart on several threads. `out` may be
    // null (the state alone). Before code 0 the state is (0, 0); a stretch that starts on a
    // multiple of 512 codes of a stream this object coded starts with its code log's entry for
    // the code before, and the value the codes before left.
    void DecodeFromState(const uint8_t* data, uint32_t first, uint32_t count, uint16_t* out, uint8_t* steps,
                         int32_t& step, int32_t& value) const;

    // The block decoder's value and step index before code k for every k that is a multiple of
    // kValueMarkEvery up to the last sample's code, where the last encode coded its samples in
    // stretches (empty otherwise). A decoder may start there (DecodeFromState) without the codes
    // before it, and without the code log.
    static constexpr uint32_t kValueMarkEvery = 1u << 16;
    const std::vector<int32_t>& ValueMarks() const { return m_valueMarks; }
    const std::vector<uint8_t>& StepMarks() const { return m_stepMarks; }

    const std::vector<int16_t>& Codes() const { return m_codes; }
    const std::vector<uint8_t>& StepIndexes() const { return m_stepIndexes; }

private:
    void ClearBlockState();
    // DecodeBlock that also gives the step index after each code to `steps` when given.
    void DecodeSteps(const int16_t* codes, uint32_t count, uint16_t* out, uint8_t* steps) {
        DecodeStepsFrom(codes, count, out, steps, m_blockStep, m_blockValue);
    }
    static void DecodeStepsFrom(const int16_t* codes, uint32_t count, uint16_t* out, uint8_t* steps, int32_t& step,
                                int32_t& value);
    // Feeds the samples to a kernel and hands every coded frame, its codes and the step index
    // after each, to onFrame(codes, steps, count) as it comes; stops early when that answers false.
    template <class OnFrame>
    bool RunKernel(NewAdpcmKernel& kernel, const WordReader& read, uint32_t sampleCount, OnFrame onFrame);
    // Codes the samples into `out` from code `firstCode` on, in `stretches` stretches side by
    // side, giving the codes `kernel` (in its state after the lead-in) would give in one run;
    // false, before coding anything, when the sound cannot be split so.
    static bool EncodeStretches(NewAdpcmKernel& kernel, const WordReader& read, uint32_t sampleCount, uint8_t* out,
                                uint32_t firstCode, unsigned stretches);

    int32_t m_blockMode = 0;
    int32_t m_blockStep = 0;
    int32_t m_blockValue = 0;
    std::vector<int16_t> m_codes;
    std::vector<uint8_t> m_stepIndexes;
    std::vector<int32_t> m_valueMarks;
    std::vector<uint8_t> m_stepMarks;
};
