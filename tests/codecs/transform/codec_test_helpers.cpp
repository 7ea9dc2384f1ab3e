/*
 * Reads the reference model's sample and frame files from the transform test data folder, and
 * encodes a whole signal frame by frame into the same little-endian byte form, so a test can
 * compare byte vectors directly. ReadPcm and ReadFrames give empty vectors when the file is
 * absent, which the callers assert against. EncodeAll builds a new encoder on each call, so every
 * signal starts from Init's state and no history carries over between calls.
 */
#include "codec_test_helpers.h"

#include "TransformEncoder.h"
#include "test_support.h"

namespace codec_test {

namespace {

std::string DataPath(const std::string& file) {
    return testing_support::SourceDir() + "/tests/codecs/transform/data/" + file;
}

}  // namespace

std::vector<int16_t> ReadPcm(const std::string& name) {
    const std::vector<unsigned char> bytes = testing_support::ReadFileBytes(DataPath(name + ".pcm"));
    std::vector<int16_t> pcm(bytes.size() / 2);
    // Samples are read low byte first, and an odd trailing byte is dropped.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return pcm;
}

std::vector<uint8_t> ReadFrames(const std::string& name, const std::string& mode, int bits) {
    return testing_support::ReadFileBytes(DataPath(name + "." + mode + "." + std::to_string(bits) + ".frames"));
}

std::vector<uint8_t> WordsToBytes(const uint16_t* words, int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<uint8_t>(words[i] & 0xFF));
        // The low byte is written before the high byte.
        bytes.push_back(static_cast<uint8_t>(words[i] >> 8));
    }
    return bytes;
}

std::vector<uint8_t> EncodeAll(const transform::S_FrameGeometry& geometry, transform::S_CodecOptions options,
                               int bits, const std::vector<int16_t>& pcm) {
    transform::C_TransformEncoder encoder(geometry, options);
    std::vector<uint8_t> out;
    // A refused budget gives an empty result, which the callers' size checks catch.
    if (!encoder.Init(bits)) return out;
    const size_t n = static_cast<size_t>(geometry.frameSize);
    uint16_t words[transform::kMaxFrameSize];
    // Only whole frames are encoded, and a trailing partial frame is skipped.
    for (size_t at = 0; at + n <= pcm.size(); at += n) {
        encoder.EncodeFrame(pcm.data() + at, words);
        // Only bits / 16 words of the kMaxFrameSize-word buffer hold this frame.
        const std::vector<uint8_t> frame = WordsToBytes(words, bits / 16);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

}  // namespace codec_test
