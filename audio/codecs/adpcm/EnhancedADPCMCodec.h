// The enhanced ADPCM codecs: 4-bit ADPCM in frames of segments, one code per byte.
//
// C_EnhancedADPCMCodec codes like C_ADPCMEncDec, but every segment of up to 64 codes carries a
// header byte (step-index cap x 4 + index-table choice) chosen per segment: the cap from the
// largest jump in the segment's samples, the table by trying all four and keeping the one with
// the least squared error. C_EnhancedADPCM2Codec also predicts each value from the two before it,
// with weights tried per segment and stored in a second header byte (w2 x 8 + w1).
//
// Stream: frames of up to 4097 codes. A full frame is [255][first code] and 64 segments of
// [header][64 codes] (4162 bytes; 4226 in the second codec). The last frame holding s full
// segments starts [4s - 1][first code]; a trailing piece of r codes is
// [4r - 3][first code][segment header][r - 1 codes]. A header's low two bits tell the kind:
// 3 = segments follow, 1 = a short piece. No end sequence is written.
//
//   C_EnhancedADPCMCodec codec(12, 1, 1);
//   std::vector<uint8_t> out(codec.GetEncodedSize(n, 0));
//   uint32_t bytes = codec.EncodeFrom(samples, 0, 0, n, out.data(), out.size(), 0, nullptr);
//   std::vector<uint16_t> back(n);
//   C_EnhancedADPCMCodec decoder(12, 1, 1);
//   decoder.Decode(out.data(), bytes, back.data(), n * 2, nullptr);
//
// The decoder walks the stream by its own headers and stops at the end of the data or at a
// header it does not know.
#pragma once

#include "audio/codecs/adpcm/ADPCMEncDec.h"

#include <functional>

namespace enhanced_adpcm2_lanes {
struct S_LaneStep;
}

class C_EnhancedADPCMCodec : public C_ADPCMEncDec {
public:
    // `adaptiveCap`: compute each segment's step-index cap from its samples (else 63);
    // `tableSearch`: try all four index tables (else the first only).
    C_EnhancedADPCMCodec(int resolution, int adaptiveCap, int tableSearch);

    // Runs Init; the exact stream size.
    uint32_t GetEncodedSize(uint32_t sampleCount, int flags) override;
    // Runs Init; bytes of 16-bit samples for every code (lead-in included).
    uint32_t GetDecodedSize(uint32_t sampleCount, int flags) override;
    // The same as EncodeFrom over the samples given.
    uint32_t Encode(uint32_t sampleCount, const uint16_t* samples, uint8_t* out, uint32_t capacity, int flags,
                    I_ProgressCallback* progress) override;
    // Codes the samples (the start argument is not applied: pass the run to code) and answers
    // the bytes written, short of GetEncodedSize on failure.
    uint32_t EncodeFrom(const uint16_t* samples, uint32_t ignored, uint32_t ignoredStart, uint32_t sampleCount,
                        uint8_t* out, uint32_t capacity, int flags, I_ProgressCallback* progress) override;
    void Init(uint32_t sampleCount, int flags) override;
    void Reset() override;

    // Encode in pieces of whole frames, for a run too long to hold coded at once: BeginPieces
    // runs Init for the whole run; each EncodePiece codes the next `frames` frames (or what is
    // left) into `out`, which holds the stream from that piece's first byte on, and puts each
    // code's step index into `stepLog`. The bytes are those EncodeFrom writes at these places.
    // `samples` are the piece's own (without the lead-in). No code log is kept.
    void BeginPieces(uint32_t sampleCount, int flags);
    // Codes and stream bytes the next `frames` frames hold (fewer at the end of the run).
    uint32_t PieceCodes(uint32_t frames) const;
    uint32_t PieceBytes(uint32_t frames) const;
    // False when a sample has no acceptable code or `out` is full; the piece then holds
    // PieceWritten() bytes.
    bool EncodePiece(const uint16_t* samples, uint32_t frames, uint8_t* out, uint32_t capacity, uint8_t* stepLog);
    uint32_t PieceWritten() const { return static_cast<uint32_t>(m_lastBytePos) - m_pieceBase; }
    // Decodes `count` codes of the next piece of a stream (whole frames or pieces from `data`
    // on), from the state the last piece left: Reset and one piece decode as Decode does.
    // Answers the codes decoded.
    uint32_t DecodePiece(const uint8_t* data, uint32_t length, uint16_t* out, uint32_t count);

    // Places code `codeIndex` by the stream layout of the last Init, with the frame, piece and
    // segment headers it opens.
    int PutCode(uint8_t* out, uint32_t capacity, uint32_t codeIndex, int code) override;
    // Reads code `codeIndex` by the stream's own headers, taking each segment header as it
    // passes; 0 beyond the data or at a malformed header.
    int GetCode(const uint8_t* data, uint32_t length, uint32_t codeIndex, int& code) override;
    int Reconstruct(int previous, int code, int& stepIndex) override;

    // Sets the step-index cap of a segment from its samples and the sample before them.
    virtual void AnalyseBlock(const uint16_t* samples, uint32_t count, int previous);
    // Codes one segment with the best header choice; its codes and step indexes go to the
    // arrays. 0 when a sample has no acceptable code.
    virtual int EncodeBlock(const uint16_t* samples, uint8_t* codes, uint8_t* stepLog, uint32_t count);
    // Reads the frame or piece header at `frameStart`; answers the codes that unit holds, 0 when
    // it is out of the data or malformed.
    virtual uint32_t ReadFrameHeader(const uint8_t* data, uint32_t length, uint32_t frameStart);
    // Writes the current segment header; answers its bytes.
    virtual int WriteBlockHeader(uint8_t* out);
    // Takes a segment header; answers its bytes.
    virtual int ReadBlockHeader(const uint8_t* in);

    // Hands out the next segment's length (0 when all codes are given).
    uint32_t NextSegment();

    uint32_t TotalCodes() const { return m_totalCodes; }
    uint32_t EncodedSize() const { return m_encodedSize; }
    int StepCap() const { return m_stepCap; }
    int TableChoice() const { return m_tableChoice; }
    int SegmentHeaderBytes() const { return m_segmentHeaderBytes; }

protected:
    void SelectTable(int choice);
    // Where code `codeIndex` of the encoder's layout lies; see PutCode.
    struct S_Place {
        uint32_t byte = 0;        // the code byte
        int64_t unitHeader = -1;  // frame or piece header before it, if it opens one
        int unitHeaderValue = 0;
        int64_t segmentHeader = -1;  // segment header before it, if it opens one
        bool singleCodePiece = false;
    };
    S_Place PlaceOf(uint32_t codeIndex) const;
    // The coder state a segment trial starts from.
    struct S_State {
        int32_t predicted;
        int16_t runState;
        uint16_t stepIndex;
        int32_t firstCode;
        int16_t s1, s2;
    };
    virtual S_State SaveState() const;
    virtual void RestoreState(const S_State& s);
    // Codes `count` samples from the current state with the current header choice; answers the
    // squared error, or -1 when a sample has no code. Stops adding past `limit`.
    virtual int64_t TrySegment(const uint16_t* samples, uint8_t* codes, uint8_t* stepLog, uint32_t count,
                               int64_t limit);
    // TrySegment for a codec of static type Self (see SearchEncodeOf).
    template <class Self>
    static int64_t TrySegmentOf(Self& self, const uint16_t* samples, uint8_t* codes, uint8_t* stepLog, uint32_t count,
                                int64_t limit);
    // Encodes the block once per trial, each from the same start state after `choose(trial)` set
    // the trial's parameters, and keeps the trial with the smallest squared error: its codes,
    // step log and end state, with `choose(best trial)` applied again. With `prune` a trial stops
    // once its error passes the best so far (the first one once it passes 2^56 - 1). 0 when a
    // sample cannot be encoded or the block is longer than 128.
    int EncodeBestTrial(const uint16_t* samples, uint8_t* codes, uint8_t* stepLog, uint32_t count, int trials,
                        bool prune, const std::function<void(int)>& choose);
    // The value the next code is added to (the last value in the first codec).
    virtual int PredictNext() const { return m_predicted; }
    void ComputeLayout();
    // Codes from the running code index up to `codeEnd` (a frame boundary or the end), the
    // segments' samples taken from samples[codeIndex - lead - sampleBase]; PutCode places each
    // code at its stream byte less m_pieceBase.
    bool EncodeCodes(const uint16_t* samples, uint32_t sampleBase, uint32_t codeEnd, uint8_t* out, uint32_t capacity,
                     uint8_t* stepLog, C_ProgressCallbackAgent* agent);

    int32_t m_adaptiveCap;
    int32_t m_tableSearch;
    uint32_t m_totalCodes = 0;
    uint32_t m_frameCount = 0;
    uint32_t m_lastFrameSegments = 0;
    uint32_t m_trailingCodes = 0;
    uint32_t m_encodedSize = 0;
    uint16_t m_codesPerSegment = 64;
    uint16_t m_segmentBytes = 65;
    uint16_t m_segmentsPerFrame = 64;
    uint16_t m_segmentHeaderBytes = 1;
    uint32_t m_codesPerFrame = 4097;
    uint32_t m_frameBytes = 4162;
    uint32_t m_segmentCounter = 0;
    uint32_t m_remaining = 0;
    uint32_t m_position = 0;
    uint16_t m_stepCap = 63;
    uint16_t m_tableChoice = 0;
    int32_t m_firstCode = 0;
    // The running encode: next code, the sample before it, the stream byte out[0] stands for.
    uint32_t m_nextCode = 0;
    int32_t m_previousSample = 0;
    uint32_t m_pieceBase = 0;

private:
    // The decoder's walk over the stream's units (frames and pieces).
    struct S_ReadUnit {
        uint32_t start = 0;      // byte of its header
        uint32_t firstCode = 0;  // code index of its first code
        uint32_t codes = 0;      // 0: not read yet
        uint32_t bytes = 0;
        bool segments = false;  // kind 3: full segments follow
    };
    S_ReadUnit m_read;
};

class C_EnhancedADPCM2Codec final : public C_EnhancedADPCMCodec {
public:
    // `keepState`: Init and Reset keep the step index and the two-value history, so a stream
    // can continue where the previous one ended.
    C_EnhancedADPCM2Codec(int resolution, int adaptiveCap, int tableSearch, int keepState);

    void Init(uint32_t sampleCount, int flags) override;
    void Reset() override;
    int Reconstruct(int previous, int code, int& stepIndex) override;
    int EncodeBlock(const uint16_t* samples, uint8_t* codes, uint8_t* stepLog, uint32_t count) override;
    int WriteBlockHeader(uint8_t* out) override;
    int ReadBlockHeader(const uint8_t* in) override;

    // The history a continued stream starts from (values relative to the midpoint).
    void SetHistory(int16_t s1, int16_t s2, uint16_t stepIndex);
    int16_t History1() const { return m_s1; }
    int16_t History2() const { return m_s2; }
    int Weight1() const { return m_w1; }
    int Weight2() const { return m_w2; }

    // A value times a stored weight byte, in sixteenths, by shifts (bit 7 subtracts).
    static int ApplyWeight(int value, int weightByte);
    // Stored weight bytes by selector, in sixteenths (bit 7 subtracts).
    static constexpr int kWeight1Bytes[8] = {8, 10, 12, 14, 16, 18, 20, 22};
    static constexpr int kWeight2Bytes[8] = {136, 134, 132, 130, 0, 2, 4, 6};

protected:
    void CommitValue(int value) override;
    int64_t TrySegment(const uint16_t* samples, uint8_t* codes, uint8_t* stepLog, uint32_t count,
                       int64_t limit) override;
    // In the search the predicted value already is PredictNext() (TrySegmentOf sets it), so the
    // candidates skip recomputing it.
    int SearchReconstruct(int predicted, int code, int& stepIndex) {
        return C_EnhancedADPCMCodec::Reconstruct(predicted, code, stepIndex);
    }
    S_State SaveState() const override;
    void RestoreState(const S_State& s) override;
    int PredictNext() const override;

private:
    // Trial `trial` of the segment search over `choices` tables: both weights (0-7 each), then
    // the table choice, innermost.
    struct S_Trial {
        int w1, w2, table;
    };
    static S_Trial TrialOf(int trial, int choices);
    int TableChoices() const { return m_tableSearch ? 4 : 1; }
    void ChooseTrial(int trial);
    // The segment search in vector lanes (see EnhancedADPCM2Lanes.h) where it applies; false
    // where the plain search must run. Leaves the start state as it found it.
    bool BestTrialInLanes(const uint16_t* samples, uint32_t count, int& bestTrial);
    // The lanes' scalar step for one sample of one trial.
    static bool LaneStep(void* codec, enhanced_adpcm2_lanes::S_LaneStep& step);

    // The search templates call this codec's own steps directly.
    friend class C_ADPCMEncDec;
    friend class C_EnhancedADPCMCodec;

    int16_t m_s1 = 0;
    int16_t m_s2 = 0;
    uint16_t m_w1 = 0;
    uint16_t m_w2 = 0;
    int32_t m_keepState;
    int32_t m_lastBestTrial = 0;  // where the lanes start looking
};

inline int C_EnhancedADPCMCodec::Reconstruct(int previous, int code, int& stepIndex) {
    int value = C_ADPCMEncDec::Reconstruct(previous, code, stepIndex);
    // The first code of a frame or piece is a resynchronisation point: keep it coarse.
    if (m_firstCode && m_resolution > 10) {
        const int grain = 1 << (m_resolution - 10);
        value = value / grain * grain;
    }
    if (stepIndex > m_stepCap) stepIndex = m_stepCap;
    return value;
}

inline int C_EnhancedADPCM2Codec::ApplyWeight(int value, int weightByte) {
    // Bit 4 takes the value whole, bits 3 ... 0 its halves down to sixteenths (each shifted
    // from the value itself, as shifting the halves on would give the same); bit 7 subtracts.
    const int sum = ((weightByte & 16) ? value : 0) + ((weightByte & 8) ? value >> 1 : 0) +
                    ((weightByte & 4) ? value >> 2 : 0) + ((weightByte & 2) ? value >> 3 : 0) +
                    ((weightByte & 1) ? value >> 4 : 0);
    return (weightByte & 128) ? -sum : sum;
}

inline int C_EnhancedADPCM2Codec::PredictNext() const {
    const int p = ApplyWeight(m_s1, kWeight1Bytes[m_w1 & 7]) + ApplyWeight(m_s2, kWeight2Bytes[m_w2 & 7]);
    return Clamp(p);
}

inline void C_EnhancedADPCM2Codec::CommitValue(int value) {
    m_s2 = m_s1;
    m_s1 = static_cast<int16_t>(value);
}
