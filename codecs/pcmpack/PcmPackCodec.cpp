/*
 * Wraps IMA ADPCM codes in the pcmpack container: a 12-byte header, the codes in byte-aligned
 * blocks, then a 4-byte sample count. Encode is BeginEncode, one EncodeMore over every sample,
 * then FinishEncode. Those three calls share pieceSink_, pieceCount_ and pieceDone_, and a null
 * pieceSink_ marks a stream that has ended or failed. Decode runs CheckContainer before reading
 * any data, then decodes block by block through samples_ and a little-endian byte buffer. channel_
 * carries the predictor and step index across runs and blocks.
 */
#include "PcmPackCodec.h"

#include "ImaRunEncoder.h"

#include "common/LeBytes.h"
#include "platform/Processors.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

namespace {

// Bytes of codes that `samples` samples take when every block starts on a byte boundary.
uint64_t CodeBytesFor(uint64_t samples, unsigned blockSamples) {
    // Each block rounds up to whole bytes on its own. For 70 samples in blocks of 32 this gives 2
    // * 16 + (6 + 1) / 2 = 35 bytes. For an odd block size it can exceed (S + 1) / 2: 7 samples in
    // blocks of 3 give 2 * 2 + 1 = 5 bytes, not 4.
    const uint64_t fullBlocks = samples / blockSamples;
    const uint64_t rest = samples % blockSamples;
    return fullBlocks * ((blockSamples + 1) / 2) + (rest + 1) / 2;
}

}  // namespace

void C_PcmPackCodec::Encode(const int16_t* pcm, int byteLength, int parameter, I_ByteSink* out) {
    // The state is reset before any check, so even a refused call leaves the codec fresh.
    channel_ = {};
    if (!out || byteLength < 0) return;
    const uint32_t sampleCount = static_cast<uint32_t>(byteLength / 2);
    // A null pcm is refused only when there are samples. Zero samples still produce a header and a
    // trailer.
    if (sampleCount > 0 && !pcm) return;
    if (BeginEncode(sampleCount, parameter, out) && EncodeMore(pcm, sampleCount)) FinishEncode();
    pieceSink_ = nullptr;
}

bool C_PcmPackCodec::BeginEncode(uint32_t sampleCount, int parameter, I_ByteSink* out) {
    channel_ = {};
    pieceSink_ = nullptr;
    if (!out) return false;
    uint8_t header[kPcmPackHeaderSize];
    le::Put16(header, kPcmPackTag);
    le::Put16(header + 2, static_cast<uint16_t>(parameter));
    // The sum is taken in 64 bits so that S = 0xFFFFFFFF gives 2^31 rather than wrapping to 0. D
    // therefore never equals kPcmPackNoData.
    le::Put32(header + 4, static_cast<uint32_t>((uint64_t{sampleCount} + 1) / 2));
    le::Put16(header + 8, kPcmPackBlockSamples);
    le::Put16(header + 10, 0);
    // The piece state is armed only after the header is accepted, so a refused header leaves no
    // stream open.
    if (!out->Write(header, sizeof header)) return false;
    pieceSink_ = out;
    pieceCount_ = sampleCount;
    pieceDone_ = 0;
    return true;
}

bool C_PcmPackCodec::EncodeMore(const int16_t* pcm, uint32_t count) {
    // An empty piece succeeds without writing, but only while a stream is open.
    if (!pieceSink_ || count == 0) return pieceSink_ != nullptr;
    const uint32_t left = pieceCount_ - pieceDone_;
    // Every piece except the one that ends the sound must hold whole blocks, so each block starts
    // on a byte. With 100 samples announced, pieces of 64 and then 36 are accepted, but a first
    // piece of 40 is refused.
    if (!pcm || count > left || (count < left && count % kPcmPackBlockSamples != 0)) {
        pieceSink_ = nullptr;
        return false;
    }
    // Runs of whole blocks are coded at once, then handed to the sink a block per write. A long
    // piece goes in long runs through a buffer of its own, each run coded in parts shared out to
    // the processors.
    const int threads = std::clamp(platform::UsableProcessors(), 1, kMaxEncodeThreads);
    uint32_t runSamples = kRunSamples;
    uint8_t* codes = codes_;
    std::unique_ptr<uint8_t[]> longRuns;
    if (count >= kLongSoundSamples) {
        const uint32_t longRun = std::min(count, static_cast<uint32_t>(threads) * kLongRunSamplesPerThread);
        // If the allocation fails, the short runs in codes_ are used instead. ImaEncodeRun gives
        // the same codes for any run length, so the output does not change.
        longRuns.reset(new (std::nothrow) uint8_t[(longRun + 1) / 2]);
        if (longRuns) {
            codes = longRuns.get();
            runSamples = longRun;
        }
    }
    // A byte pointer is used because ImaEncodeRun accepts any alignment and runs advance by bytes.
    const auto* next = reinterpret_cast<const unsigned char*>(pcm);
    for (uint32_t remaining = count; remaining > 0;) {
        // n fits in an int because a run is at most 4096 samples or threads * 2^21 samples.
        const int n = static_cast<int>(std::min(remaining, runSamples));
        // channel_ carries the predictor and step index from run to run, so consecutive runs chain
        // exactly like one long run.
        ImaEncodeRun(channel_, next, n, codes, longRuns ? threads : 1);
        for (int at = 0; at < n; at += kPcmPackBlockSamples) {
            const int blockSamples = std::min(n - at, kPcmPackBlockSamples);
            // Runs hold whole blocks except the final one, so at / 2 is the start of a block. For
            // a final run of 37 samples, 16 bytes are written and then 3, the last with a zero
            // high nibble.
            if (!pieceSink_->Write(codes + at / 2, static_cast<uint32_t>(blockSamples + 1) / 2)) {
                pieceSink_ = nullptr;
                return false;
            }
        }
        next += static_cast<size_t>(n) * sizeof(int16_t);
        remaining -= static_cast<uint32_t>(n);
    }
    // Samples are counted only after every write has succeeded.
    pieceDone_ += count;
    return true;
}

bool C_PcmPackCodec::FinishEncode() {
    I_ByteSink* out = pieceSink_;
    // The sink is dropped first, so every outcome ends the stream. A trailer requested before all
    // samples arrive is refused and nothing is written.
    pieceSink_ = nullptr;
    if (!out || pieceDone_ != pieceCount_) return false;
    uint8_t trailer[kPcmPackTrailerSize];
    le::Put32(trailer, pieceCount_);
    return out->Write(trailer, sizeof trailer);
}

C_PcmPackCodec::E_Check C_PcmPackCodec::CheckContainer(const unsigned char* container, size_t length) {
    if (!container || length < kPcmPackHeaderSize) return E_Check::TooShort;
    LeReader header(container, kPcmPackHeaderSize);
    uint16_t tag = 0, parameter = 0, blockSamples = 0;
    uint32_t dataBytes = 0;
    header.U16(tag);
    header.U16(parameter);
    header.U32(dataBytes);
    header.U16(blockSamples);
    if (tag != kPcmPackTag) return E_Check::BadTag;
    // A stream without data is accepted before the block size is checked and without any trailer.
    if (dataBytes == kPcmPackNoData) return E_Check::NoData;
    // The decoder works through one fixed block buffer; larger blocks would overrun it and an
    // empty block would never end.
    if (blockSamples < 1 || blockSamples > kPcmPackBlockSamples) return E_Check::BadBlockSize;
    // The size is computed in 64 bits so that a data-byte field near 2^32 cannot wrap below
    // length.
    const uint64_t needed = uint64_t{kPcmPackHeaderSize} + dataBytes + kPcmPackTrailerSize;
    if (needed > length) return E_Check::Truncated;
    // The trailer is read only after the length check has shown it lies inside the container.
    const uint32_t sampleCount = le::Get32(container + kPcmPackHeaderSize + dataBytes);
    if (CodeBytesFor(sampleCount, blockSamples) != dataBytes) return E_Check::SizeMismatch;
    return E_Check::Ok;
}

int C_PcmPackCodec::Decode(const unsigned char* container, int length, I_ByteSink* out) {
    // Every decode restarts from predictor 0 and step index 0, as the container has no block
    // headers.
    channel_ = {};
    if (length < 0) return 0;
    switch (CheckContainer(container, static_cast<size_t>(length))) {
    case E_Check::Ok: break;
    case E_Check::NoData: return 1;
    default: return 0;
    }
    // The sink is checked after the container, so a stream without data returns 1 even with a null
    // sink.
    if (!out) return 0;

    const int parameter = le::Get16(container + 2);
    const uint32_t dataBytes = le::Get32(container + 4);
    const int blockSamples = le::Get16(container + 8);
    uint32_t remaining = le::Get32(container + kPcmPackHeaderSize + dataBytes);
    const unsigned char* codes = container + kPcmPackHeaderSize;

    uint8_t pcm[kPcmPackBlockSamples * 2];
    while (remaining > 0) {
        // count never exceeds blockSamples, which CheckContainer bounded to 32, so it fits
        // samples_ and pcm.
        const int count = static_cast<int>(std::min<uint32_t>(remaining, static_cast<uint32_t>(blockSamples)));
        DecodeBlock(codes, count);
        for (int i = 0; i < count; ++i) le::Put16(pcm + 2 * i, static_cast<uint16_t>(samples_[i]));
        if (!out->Write(pcm, static_cast<uint32_t>(count) * 2)) return 0;
        // Each block advances by its own rounded byte count, the same walk CodeBytesFor checked,
        // so it ends at the trailer.
        codes += (count + 1) / 2;
        remaining -= static_cast<uint32_t>(count);
    }
    return parameter;
}

void C_PcmPackCodec::DecodeBlock(const unsigned char* codes, int count) {
    for (int i = 0; i < count; ++i) {
        const uint8_t byte = codes[i >> 1];
        // Each block starts on a byte, so even i reads the low nibble and odd i reads the high
        // nibble of byte i / 2. channel_ carries on from the previous block.
        samples_[i] = ImaAdpcmDecodeSample(channel_, (i & 1) ? byte >> 4 : byte & 0x0F);
    }
}
