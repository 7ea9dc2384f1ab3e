// C_PcmPackCodec: IMA ADPCM in the packed container of the pcmpack DLL.
//
// Container (little-endian):
//   0  u16  tag 0x00E0
//   2  u16  parameter: the encoder's caller chooses it, the decoder hands it back
//   4  u32  data bytes D = (S + 1) / 2 for S samples; 0xFFFFFFFF marks a stream without data
//   8  u16  samples per block (32)
//  10  u16  0
//  12  D    4-bit codes, two per byte, earlier sample in the low nibble; blocks of 16 bytes (32
//           samples), the last one (r + 1) / 2 bytes for r samples. No block headers: predictor and
//           step index start at 0 and run on across blocks.
//  12+D u32 S
//
// One codec object holds the state of one stream; every Encode or Decode starts it afresh.
//
//   C_PcmPackCodec codec;
//   codec.Encode(samples, count * 2, 0x1234, sink);
//   int parameter = codec.Decode(container, size, pcmSink);
#pragma once

#include "audio/model/ImaAdpcm.h"
#include "interfaces/ByteSink.h"

#include <cstddef>
#include <cstdint>

inline constexpr uint16_t kPcmPackTag = 0x00E0;
inline constexpr size_t kPcmPackHeaderSize = 12;
inline constexpr size_t kPcmPackTrailerSize = 4;
inline constexpr uint32_t kPcmPackNoData = 0xFFFFFFFFu;
inline constexpr int kPcmPackBlockSamples = 32;

class C_PcmPackCodec {
public:
    // From this many samples on, a sound is coded in long runs, in parts on several threads where
    // there are processors for them; a run holds up to kLongRunSamplesPerThread samples a thread.
    static constexpr uint32_t kLongSoundSamples = 1u << 17;
    static constexpr uint32_t kLongRunSamplesPerThread = 1u << 21;

    // Encodes byteLength / 2 samples into a container written through `out`. An odd last byte is
    // ignored. Null samples (with samples to encode), a negative length or a null sink write nothing.
    // Stops at the first write the sink refuses. A long sound (kLongSoundSamples and more) is coded
    // in long runs through a buffer of their own when one can be had; otherwise in short runs like
    // a short sound. The bytes are the same either way.
    void Encode(const int16_t* pcm, int byteLength, int parameter, I_ByteSink* out);

    // Encode in pieces, for a sound that arrives a piece at a time: BeginEncode writes the header
    // of a container of sampleCount samples, EncodeMore codes the next samples, FinishEncode
    // writes the trailer. Every piece but the last holds whole blocks. The bytes are Encode's.
    // False once a write is refused, a piece ends inside a block (short of the last) or runs past
    // the samples announced, or FinishEncode comes before all of them; later calls then do nothing.
    bool BeginEncode(uint32_t sampleCount, int parameter, I_ByteSink* out);
    bool EncodeMore(const int16_t* pcm, uint32_t count);
    bool FinishEncode();

    // Decodes a container of `length` bytes through `out`, one write per block. Answers the
    // parameter, 1 for a stream without data, 0 when the container is refused (see CheckContainer;
    // nothing is written) or the sink refuses a write.
    int Decode(const unsigned char* container, int length, I_ByteSink* out);

    // Why a container is refused, checked before any of its data is read.
    enum class E_Check {
        Ok,
        NoData,        // data-byte field 0xFFFFFFFF: a valid stream without data
        TooShort,      // shorter than the header
        BadTag,        // not 0x00E0
        BadBlockSize,  // samples per block not 1..32
        Truncated,     // header, data bytes and sample count do not fit in the length
        SizeMismatch,  // the sample count does not need exactly the data bytes given
    };
    static E_Check CheckContainer(const unsigned char* container, size_t length);

private:
    // Decodes `count` (1..32) samples from codes into the block buffer.
    void DecodeBlock(const unsigned char* codes, int count);

    S_ImaAdpcmChannel channel_;
    int16_t samples_[kPcmPackBlockSamples] = {};
    // Samples the encoder codes before handing their blocks to the sink: a whole number of blocks.
    static constexpr uint32_t kRunSamples = 128 * kPcmPackBlockSamples;
    uint8_t codes_[kRunSamples / 2] = {};
    // The container being encoded in pieces: its sink (null when none is) and its samples.
    I_ByteSink* pieceSink_ = nullptr;
    uint32_t pieceCount_ = 0;
    uint32_t pieceDone_ = 0;
};
