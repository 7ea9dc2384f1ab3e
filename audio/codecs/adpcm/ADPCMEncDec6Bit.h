// C_ADPCMEncDec6Bit: the 6-bit member of the ADPCM family, one code per byte.
//
// Same stream rules as C_ADPCMEncDec (lead-in, end sequence, refused codes), with 6-bit codes
// (sign bit 32, five magnitude bits), its own 64-entry step table (16 ... 1928, the same at every
// resolution) and a 32-entry index table. Encoded size: one byte per sample, plus 264 bytes of
// room for the end sequence (8 without it) and 6 for the lead-in.
#pragma once

#include <vector>

#include "audio/codecs/adpcm/ADPCMEncDec.h"

class C_ADPCMEncDec6Bit : public C_ADPCMEncDec {
public:
    C_ADPCMEncDec6Bit();

    uint32_t GetEncodedSize(uint32_t sampleCount, int flags) override;
    uint32_t GetDecodedSize(uint32_t sampleCount, int flags) override;
    // The base encoder's stream, with the search's steps called directly instead of through the
    // virtual table; the code log holds one entry per byte of `capacity`.
    uint32_t Encode(uint32_t sampleCount, const uint16_t* samples, uint8_t* out, uint32_t capacity, int flags,
                    I_ProgressCallback* progress) override;
    // Takes the words a block at a time.
    uint32_t EncodeWords(uint32_t sampleCount, const WordReader& read, uint8_t* out, uint32_t capacity, int flags,
                         I_ProgressCallback* progress) override;
    void Init(uint32_t sampleCount, int flags) override;
    void Reset() override;
    int PutCode(uint8_t* out, uint32_t capacity, uint32_t codeIndex, int code) final;
    int GetCode(const uint8_t* data, uint32_t length, uint32_t codeIndex, int& code) final;
    // The steps the encoder's and decoder's tables are drawn from, fixed for subclasses too.
    int Quantize(int difference, int stepIndex) final { return C_ADPCMEncDec::Quantize(difference, stepIndex); }
    int Reconstruct(int previous, int code, int& stepIndex) final {
        return C_ADPCMEncDec::Reconstruct(previous, code, stepIndex);
    }
    // Decodes the codes first ... first + count - 1 of `data` (at least first + count bytes) on
    // from the running state (Reset before code 0): the samples Decode gives for them, and the
    // step index after each code to `steps` when given.
    void DecodeFrom(const uint8_t* data, uint32_t first, uint32_t count, uint16_t* out, uint8_t* steps = nullptr);
    // The state a decoder of the last encode's codes is expected to have before code k for every
    // k that is a multiple of kDecodeMarkEvery: the encoder's state there, where the encode ran in
    // stretches (empty otherwise, and a default state where no stretch coded the code before).
    // Only a hint: a decoder starting from one checks it against the decoding before it.
    struct S_DecodeMark {
        int predicted = 0;
        int stepIndex = 0;
        bool operator==(const S_DecodeMark&) const = default;
    };
    static constexpr uint32_t kDecodeMarkEvery = 1u << 16;
    const std::vector<S_DecodeMark>& DecodeMarks() const { return m_decodeMarks; }
    // Sets the running decode state to one that DecodeFrom reached (Predicted(), StepIndex()), so
    // the codes from there on decode as they do after it: later stretches can be decoded apart.
    void ResumeDecodeAt(int predicted, int stepIndex) {
        m_predicted = predicted;
        m_stepIndex = static_cast<uint16_t>(stepIndex);
    }

private:
    static constexpr int kSteps = 64;
    static constexpr int kCodes = 64;
    // The unclamped delta and the next step index of every code at every step index, and the
    // sums of the magnitude bits' steps that Quantize compares a difference with: the magnitude
    // it finds is the number of magnitudes 1 ... 31 whose sum lies below the difference.
    struct S_StepTables {
        int16_t delta[kSteps][kCodes];
        uint8_t next[kSteps][kCodes];
        alignas(16) int32_t below[kSteps][kCodes / 2];  // magnitudes 1 ... 31, then a sum never met
    };
    static const S_StepTables& StepTables();
    // SearchEncode with its first candidate read from the tables; when that one is refused, the
    // search runs as before from the same state.
    int EncodeSample(const S_StepTables& t, int sample, int& code);
    // Codes samples into out[firstCode ...] in stretches side by side, as one run from the
    // present state would (StretchCoding.h); false when the coding gave up, the state and the
    // written codes then being of no use.
    bool EncodeStretches(const WordReader& read, uint32_t sampleCount, uint8_t* out, uint32_t firstCode,
                         unsigned stretches);
    class C_Part;
    std::vector<S_DecodeMark> m_decodeMarks;
};
