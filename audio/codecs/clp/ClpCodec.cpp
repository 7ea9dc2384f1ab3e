/*
 * Wraps the CLP encoder and decoder classes in buffer calls and file calls. Each call builds a
 * fresh coder on the heap, so no state carries from one call to the next, and walks its input one
 * frame at a time: 192 samples per coded frame of ClpFrameBytes(mode) bytes. ClpEncodeFile streams
 * frames through a writer that replaces the file only on commit. ClpDecodeFile reads the whole
 * file into memory and hands it to ClpDecode.
 */
#include "audio/codecs/clp/ClpCodec.h"

#include <cstdio>
#include <memory>

#include "audio/codecs/clp/ClpDecoder.h"
#include "audio/codecs/clp/ClpEncoder.h"
#include "platform/SafeReplace.h"

// Four header words plus one word per stage for each of three subframes; mode 2 gives 8 + 12 = 20
// bytes.
size_t ClpFrameBytes(int mode) { return mode >= 1 && mode <= 3 ? 8 + 6 * static_cast<size_t>(mode) : 0; }

bool ClpEncode(const int16_t* samples, size_t count, int mode, std::vector<uint8_t>& frames) {
    const size_t frameBytes = ClpFrameBytes(mode);
    if (frameBytes == 0) return false;
    // The state is large enough to keep off the stack.
    auto encoder = std::make_unique<C_ClpEncoder>(mode);
    // Trailing samples short of a frame are dropped: 500 samples give 2 frames and leave 116
    // uncoded.
    const size_t total = count / kClpFrameSamples;
    frames.assign(total * frameBytes, 0);
    for (size_t f = 0; f < total; ++f)
        encoder->EncodeFrame(samples + f * kClpFrameSamples, frames.data() + f * frameBytes);
    return true;
}

int ClpDecode(const uint8_t* frames, size_t bytes, int mode, int16_t* samples, size_t capacity, size_t* produced) {
    if (produced) *produced = 0;
    const size_t frameBytes = ClpFrameBytes(mode);
    if (frameBytes == 0) return 0;
    auto decoder = std::make_unique<C_ClpDecoder>(mode);
    size_t stored = 0;
    bool fitted = true;
    int16_t block[kClpFrameSamples];
    // Only whole frames are decoded: with mode 2 and 45 bytes, frames start at 0 and 20, and the 5
    // bytes at 40 are skipped.
    for (size_t at = 0; at + frameBytes <= bytes; at += frameBytes) {
        decoder->DecodeFrame(frames + at, block);
        for (int16_t v : block) {
            // Decoding goes on after the buffer is full, so the result reports that samples did
            // not fit while the stored samples stay the first capacity ones.
            if (stored < capacity) samples[stored++] = v;
            else fitted = false;
        }
    }
    if (produced) *produced = stored;
    return fitted ? 1 : 0;
}

int ClpEncodeFile(const int16_t* samples, uint32_t count, int mode, const char* path) {
    const size_t frameBytes = ClpFrameBytes(mode);
    if (frameBytes == 0 || !path) return 0;
    // A failed encode leaves the file that was there.
    platform::SafeReplace out(path);
    std::FILE* file = out.Stream();
    if (!file) return 0;
    auto encoder = std::make_unique<C_ClpEncoder>(mode);
    // Sized for mode 3, the largest frame; only frameBytes of it are written.
    uint8_t frame[8 + 6 * 3];
    for (uint32_t f = 0; f < count / kClpFrameSamples; ++f) {
        encoder->EncodeFrame(samples + size_t{f} * kClpFrameSamples, frame);
        if (std::fwrite(frame, 1, frameBytes, file) != frameBytes) return 0;
    }
    return out.Commit() ? 1 : 0;
}

int ClpDecodeFile(const char* path, int mode, int16_t* samples, uint32_t capacity) {
    if (ClpFrameBytes(mode) == 0 || !path) return 0;
    FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    std::vector<uint8_t> frames;
    uint8_t chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        frames.insert(frames.end(), chunk, chunk + got);
    std::fclose(file);
    return ClpDecode(frames.data(), frames.size(), mode, samples, capacity, nullptr);
}

std::vector<std::vector<int16_t>> ClpAnalyseLsfs(const int16_t* samples, size_t count) {
    // Mode 1 is enough because AnalyseFrame quantises nothing; each frame's LSFs still depend on
    // earlier frames through the encoder's kept speech and gain state.
    auto encoder = std::make_unique<C_ClpEncoder>(1);
    std::vector<std::vector<int16_t>> out;
    for (size_t f = 0; f < count / kClpFrameSamples; ++f) {
        std::vector<int16_t> lsf(10);
        encoder->AnalyseFrame(samples + f * kClpFrameSamples, lsf.data());
        out.push_back(std::move(lsf));
    }
    return out;
}
