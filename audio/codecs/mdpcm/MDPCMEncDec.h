// C_MDPCMEncDec: the chips' block DPCM ("MDPCM").
//
// The sound is cut into long and short frames (all long frames first). Each frame is one header
// byte, frame type | (step code << 1) (type 1 long, 0 short; the step code indexes a table of
// (threshold, step) pairs chosen by the frame's largest difference), then one signed code byte
// per sample counting steps from the previous sample. The stream ends with the end byte (set by
// the creating file; the MDM family uses 255). With the guard on, headers 0 and 1 never occur:
// index 14 is never chosen and index 0 is written as step code 14. Below 12 bits of resolution
// the first value of each frame is floored to the resolution in coder and decoder alike.
//
//   C_MDPCMEncDec codec(1, 9);
//   codec.SetEndByte(255);
//   std::vector<uint8_t> out(codec.GetEncodedSizeBound(65, 17, n, 0, 0));
//   uint32_t bytes = codec.Encode(65, 17, n, samples, out.data(), out.size(), 0, 2048, nullptr);
//   std::vector<uint16_t> back(codec.CountSamples(65, 17, out.data(), bytes));
//   codec.Decode(65, 17, out.data(), bytes, back.data(), back.size(), 2048, nullptr);
//
// Samples are unsigned 12-bit values (0 ... 4095, midpoint 2048) in 16-bit words. Decoding and
// counting are bounded by the given lengths: a stream that ends without its end byte, or holds a
// header that names no table entry, stops there and is reported by LastStreamComplete().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class C_ProgressCallbackAgent;
class I_ProgressCallback;

struct MdpcmStepPair {
    int16_t threshold;
    int16_t step;
};

class C_MDPCMEncDec {
public:
    // guard: never write the headers 0 and 1; resolution: bits kept of each frame's first value.
    C_MDPCMEncDec(int guard = 0, int resolution = 12);
    virtual ~C_MDPCMEncDec();
    C_MDPCMEncDec(const C_MDPCMEncDec&) = delete;
    C_MDPCMEncDec& operator=(const C_MDPCMEncDec&) = delete;

    // Codes the samples as planned by PlanFrames and appends the end byte; answers the bytes
    // written, 0 (nothing written) when `capacity` is below GetEncodedSizeBound or a frame length
    // is unusable.
    virtual uint32_t Encode(int longLength, int shortLength, uint32_t sampleCount, const uint16_t* samples,
                            uint8_t* out, uint32_t capacity, int fillMode, int initialPredicted,
                            I_ProgressCallback* progress);
    // Encode in pieces, for samples that arrive block by block: BeginEncode plans the frames,
    // EncodeMore codes the next samples, FinishEncode appends the end byte and answers what
    // Encode would. Every piece but the last must hold whole long frames; the last holds the
    // rest. No progress is reported. BeginEncode answers false (nothing written) where Encode
    // answers 0 at once.
    bool BeginEncode(int longLength, int shortLength, uint32_t sampleCount, uint8_t* out, uint32_t capacity,
                     int fillMode, int initialPredicted);
    // False once a piece does not end on a long frame (short of the last one) or runs past the
    // samples planned; later calls do nothing and FinishEncode answers 0.
    bool EncodeMore(const uint16_t* samples, uint32_t count);
    uint32_t FinishEncode();
    // Sends the codes from here on to the start of `out`, for a long stream coded a piece at a
    // time into a buffer with room for the next piece (and the end byte): BeginEncode's buffer
    // then needs no room for all of it. OutputBytes: the bytes in the current buffer; after a
    // move FinishEncode answers those of the last buffer.
    void MoveOutput(uint8_t* out) {
        m_out = out;
        m_outPos = 0;
    }
    uint32_t OutputBytes() const { return static_cast<uint32_t>(m_outPos); }

    // The pieces of a long stream coded by several coders side by side: the long frames are cut
    // into parts, every part but the first coded at once from the stream's first value by a
    // coder of its own; the coder of the part before codes on into a part, frame by frame, until
    // its running value meets that part's coder's value at the same frame (speech brings two
    // coders together within a few frames), and takes that coder's codes from there. A part
    // that never meets inside the window is coded again whole: the bytes are always those of
    // one coder. After BeginEncode, in place of the EncodeMore calls.
    // Sample words by position: the words [first, first + n) in `buffer` (room for n); fewer
    // only past the end. Called from several threads at once.
    using SampleReader = std::function<std::span<const uint16_t>(uint32_t first, uint32_t n, uint16_t* buffer)>;
    struct S_Parallel {
        int threads = 1;               // coders side by side, at most
        uint32_t minPart = 1u << 20;   // samples a part holds at least
        uint32_t windowFrames = 1024;  // frames at a part's start where the coders may meet
    };
    // `makeCoder` makes a coder of this one's kind and settings (the parts' coders).
    bool EncodeMoreInParallel(const SampleReader& read, const S_Parallel& plan,
                              const std::function<std::unique_ptr<C_MDPCMEncDec>()>& makeCoder);
    // Whether a container that codes a stream in one run had better code a long one in parts, and
    // its runs side by side: the slow coders whose state is their own and whose bytes follow from
    // the samples alone (not from the initial value).
    virtual bool WorthCodingInParts() const { return false; }
    // Whether every frame decodes from its own bytes alone (not from the value the frame before
    // ended on), so that the frames of a stream may be decoded in any order.
    virtual bool FramesDecodeAlone() const { return false; }
    // Decodes frames up to the end byte (or the end of the data, or of `outCapacity` samples);
    // answers the samples written.
    virtual uint32_t Decode(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength, uint16_t* out,
                            uint32_t outCapacity, int initialPredicted, I_ProgressCallback* progress);
    // Plans the frames and answers an output size that always suffices.
    virtual uint32_t GetEncodedSizeBound(int longLength, int shortLength, uint32_t sampleCount, int lastSample,
                                         int fillMode);
    // Samples in a stream: walks the frame headers up to the end byte.
    virtual uint32_t CountSamples(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength);
    // Plans n samples as long frames then short frames, with filler samples after the end.
    virtual void PlanFrames(uint32_t sampleCount, int ignored, int longLength, int shortLength, int ignored2);
    // Codes one frame of `length` samples from samples[start] (positions at or beyond
    // sampleCount are filler) at the output position.
    virtual void EncodeFrame(const uint16_t* samples, uint32_t sampleCount, uint32_t start, int length, int frameType,
                             int fillMode);

    uint32_t LongFrames() const { return m_longFrames; }
    uint32_t ShortFrames() const { return m_shortFrames; }
    uint32_t FillerCount() const { return m_fillerCount; }
    int TableSize() const { return m_tableSize; }
    const MdpcmStepPair& StepPair(int index) const { return m_steps[static_cast<size_t>(index)]; }
    int Predicted() const { return m_predicted; }
    uint8_t EndByte() const { return m_endByte; }
    void SetEndByte(uint8_t endByte) { m_endByte = endByte; }
    // False when the last Decode or CountSamples met the end of the data, or a header naming no
    // table entry, before the end byte.
    bool LastStreamComplete() const { return m_streamComplete; }

    static constexpr uint32_t kPlainSlack = 102;

protected:
    // The table index of a header byte; -1 when it names no entry.
    virtual int IndexOfHeader(uint8_t header) const;
    // The header byte of a frame (guard rules applied to `index` first).
    uint8_t HeaderOf(int index, int frameType) const;
    // The index the guard allows in place of `index`.
    int GuardedIndex(int index) const;
    // Bytes a frame of `length` samples takes in the stream, header included.
    virtual int FrameBytes(int length) const { return length + 1; }
    // The filler value that follows running value c.
    static int FillerAfter(int c, int fillMode);
    // The residual adjustment of a filler sample from predicted value p.
    static int FillerAdjust(int p, int fillMode);
    // The sample value its residual is computed from (the 6-bit codec snaps near-midpoint values).
    virtual int ResidualSample(int sample) const { return sample; }
    // The rounding the decoder also applies to each frame's first value.
    virtual int RoundFirstValue(int value) const;
    // Length of a frame from its header's type bit.
    static int FrameLengthOf(uint8_t header, int longLength, int shortLength) {
        return (header & 1) ? longLength : shortLength;
    }
    // Frame lengths this class can code (the kernel-driven coders have a buffer limit).
    virtual bool LengthsUsable(int longLength, int shortLength) const;
    void Put(uint8_t byte) { m_out[m_outPos++] = byte; }
    // Encode's steps around the frames: before the output size check of a stream whose lengths
    // are usable, and after its last frame (before the end byte). Nothing to do here.
    virtual void BeginStream(int /*longLength*/, int /*shortLength*/) {}
    virtual void FinishStream() {}
    // For coding in parts: what of the coder's own state, besides its running value and output
    // position, the rest of the stream depends on, appended as bytes to compare bit for bit; and
    // taking that state over from a coder of the same kind (the one that coded the stream's end).
    // The plain coder has none.
    virtual void AppendStateMark(std::vector<uint8_t>& /*mark*/) const {}
    virtual void TakeStateOf(C_MDPCMEncDec& /*other*/) {}

    // Walks the frames of a stream up to the end byte (which marks it complete). Before each
    // frame, stops when stop() answers true; stops at a header naming no table entry and at a
    // frame that runs past the data. Hands each whole frame to frame(frameStart, sampleCount,
    // tableIndex, frameBytes), frameStart pointing at its header.
    template <class Stop, class Frame>
    void WalkFrames(int longLength, int shortLength, const uint8_t* data, uint32_t dataLength, Stop stop, Frame frame) {
        m_streamComplete = false;
        uint32_t pos = 0;
        while (data != nullptr && pos < dataLength) {
            const uint8_t header = data[pos];
            if (header == m_endByte) {
                m_streamComplete = true;
                break;
            }
            if (stop()) break;
            const int index = IndexOfHeader(header);
            if (index < 0) break;
            const int n = FrameLengthOf(header, longLength, shortLength);
            const uint32_t bytes = static_cast<uint32_t>(FrameBytes(n));
            if (n <= 0 || bytes > dataLength - pos) break;
            frame(data + pos, n, index, bytes);
            pos += bytes;
        }
    }

    uint32_t m_longFrames = 0;
    uint32_t m_shortFrames = 0;
    uint32_t m_fillerCount = 0;
    uint16_t m_tableSize = 16;
    int16_t m_largestCode = 15;
    int16_t m_smallestCode = -15;
    std::vector<MdpcmStepPair> m_steps;
    int32_t m_guard;
    uint16_t m_resolution;
    uint8_t* m_out = nullptr;
    int32_t m_outPos = 0;
    int16_t m_predicted = 2048;
    uint8_t m_endByte = 0;
    bool m_streamComplete = true;

private:
    // Codes the frames of the samples [first, first + count) of the planned stream, whose words
    // are at `samples`; the short frames (and their filler) come once the piece reaches the end.
    // Steps `agent`, when there is one, per frame.
    void EncodeFrames(const uint16_t* samples, uint32_t first, uint32_t count, C_ProgressCallbackAgent* agent);
    // EncodeMore over the samples from the pieces' position up to `end` (a long frame boundary,
    // or the end of the samples), read in blocks of whole frames.
    bool EncodeUpTo(const SampleReader& read, uint32_t end);
    class C_Part;

    // The stream being coded in pieces.
    int m_pieceLong = 0;
    int m_pieceShort = 0;
    int m_pieceFill = 0;
    uint32_t m_pieceCount = 0;
    uint32_t m_pieceDone = 0;
    bool m_pieceOk = false;
};
