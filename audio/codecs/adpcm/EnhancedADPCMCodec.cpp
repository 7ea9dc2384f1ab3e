/*
 * Codes sample words as 4-bit ADPCM codes laid out in frames: a frame opens with a header byte and
 * one coarse first code, then segments that each carry a block header (step-index cap and
 * index-table choice, plus two weights in the second codec) and one byte per code. For each
 * segment EncodeCodes gathers the samples (lead-in codes take full scale), AnalyseBlock sets the
 * cap, EncodeBlock tries the table or weight choices from one saved state and keeps the least
 * squared error, and PutCode places codes and headers through PlaceOf. A code count that is not a
 * whole number of frames ends in a shorter frame and/or a short piece with its own header, so
 * ComputeLayout, PlaceOf and ReadFrameHeader must agree on that layout. Init sets the code count
 * and layout and must come before encoding or decoding; decoding walks the units forward with the
 * cursor in m_read.
 */
#include "audio/codecs/adpcm/EnhancedADPCMCodec.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "audio/dsp/ChipAdpcm.h"
#include "audio/codecs/adpcm/EnhancedADPCM2Lanes.h"
#include "common/ProgressCallback.h"

namespace {

// The four step-index adjustment rows a segment chooses from, by code magnitude.
constexpr auto& kIndexTables = kChipAdpcmIndexRows;

// Written as a full frame's header; ReadFrameHeader reads its low bits 3 as a unit of segments
// with a count field of 63.
constexpr int kFrameHeaderFull = 255;

}  // namespace

// ---------------------------------------------------------------------------------------------
// C_EnhancedADPCMCodec

C_EnhancedADPCMCodec::C_EnhancedADPCMCodec(int resolution, int adaptiveCap, int tableSearch)
    : C_ADPCMEncDec(resolution, 64), m_adaptiveCap(adaptiveCap), m_tableSearch(tableSearch) {
    // No cap at first: the top step index of the table.
    m_stepCap = static_cast<uint16_t>(m_stepCount - 1);
    ComputeLayout();
}

// Only the low two bits count, so any choice picks one of the four rows; the choice is kept for
// the block header.
void C_EnhancedADPCMCodec::SelectTable(int choice) {
    m_tableChoice = static_cast<uint16_t>(choice & 3);
    m_indexTable = kIndexTables[m_tableChoice];
}

// Sizes the stream for m_totalCodes. Example with 4 codes per segment and 2 segments per frame (9
// codes per frame): 15 codes give one full frame and a rest of 6, that is a shorter frame of one
// segment (the first code plus 4) and then a single-code piece of m_segmentHeaderBytes + 2 bytes.
void C_EnhancedADPCMCodec::ComputeLayout() {
    m_codesPerFrame = static_cast<uint32_t>(m_segmentsPerFrame) * m_codesPerSegment + 1;
    m_frameBytes = static_cast<uint32_t>(m_segmentsPerFrame) * m_segmentBytes + 2;
    const uint32_t total = m_totalCodes;
    m_frameCount = total / m_codesPerFrame;
    m_lastFrameSegments = 0;
    m_trailingCodes = 0;
    uint64_t size = static_cast<uint64_t>(m_frameCount) * m_frameBytes;
    const uint32_t rest = total % m_codesPerFrame;
    // When the whole rest fits in no segment, every code of it goes to the trailing piece, its
    // first code included.
    if (rest >= 1) {
        const uint32_t segments = (rest - 1) / m_codesPerSegment;
        uint32_t trailing = rest;
        if (segments >= 1) {
            size += static_cast<uint64_t>(segments) * m_segmentBytes + 2;
            trailing = rest - 1 - m_codesPerSegment * segments;
        }
        // A piece of a single code still counts its segment header: PutCode writes it too.
        if (trailing >= 1) size += m_segmentHeaderBytes + 1u + trailing;
        m_lastFrameSegments = segments;
        m_trailingCodes = trailing;
    }
    // A size beyond 32 bits is reported as 0.
    m_encodedSize = size > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(size);
}

void C_EnhancedADPCMCodec::Init(uint32_t sampleCount, int flags) {
    C_ADPCMEncDec::Init(sampleCount, flags);
    // Six lead-in codes, when enabled, come before the samples and count like samples everywhere
    // in the layout.
    m_totalCodes = sampleCount + (m_leadIn ? 6u : 0u);
    // Runs after m_totalCodes is set, since the frame count and the trailing piece depend on it.
    ComputeLayout();
    m_stepCap = static_cast<uint16_t>(m_stepCount - 1);
    SelectTable(0);
    m_segmentCounter = 0;
    m_remaining = m_totalCodes;
    m_position = 0;
    m_firstCode = 0;
    m_read = S_ReadUnit{};
}

// Brings back the per-frame sizes, cap, table and read cursor, but leaves the segment counter,
// remaining count and layout of the last Init as they are.
void C_EnhancedADPCMCodec::Reset() {
    C_ADPCMEncDec::Reset();
    m_codesPerFrame = static_cast<uint32_t>(m_segmentsPerFrame) * m_codesPerSegment + 1;
    m_frameBytes = static_cast<uint32_t>(m_segmentsPerFrame) * m_segmentBytes + 2;
    m_stepCap = static_cast<uint16_t>(m_stepCount - 1);
    SelectTable(0);
    m_firstCode = 0;
    m_read = S_ReadUnit{};
}

// Runs Init, so asking the size also resets the coder for that sample count.
uint32_t C_EnhancedADPCMCodec::GetEncodedSize(uint32_t sampleCount, int flags) {
    Init(sampleCount, flags);
    return m_encodedSize;
}

uint32_t C_EnhancedADPCMCodec::GetDecodedSize(uint32_t sampleCount, int flags) {
    Init(sampleCount, flags);
    // Two bytes per decoded code, the lead-in codes included.
    return 2 * m_totalCodes;
}

// Hands out the next segment's length and sets m_firstCode when it starts with a coarse first
// code; 0 once every code is handed out. A frame's first segment carries the frame's first code as
// well, so it is one code longer.
uint32_t C_EnhancedADPCMCodec::NextSegment() {
    m_firstCode = 0;
    if (m_remaining == 0) return 0;
    uint32_t length;
    if (m_segmentCounter == 0) {
        length = m_codesPerSegment + 1u;
        m_firstCode = 1;
    } else {
        length = m_codesPerSegment;
        // Fewer codes left than a segment holds means the trailing piece, which starts with a
        // first code of its own, as PlaceOf lays it out.
        if (m_remaining < m_codesPerSegment) m_firstCode = 1;
    }
    length = std::min(length, m_remaining);
    m_remaining -= length;
    m_position += length;
    // Counts segments within the frame, so no segment crosses a frame boundary.
    m_segmentCounter = (m_segmentCounter + 1) % m_segmentsPerFrame;
    return length;
}

// Sets the cap from the largest jump between neighbouring samples, the first measured from
// `previous`. Example: if 2 * StepAt(11) is not below the jump but 2 * StepAt(10) is, the cap is
// 12; a segment without any jump gets 1.
void C_EnhancedADPCMCodec::AnalyseBlock(const uint16_t* samples, uint32_t count, int previous) {
    if (!m_adaptiveCap) {
        m_stepCap = static_cast<uint16_t>(m_stepCount - 1);
        return;
    }
    int largest = 0;
    int before = previous;
    for (uint32_t i = 0; i < count; ++i) {
        largest = std::max(largest, std::abs(static_cast<int>(samples[i]) - before));
        before = samples[i];
    }
    int cap = 1;
    // Starting at 61 keeps n + 2 at most 63, which fits the six cap bits of WriteBlockHeader.
    for (int n = std::min(61, m_stepCount - 1); n >= 0; --n) {
        if (2 * StepAt(n) < largest) {
            cap = n + 2;
            break;
        }
    }
    m_stepCap = static_cast<uint16_t>(std::min(cap, m_stepCount - 1));
}

// The base codec has no sample history, so s1 and s2 stay 0.
C_EnhancedADPCMCodec::S_State C_EnhancedADPCMCodec::SaveState() const {
    return S_State{m_predicted, m_runState, m_stepIndex, m_firstCode, 0, 0};
}

void C_EnhancedADPCMCodec::RestoreState(const S_State& s) {
    m_predicted = s.predicted;
    m_runState = s.runState;
    m_stepIndex = s.stepIndex;
    m_firstCode = s.firstCode;
}

// Codes one trial of a segment from the present state, with Self's own prediction and search
// called directly; the squared error sum, -1 when a sample has no code, or a sum above `limit` as
// soon as it gets there, the later codes then being unwritten.
template <class Self>
int64_t C_EnhancedADPCMCodec::TrySegmentOf(Self& self, const uint16_t* samples, uint8_t* codes, uint8_t* stepLog,
                                           uint32_t count, int64_t limit) {
    int64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        self.m_predicted = self.PredictNext();
        int code = 0;
        // One sample without a code fails the trial and, through EncodeBestTrial, the whole block.
        if (!SearchEncodeOf(self, samples[i], code)) return -1;
        codes[i] = static_cast<uint8_t>(code);
        stepLog[i] = static_cast<uint8_t>(self.m_stepIndex);
        self.m_firstCode = 0;
        // After the search m_predicted holds the coded value relative to m_half, so this is the
        // error of the decoded sample.
        const int64_t error = static_cast<int64_t>(samples[i]) - (self.m_half + self.m_predicted);
        sum += error * error;
        if (sum > limit) return sum;  // this trial can no longer win
    }
    return sum;
}

int64_t C_EnhancedADPCMCodec::TrySegment(const uint16_t* samples, uint8_t* codes, uint8_t* stepLog, uint32_t count,
                                         int64_t limit) {
    return TrySegmentOf(*this, samples, codes, stepLog, count, limit);
}

// Runs every trial from the same saved state and keeps the first with the least error, with its
// codes, step log and end state; 0 when any trial meets a sample without a code or the segment is
// longer than the local buffers. With `prune` a trial stops once it passes the best so far, which
// can no longer win.
int C_EnhancedADPCMCodec::EncodeBestTrial(const uint16_t* samples, uint8_t* codes, uint8_t* stepLog, uint32_t count,
                                          int trials, bool prune, const std::function<void(int)>& choose) {
    const S_State start = SaveState();
    uint8_t trialCodes[128];
    uint8_t trialSteps[128];
    if (count > sizeof trialCodes) return 0;
    int64_t best = (int64_t{1} << 56) - 1;
    bool found = false;
    int bestTrial = 0;
    S_State bestState = start;
    for (int trial = 0; trial < trials; ++trial) {
        RestoreState(start);
        choose(trial);
        const int64_t limit = prune ? best : std::numeric_limits<int64_t>::max();
        const int64_t error = TrySegment(samples, trialCodes, trialSteps, count, limit);
        if (error < 0) return 0;
        // Only a strictly smaller error replaces the best, so ties go to the earlier trial.
        if (!found || error < best) {
            found = true;
            best = error;
            bestTrial = trial;
            bestState = SaveState();
            std::copy_n(trialCodes, count, codes);
            std::copy_n(trialSteps, count, stepLog);
        }
    }
    // Leaves the coder in the winner's end state with the winner's choice selected, which PutCode
    // then writes into the segment header.
    RestoreState(bestState);
    choose(bestTrial);
    return 1;
}

int C_EnhancedADPCMCodec::EncodeBlock(const uint16_t* samples, uint8_t* codes, uint8_t* stepLog, uint32_t count) {
    // Every sample of every table is tried, so a sample no table can encode always fails the block.
    return EncodeBestTrial(samples, codes, stepLog, count, m_tableSearch ? 4 : 1, false,
                           [this](int choice) { SelectTable(choice); });
}

// Where a code lands: its byte, and the unit and segment headers it is the first code of (-1
// otherwise). Within a frame, code 0 sits after the frame header and each segment's codes follow
// its block header; codes past the last segment fall in the trailing piece.
C_EnhancedADPCMCodec::S_Place C_EnhancedADPCMCodec::PlaceOf(uint32_t codeIndex) const {
    S_Place place;
    const uint32_t frame = codeIndex / m_codesPerFrame;
    const uint32_t j = codeIndex % m_codesPerFrame;
    const uint32_t frameStart = frame * m_frameBytes;
    const bool fullFrame = frame < m_frameCount;
    const uint32_t segments = fullFrame ? m_segmentsPerFrame : m_lastFrameSegments;
    if (segments > 0 && j <= segments * m_codesPerSegment) {
        if (j == 0) {
            place.unitHeader = frameStart;
            // A shorter frame of n segments writes 4n - 1: low bits 3 and a count of n - 1, which
            // ReadFrameHeader reads back as n segments.
            place.unitHeaderValue = fullFrame ? kFrameHeaderFull : static_cast<int>(4 * segments - 1);
            place.byte = frameStart + 1;
            return place;
        }
        const uint32_t segment = (j - 1) / m_codesPerSegment;
        const uint32_t inSegment = (j - 1) % m_codesPerSegment;
        const uint32_t segmentStart = frameStart + 2 + segment * m_segmentBytes;
        if (inSegment == 0) place.segmentHeader = segmentStart;
        place.byte = segmentStart + m_segmentHeaderBytes + inSegment;
        return place;
    }
    // The piece follows the last frame's segments, or starts the frame when it has none.
    const uint32_t pieceStart = frameStart + (segments > 0 ? 2 + segments * m_segmentBytes : 0);
    const uint32_t p = j - (segments > 0 ? 1 + segments * m_codesPerSegment : 0);
    if (p == 0) {
        place.unitHeader = pieceStart;
        // Low bits 1 and a count of trailing - 1 codes after the first, as ReadFrameHeader
        // expects.
        place.unitHeaderValue = static_cast<int>(4 * m_trailingCodes - 3);
        place.byte = pieceStart + 1;
        place.singleCodePiece = m_trailingCodes == 1;
        // A single-code piece's segment header comes after its only code byte, so that code writes
        // it.
        if (place.singleCodePiece) place.segmentHeader = pieceStart + 2;
        return place;
    }
    if (p == 1) place.segmentHeader = pieceStart + 2;
    place.byte = pieceStart + 1 + m_segmentHeaderBytes + p;
    return place;
}

// Writes a code, plus any header it opens, into `out` that starts at stream byte m_pieceBase; 0
// when the last byte touched lies outside `capacity`.
int C_EnhancedADPCMCodec::PutCode(uint8_t* out, uint32_t capacity, uint32_t codeIndex, int code) {
    const S_Place place = PlaceOf(codeIndex);
    uint8_t header[4];
    // The block header comes from the present cap, table and weights, so the segment's winning
    // choice must be selected before its first code is put.
    const int headerBytes = place.segmentHeader >= 0 ? WriteBlockHeader(header) : 0;
    // The last byte this code touches: its own, or a single-code piece's segment header.
    uint64_t last = place.byte;
    if (place.singleCodePiece) last = static_cast<uint64_t>(place.segmentHeader) + headerBytes - 1;
    // Recorded before the capacity check, so a failed encode can report where it stopped.
    m_lastBytePos = static_cast<int32_t>(last);
    // A piece's `out` starts at stream byte m_pieceBase (0 for a whole run).
    if (last - m_pieceBase >= capacity) return 0;

    if (place.unitHeader >= 0) out[place.unitHeader - m_pieceBase] = static_cast<uint8_t>(place.unitHeaderValue);
    if (place.segmentHeader >= 0)
        for (int i = 0; i < headerBytes; ++i) out[place.segmentHeader - m_pieceBase + i] = header[i];
    out[place.byte - m_pieceBase] = static_cast<uint8_t>(code & 15);
    return 1;
}

// Reads the unit header at frameStart into m_read's kind, code count and byte length; 0 for a
// header past `length`, low bits 0 or 2, more segments than a frame holds, or a piece of a
// segment's length or more. Start and first code are left to the caller.
uint32_t C_EnhancedADPCMCodec::ReadFrameHeader(const uint8_t* data, uint32_t length, uint32_t frameStart) {
    if (frameStart >= length) return 0;
    const int header = data[frameStart];
    const uint32_t count = static_cast<uint32_t>(header) >> 2;
    switch (header & 3) {
    case 3:  // count + 1 full segments after the first code
        if (count + 1 > m_segmentsPerFrame) return 0;
        m_read.segments = true;
        m_read.codes = 1 + (count + 1) * m_codesPerSegment;
        m_read.bytes = 2 + (count + 1) * m_segmentBytes;
        return m_read.codes;
    case 1:  // a short piece: `count` codes after the first
        if (count >= m_codesPerSegment) return 0;
        m_read.segments = false;
        m_read.codes = 1 + count;
        m_read.bytes = 2 + m_segmentHeaderBytes + count;
        return m_read.codes;
    default: return 0;
    }
}

// Reads code `codeIndex` and loads the block header that governs it; 0 when the data is too short
// or a unit header is bad.
int C_EnhancedADPCMCodec::GetCode(const uint8_t* data, uint32_t length, uint32_t codeIndex, int& code) {
    // A code before the present unit restarts the walk from byte 0, so going back costs a walk
    // from the stream's start.
    if (m_read.codes == 0 || codeIndex < m_read.firstCode) {
        m_read = S_ReadUnit{};
        if (!ReadFrameHeader(data, length, 0)) return 0;
    }
    // Steps unit by unit, each starting right after the last one's bytes, until the code falls
    // inside.
    while (codeIndex - m_read.firstCode >= m_read.codes) {
        const uint64_t next = static_cast<uint64_t>(m_read.start) + m_read.bytes;
        if (next >= length) return 0;
        const uint32_t firstCode = m_read.firstCode + m_read.codes;
        m_read = S_ReadUnit{static_cast<uint32_t>(next), firstCode, 0, 0, false};
        if (!ReadFrameHeader(data, length, m_read.start)) {
            m_read.codes = 0;
            return 0;
        }
    }
    const uint32_t j = codeIndex - m_read.firstCode;
    uint64_t headerAt;
    uint64_t byte;
    // A unit's first code and every code of a piece share the header at start + 2, so the first
    // code decodes with the following segment's cap and table.
    if (j == 0 || !m_read.segments) {
        headerAt = static_cast<uint64_t>(m_read.start) + 2;
        byte = j == 0 ? m_read.start + 1ull : m_read.start + 1ull + m_segmentHeaderBytes + j;
    } else {
        const uint32_t segment = (j - 1) / m_codesPerSegment;
        headerAt = static_cast<uint64_t>(m_read.start) + 2 + static_cast<uint64_t>(segment) * m_segmentBytes;
        byte = headerAt + m_segmentHeaderBytes + (j - 1) % m_codesPerSegment;
    }
    if (byte >= length || headerAt + m_segmentHeaderBytes > length) return 0;
    // Read again for every code, which also makes decoding from any point pick up the right cap,
    // table and weights.
    ReadBlockHeader(data + headerAt);
    m_firstCode = j == 0 ? 1 : 0;
    code = data[byte] & 15;
    return 1;
}

// Cap in bits 7 ... 2 and table choice in bits 1 ... 0.
int C_EnhancedADPCMCodec::WriteBlockHeader(uint8_t* out) {
    out[0] = static_cast<uint8_t>(((m_stepCap & 63) << 2) | (m_tableChoice & 3));
    return 1;
}

int C_EnhancedADPCMCodec::ReadBlockHeader(const uint8_t* in) {
    // A stored cap above the table's top is brought down to it.
    m_stepCap = static_cast<uint16_t>(std::min<int>(in[0] >> 2, m_stepCount - 1));
    SelectTable(in[0] & 3);
    return 1;
}

uint32_t C_EnhancedADPCMCodec::Encode(uint32_t sampleCount, const uint16_t* samples, uint8_t* out, uint32_t capacity,
                                      int flags, I_ProgressCallback* progress) {
    // The plain per-sample road would write past the frame layout and add an end sequence.
    return EncodeFrom(samples, 0, 0, sampleCount, out, capacity, flags, progress);
}

// Encodes the whole stream as one piece through EncodeCodes; the two skipped arguments are not
// used.
uint32_t C_EnhancedADPCMCodec::EncodeFrom(const uint16_t* samples, uint32_t, uint32_t, uint32_t sampleCount,
                                          uint8_t* out, uint32_t capacity, int flags, I_ProgressCallback* progress) {
    C_ProgressCallbackAgent agent(progress);
    agent.Begin(sampleCount);
    BeginPieces(sampleCount, flags);
    NewCodeLog(m_totalCodes);
    const bool ok = EncodeCodes(samples, 0, m_totalCodes, out, capacity, nullptr, &agent);
    agent.Finish(0);
    // On failure the recorded byte position comes back as it is; on success one past it, the
    // stream's length, or 0 with no codes.
    if (!ok) return static_cast<uint32_t>(m_lastBytePos);
    return m_nextCode == 0 ? 0 : static_cast<uint32_t>(m_lastBytePos) + 1;
}

// Gets a run of pieces ready: layout from Init, an empty code log and the first code next.
void C_EnhancedADPCMCodec::BeginPieces(uint32_t sampleCount, int flags) {
    Init(sampleCount, flags);
    m_codeLog.clear();
    m_nextCode = 0;
    // AnalyseBlock measures the first segment's first jump from mid scale.
    m_previousSample = m_half;
    m_pieceBase = 0;
}

// Codes in the next `frames` frames, no more than are left; the product is taken in 64 bits.
uint32_t C_EnhancedADPCMCodec::PieceCodes(uint32_t frames) const {
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{frames} * m_codesPerFrame, m_totalCodes - m_nextCode));
}

// Bytes of the piece starting at the frame of m_nextCode: the rest of the stream for the last
// piece, which takes in the shorter frame and trailing piece.
uint32_t C_EnhancedADPCMCodec::PieceBytes(uint32_t frames) const {
    const uint32_t start = m_nextCode / m_codesPerFrame * m_frameBytes;
    if (uint64_t{m_nextCode} + uint64_t{frames} * m_codesPerFrame >= m_totalCodes) return m_encodedSize - start;
    return frames * m_frameBytes;
}

// Encodes the next `frames` frames into `out`, which starts at the piece's first stream byte;
// `samples` starts at the piece's first sample and `stepLog` gets one entry per code of the piece.
bool C_EnhancedADPCMCodec::EncodePiece(const uint16_t* samples, uint32_t frames, uint8_t* out, uint32_t capacity,
                                       uint8_t* stepLog) {
    const uint32_t lead = m_leadIn ? 6 : 0;
    m_pieceBase = m_nextCode / m_codesPerFrame * m_frameBytes;
    m_lastBytePos = static_cast<int32_t>(m_pieceBase);
    // Example with 6 lead-in codes: a piece starting at code 906 has sampleBase 900, so code 906
    // reads samples[0]; pieces within the lead-in keep 0.
    const uint32_t sampleBase = m_nextCode > lead ? m_nextCode - lead : 0;
    return EncodeCodes(samples, sampleBase, m_nextCode + PieceCodes(frames), out, capacity, stepLog, nullptr);
}

// Encodes segments from m_nextCode until codeEnd, logging step indexes and putting codes; false
// when a block or a code fails.
bool C_EnhancedADPCMCodec::EncodeCodes(const uint16_t* samples, uint32_t sampleBase, uint32_t codeEnd, uint8_t* out,
                                       uint32_t capacity, uint8_t* stepLog, C_ProgressCallbackAgent* agent) {
    const uint32_t lead = m_leadIn ? 6 : 0;
    const uint32_t logBase = m_nextCode;
    uint16_t segment[128];
    uint8_t codes[128];
    uint8_t steps[128];
    // Segments never cross a frame boundary, so a piece of whole frames ends on one.
    while (m_nextCode < codeEnd) {
        const uint32_t length = NextSegment();
        if (length == 0) break;
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t at = m_nextCode + i;
            // Lead-in codes are coded from full-scale samples.
            segment[i] = at < lead ? static_cast<uint16_t>(m_fullScale) : samples[at - lead - sampleBase];
        }
        // The cap is chosen against the last sample of the segment before, carried across pieces
        // in m_previousSample.
        AnalyseBlock(segment, length, m_previousSample);
        if (!EncodeBlock(segment, codes, steps, length)) return false;
        for (uint32_t i = 0; i < length; ++i, ++m_nextCode) {
            LogStep(m_nextCode, steps[i]);
            if (stepLog) stepLog[m_nextCode - logBase] = steps[i];
            if (!PutCode(out, capacity, m_nextCode, codes[i])) return false;
            // Progress counts real samples only, not lead-in codes.
            if (agent && m_nextCode >= lead) agent->Step();
        }
        m_previousSample = segment[length - 1];
    }
    return true;
}

// Decodes codes 0 ... count - 1 of `data` on from the running decode state, stopping at the first
// code that cannot be read; the count decoded.
uint32_t C_EnhancedADPCMCodec::DecodePiece(const uint8_t* data, uint32_t length, uint16_t* out, uint32_t count) {
    m_read = S_ReadUnit{};
    uint32_t k = 0;
    int code = 0;
    for (; k < count; ++k) {
        if (!GetCode(data, length, k, code)) break;
        out[k] = static_cast<uint16_t>(DecodeSample(code));
    }
    return k;
}

// ---------------------------------------------------------------------------------------------
// C_EnhancedADPCM2Codec

C_EnhancedADPCM2Codec::C_EnhancedADPCM2Codec(int resolution, int adaptiveCap, int tableSearch, int keepState)
    : C_EnhancedADPCMCodec(resolution, adaptiveCap, tableSearch), m_keepState(keepState) {
    // Two header bytes per segment, so the layout is computed again over the base's.
    m_segmentBytes = 66;
    m_segmentHeaderBytes = 2;
    ComputeLayout();
}

// The passed-in previous value is replaced by this codec's own prediction from its sample history
// and weights.
int C_EnhancedADPCM2Codec::Reconstruct(int, int code, int& stepIndex) {
    return C_EnhancedADPCMCodec::Reconstruct(C_EnhancedADPCM2Codec::PredictNext(), code, stepIndex);
}

// Instantiates the trial loop for this type, so its prediction and search are the ones used.
int64_t C_EnhancedADPCM2Codec::TrySegment(const uint16_t* samples, uint8_t* codes, uint8_t* stepLog, uint32_t count,
                                          int64_t limit) {
    return TrySegmentOf(*this, samples, codes, stepLog, count, limit);
}

// With m_keepState the step index and sample history carry over from before Init; otherwise the
// history starts at 0. The weights always start at 0.
void C_EnhancedADPCM2Codec::Init(uint32_t sampleCount, int flags) {
    const uint16_t step = m_stepIndex;
    C_EnhancedADPCMCodec::Init(sampleCount, flags);
    if (m_keepState) {
        m_stepIndex = step;
    } else {
        m_s1 = m_s2 = 0;
    }
    m_w1 = m_w2 = 0;
}

void C_EnhancedADPCM2Codec::Reset() {
    const uint16_t step = m_stepIndex;
    C_EnhancedADPCMCodec::Reset();
    if (m_keepState) {
        m_stepIndex = step;
    } else {
        m_s1 = m_s2 = 0;
    }
    m_w1 = m_w2 = 0;
}

// The step index is brought down to the table's top.
void C_EnhancedADPCM2Codec::SetHistory(int16_t s1, int16_t s2, uint16_t stepIndex) {
    m_s1 = s1;
    m_s2 = s2;
    m_stepIndex = static_cast<uint16_t>(std::min<int>(stepIndex, m_stepCount - 1));
}

C_EnhancedADPCMCodec::S_State C_EnhancedADPCM2Codec::SaveState() const {
    S_State s = C_EnhancedADPCMCodec::SaveState();
    s.s1 = m_s1;
    s.s2 = m_s2;
    return s;
}

void C_EnhancedADPCM2Codec::RestoreState(const S_State& s) {
    C_EnhancedADPCMCodec::RestoreState(s);
    m_s1 = s.s1;
    m_s2 = s.s2;
}

// Splits a trial number as ((w1 * 8) + w2) * choices + table. Example with 4 choices: trial 77
// gives w1 2, w2 3 and table 1.
C_EnhancedADPCM2Codec::S_Trial C_EnhancedADPCM2Codec::TrialOf(int trial, int choices) {
    return S_Trial{trial / (8 * choices), trial / choices % 8, trial % choices};
}

void C_EnhancedADPCM2Codec::ChooseTrial(int trial) {
    const S_Trial t = TrialOf(trial, TableChoices());
    m_w1 = static_cast<uint16_t>(t.w1);
    m_w2 = static_cast<uint16_t>(t.w2);
    SelectTable(t.table);
}

// Tries the vector lanes first and falls back to the plain pruned search over all 64 *
// TableChoices() trials when they decline.
int C_EnhancedADPCM2Codec::EncodeBlock(const uint16_t* samples, uint8_t* codes, uint8_t* stepLog, uint32_t count) {
    int best = 0;
    if (BestTrialInLanes(samples, count, best)) {
        // The winner once more, for its codes, step indexes and end state.
        m_lastBestTrial = best;
        ChooseTrial(best);
        // Starts from the saved state the lanes restored; no limit, so every code and step index
        // is written.
        TrySegment(samples, codes, stepLog, count, std::numeric_limits<int64_t>::max());
        return 1;
    }
    return EncodeBestTrial(samples, codes, stepLog, count, 64 * TableChoices(), true,
                           [this](int trial) { ChooseTrial(trial); });
}

// The lanes' scalar step: loads one lane's state and trial into the codec, runs the search and
// hands back the state after it, leaving the codec changed.
bool C_EnhancedADPCM2Codec::LaneStep(void* codec, enhanced_adpcm2_lanes::S_LaneStep& step) {
    auto& self = *static_cast<C_EnhancedADPCM2Codec*>(codec);
    self.ChooseTrial(step.trial);
    self.m_predicted = step.predicted;
    self.m_stepIndex = static_cast<uint16_t>(step.stepIndex);
    self.m_runState = static_cast<int16_t>(step.runState);
    self.m_firstCode = step.firstCode ? 1 : 0;
    int code = 0;
    if (!SearchEncodeOf(self, step.sample, code)) return false;
    step.value = self.m_predicted;
    step.nextStepIndex = self.m_stepIndex;
    step.nextRunState = self.m_runState;
    return true;
}

// Finds the winning trial in the vector lanes, leaving the coder's state as it found it; false
// when the segment is empty, over 128 codes, not 4-bit, holds a word above full scale, or a trial
// met a sample without a code.
bool C_EnhancedADPCM2Codec::BestTrialInLanes(const uint16_t* samples, uint32_t count, int& bestTrial) {
    namespace lanes = enhanced_adpcm2_lanes;
    // A trial the lanes drop early might have met a sample without a code further on, which
    // fails the whole segment in the plain search. No trial meets one while every sample lies
    // within the word range: a refused code of two or more steps falls back at worst to one
    // step, whose value lies between the prediction and the sample. Segments with other samples
    // take the plain search.
    if (count == 0 || count > 128 || m_codeBits != 4) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (samples[i] > m_fullScale) return false;

    // The trials' weight bytes and index adjustments, for each trial count.
    struct S_Trials {
        uint8_t weight1[256], weight2[256];
        uint32_t indexNibbles[256];
    };
    // Built once: trial tables for one table choice and for four, laid out in the same trial order
    // as TrialOf.
    static const auto kTrials = [] {
        std::array<S_Trials, 2> t{};
        for (int search = 0; search < 2; ++search) {
            const int choices = search ? 4 : 1;
            for (int trial = 0; trial < 64 * choices; ++trial) {
                const S_Trial c = TrialOf(trial, choices);
                t[search].weight1[trial] = static_cast<uint8_t>(kWeight1Bytes[c.w1]);
                t[search].weight2[trial] = static_cast<uint8_t>(kWeight2Bytes[c.w2]);
                // Each magnitude's index adjustment plus 2 fills one nibble, magnitude 0 lowest;
                // the lanes subtract the 2 again.
                uint32_t nibbles = 0;
                for (int magnitude = 0; magnitude < 8; ++magnitude)
                    nibbles |= static_cast<uint32_t>(kIndexTables[c.table][magnitude] + 2) << (4 * magnitude);
                t[search].indexNibbles[trial] = nibbles;
            }
        }
        return t;
    }();
    const S_Trials& trials = kTrials[m_tableSearch ? 1 : 0];

    const S_State start = SaveState();
    // Every trial starts from the present state and may reach no step index above the segment's
    // cap.
    const lanes::S_Search search{.samples = samples,
                                 .count = count,
                                 .half = m_half,
                                 .minimum = m_minimum,
                                 .maximum = m_maximum,
                                 .resolution = m_resolution,
                                 .topStepIndex = std::min<int>(m_stepCount - 1, m_stepCap),
                                 .s1 = m_s1,
                                 .s2 = m_s2,
                                 .stepIndex = m_stepIndex,
                                 .runState = m_runState,
                                 .firstCode = m_firstCode != 0,
                                 .trials = 64 * TableChoices(),
                                 .weight1 = trials.weight1,
                                 .weight2 = trials.weight2,
                                 .indexNibbles = trials.indexNibbles,
                                 .hint = m_lastBestTrial,
                                 .scalarStep = &C_EnhancedADPCM2Codec::LaneStep,
                                 .context = this};
    const bool found = lanes::BestTrial(search, bestTrial);
    // LaneStep changed the codec's state, so the start is put back for the winner's rerun.
    RestoreState(start);
    return found;
}

// A second byte holds w2 in bits 5 ... 3 and w1 in bits 2 ... 0.
int C_EnhancedADPCM2Codec::WriteBlockHeader(uint8_t* out) {
    C_EnhancedADPCMCodec::WriteBlockHeader(out);
    out[1] = static_cast<uint8_t>(((m_w2 & 7) << 3) | (m_w1 & 7));
    return 2;
}

int C_EnhancedADPCM2Codec::ReadBlockHeader(const uint8_t* in) {
    C_EnhancedADPCMCodec::ReadBlockHeader(in);
    m_w2 = static_cast<uint16_t>((in[1] >> 3) & 7);
    m_w1 = static_cast<uint16_t>(in[1] & 7);
    return 2;
}
