/*
 * Decodes the bodies of ROM-bin blobs into sample words and events. Decode resets the output, the
 * position and the event list, and then the format's DecodeBody walks the records, emitting
 * samples with Put and PutRepeated and events with AddEvent or AddEventPair. Scan runs the same
 * walk with no output vector, only to learn the sample count. MDM, MDR and MD4 records are sized
 * by RecordLength, which FindRecordBoundary also uses. W374 works on little-endian 16-bit words.
 * APM and E2A share one frame walk, and E2A overrides its silence, event and frame handlers to
 * make 16-bit words. DetectDecoder picks the decoder from the blob's first four bytes.
 */
#include "audio/formats/RomBinDecoders.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "audio/dsp/ChipAdpcm.h"
#include "common/LeBytes.h"
#include "common/Saturate.h"

namespace {

constexpr uint16_t kMid12 = sample12::kMidpoint, kMid16 = 0x8000;

// Index moves of the 4-bit ADPCM codes by code & 7, per adjustment row.
constexpr auto& kAdjust = kChipAdpcmIndexRows;

// x times k eighths (k 0 ... 15) by halving shifts.
int Eighths(int x, int k) {
    // Each shift floors on its own: Eighths(100, 5) = 50 + 12 = 62, where the exact 5/8 of 100 is
    // 62.5.
    return ((k & 8) ? x : 0) + ((k & 4) ? x >> 1 : 0) + ((k & 2) ? x >> 2 : 0) + ((k & 1) ? x >> 3 : 0);
}

// MD4 prediction: the rounded half of s x k, halves away from zero.
int HalfAway(int product) { return product >= 0 ? (product + 1) / 2 : -((-product + 1) / 2); }

constexpr int kMd4Steps[16] = {64, 128, 256, 384, 512, 640, 832, 1024, 1280, 1536, 1792, 2176, 2560, 3008, 3520, 4352};
constexpr int kMd4Taps[16] = {0, -3, 2, -2, 1, -1, 3, -3, -3, -3, -3, -3, -3, -3, -3, -3};

}  // namespace

uint32_t C_RBFDecoderBase::TagValue(const char* tag) { return le::Get32(reinterpret_cast<const uint8_t*>(tag)); }

bool C_RBFDecoderBase::Decode(const uint8_t* body, size_t size, std::vector<uint16_t>* out) {
    m_out = out;
    m_position = 0;
    m_events.clear();
    if (out) out->clear();
    // A null or empty body fails without calling DecodeBody. m_out is cleared whether the decode
    // succeeds or fails.
    const bool ok = body && size > 0 && DecodeBody(body, size);
    m_out = nullptr;
    return ok;
}

bool C_RBFDecoderBase::Scan(const uint8_t* body, size_t size, S_RomBinScan& scan) {
    if (!Decode(body, size, nullptr)) return false;
    scan = S_RomBinScan{};
    // m_position, which Decode reset, counts the words it produced, and each word takes two bytes.
    scan.dataSize = 2 * static_cast<uint32_t>(m_position);
    // What Decode really produces: 12-bit unsigned words, or 16-bit offset binary for "WE2A".
    scan.bits = static_cast<uint8_t>(OutputBits());
    return true;
}

size_t C_RBFDecoderBase::FindRecordBoundary(const uint8_t* body, size_t size, size_t limit) const {
    size_t at = 0;
    while (at < size) {
        const long length = RecordLength(body, size, at);
        // Stops at the end record (length 0), at a broken one (negative), or at the first record
        // that would run past min(size, limit). It returns that record's offset, or the size when
        // every record fits.
        if (length <= 0 || at + static_cast<size_t>(length) > std::min(size, limit)) break;
        at += static_cast<size_t>(length);
    }
    return at;
}

// ---- MDM and MDR ----

long C_MDMDecoder::RecordLength(const uint8_t* body, size_t size, size_t at) const {
    const uint8_t b0 = body[at];
    if (b0 == 255) return 0;
    const int type = b0 & 7;
    const long event = (b0 & 1) ? 2 : 0;
    // Types 0 and 1 hold 8 groups of 5 bytes and types 2 and 3 hold 2; odd types add a 2-byte
    // event pair. So type 0 takes 2 + 40 = 42 bytes and type 3 takes 2 + 2 + 10 = 14. Types 4 and
    // 5 are silence: 3 bytes plus the pair.
    if (type <= 3) return 2 + event + 5 * ((b0 & 2) ? 2 : 8);
    if (type <= 5) return 3 + event;
    // Raw: the count byte follows the first sample byte and the event pair.
    const size_t countAt = at + 2 + static_cast<size_t>(event);
    if (countAt >= size) return -1;
    return 3 + event + body[countAt];
}

bool C_MDMDecoder::DecodeBody(const uint8_t* body, size_t size) {
    size_t at = 0;
    while (at < size) {
        const uint8_t b0 = body[at];
        if (b0 == 255) return true;
        const long length = RecordLength(body, size, at);
        if (length < 0 || at + static_cast<size_t>(length) > size) return false;
        const uint8_t* r = body + at;
        const int type = b0 & 7;
        const bool event = b0 & 1;
        size_t p = event ? 4 : 2;
        if (type <= 3) {
            if (event) AddEventPair(r[2], r[3]);
            // Bits 3-6 give a step of 8 to 128, and bit 7 adds 8 to the first sample, r[1] × 16.
            const int step = 8 * (((b0 >> 3) & 15) + 1);
            int value = r[1] * 16 + ((b0 & 0x80) ? 8 : 0);
            Put(static_cast<uint16_t>(value));
            for (int g = 0; g < ((b0 & 2) ? 2 : 8); ++g, p += 5)
                for (int i = 0; i < 8; ++i) {
                    // Each group is a sign byte, with bit i for sample i, followed by four bytes
                    // of magnitudes, low nibble first. With step 8, magnitude 3 and a clear sign
                    // bit add 24. A record yields 1 + 8 × groups samples, so 17 or 65.
                    const int magnitude = (r[p + 1 + i / 2] >> ((i % 2) * 4)) & 15;
                    value = Saturate12(value + ((r[p] >> i) & 1 ? -1 : 1) * magnitude * step);
                    Put(static_cast<uint16_t>(value));
                }
        } else if (type <= 5) {
            if (event) AddEventPair(r[1], r[2]);
            // Silence is a little-endian count of midpoint words, placed after the event pair.
            PutRepeated(kMid12, le::Get16(r + (event ? 3 : 1)));
        } else {
            if (event) AddEventPair(r[2], r[3]);
            Put(static_cast<uint16_t>(r[1] * 16));
            const int n = r[p];
            for (int i = 0; i < n; ++i) Put(static_cast<uint16_t>(r[p + 1 + i] * 16));
        }
        at += static_cast<size_t>(length);
    }
    return false;  // no end byte
}

long C_MDRDecoder::RecordLength(const uint8_t* body, size_t size, size_t at) const {
    const long length = C_MDMDecoder::RecordLength(body, size, at);
    if (length <= 0) return length;
    const int type = body[at] & 7;
    // MDR records are one byte longer than their MDM form for silence and two bytes longer for the
    // other types. Lengths of 0 and -1 pass through unchanged.
    return length + (type == 4 || type == 5 ? 1 : 2);
}

// ---- MD4 ----

long C_MD4Decoder::RecordLength(const uint8_t* body, size_t size, size_t at) const {
    // The low nibble is the type: 0 ends the body and anything above 8 is broken. Even types carry
    // a 2-byte event pair. Types 1-2 are silence, 3-4 raw bytes with a count, 5-6 ADPCM with 8
    // code bytes (16 samples), and 7-8 ADPCM with 32 code bytes (64 samples).
    const int type = body[at] & 15;
    if (type == 0) return 0;
    if (type > 8) return -1;
    const long event = (type & 1) ? 0 : 2;
    if (type <= 2) return 3 + event;
    if (type <= 4) {
        const size_t countAt = at + 2 + static_cast<size_t>(event);
        if (countAt >= size) return -1;
        return 3 + event + body[countAt];
    }
    return 3 + event + (type <= 6 ? 8 : 32);
}

bool C_MD4Decoder::DecodeBody(const uint8_t* body, size_t size) {
    size_t at = 0;
    while (at < size) {
        const int type = body[at] & 15;
        if (type == 0) return true;
        const long length = RecordLength(body, size, at);
        if (length < 0 || at + static_cast<size_t>(length) > size) return false;
        const uint8_t* r = body + at;
        const bool event = (type & 1) == 0;
        if (type <= 2) {
            if (event) AddEventPair(r[1], r[2]);
            PutRepeated(kMid12, le::Get16(r + (event ? 3 : 1)));
        } else if (type <= 4) {
            if (event) AddEventPair(r[2], r[3]);
            const size_t p = event ? 4 : 2;
            Put(static_cast<uint16_t>(r[1] * 16));
            // Raw bytes are scaled by 16 with no midpoint added.
            for (int i = 0; i < r[p]; ++i) Put(static_cast<uint16_t>(r[p + 1 + i] * 16));
        } else {
            if (event) AddEventPair(r[3], r[4]);
            // The high nibble of r[0] picks the step and the nibbles of r[1] pick the two tap
            // weights. r[2] is sign-magnitude around 128, so 130 gives -2.
            const int step = kMd4Steps[r[0] >> 4];
            const int k1 = kMd4Taps[r[1] & 15], k2 = kMd4Taps[r[1] >> 4];
            int s1 = r[2] < 128 ? r[2] : 128 - r[2], s2 = 0;
            Put(static_cast<uint16_t>(s1 * 16 + kMid12));
            const size_t codes = event ? 5 : 3;
            const int count = type <= 6 ? 16 : 64;
            for (int i = 0; i < count; ++i) {
                // Codes run low nibble first: bit 0 is the sign and bits 1-3 a magnitude of 0-7.
                const int nibble = (r[codes + i / 2] >> ((i % 2) * 4)) & 15;
                const int magnitude = nibble >> 1;
                // Take s1 = 10 with tap 2, s2 = 0, step 64 and nibble 6. The prediction is 10 and
                // the value is 2560 + 192 = 2752, so the output is 172 above the midpoint and s1
                // stays 2752 >> 8 = 10.
                const int prediction = HalfAway(s1 * k1) + HalfAway(s2 * k2);
                const auto value =
                    static_cast<int16_t>(256 * prediction + step * ((nibble & 1) ? -magnitude : magnitude));
                Put(static_cast<uint16_t>((value >> 4) + kMid12));
                s2 = s1;
                s1 = value >> 8;
            }
        }
        at += static_cast<size_t>(length);
    }
    return false;
}

// ---- W374 ----

int32_t C_W374MPMDecoder::MainIndexOf(uint8_t key) {
    // The nibble pairs (h << 4) | l with h + l = 0 ... 4 and 0x05: main indexes 0 ... 15.
    static constexpr uint8_t kKeys[16] = {0x00, 0x01, 0x10, 0x02, 0x11, 0x20, 0x03, 0x12,
                                          0x21, 0x30, 0x04, 0x13, 0x22, 0x31, 0x40, 0x05};
    // A key missing from the table gives index 0, the same as key 0x00.
    for (int32_t i = 0; i < 16; ++i)
        if (kKeys[i] == key) return i;
    return 0;
}

size_t C_W374MPMDecoder::FindRecordBoundary(const uint8_t* body, size_t size, size_t limit) const {
    // Looks for the end word 520 at even offsets and returns its offset, or the first even offset
    // past limit. With neither, it returns the size rounded down to even.
    for (size_t at = 0; at + 1 < size; at += 2) {
        if (le::Get16(body + at) == 520) return at;
        if (at > limit) return at;
    }
    return size & ~size_t{1};
}

bool C_W374MPMDecoder::DecodeBody(const uint8_t* body, size_t size) {
    static constexpr int kSteps[16] = {16, 32, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const size_t words = size / 2;
    auto word = [&](size_t i) { return le::Get16(body + 2 * i); };
    int step = 0, value = kMid12;
    for (size_t i = 0; i < words;) {
        const uint16_t w = word(i);
        // 513, 514 and 520 are compared as whole words before the step test, which all three would
        // match, since bits 5-9 equal 16.
        if (w == 520) return true;
        if (w == 513) {
            if (i + 1 >= words) return false;
            // A run repeats the current value twice the low 10 bits of the next word: 5 gives 10
            // words.
            PutRepeated(static_cast<uint16_t>(value), (word(i + 1) & 0x3FF) * 2u);
            i += 2;
        } else if (w == 514) {
            if (i + 2 >= words) return false;
            // An event takes the low byte of the next word and a main index from the low byte of
            // the word after it.
            AddEvent(MainIndexOf(static_cast<uint8_t>(word(i + 2))), word(i + 1) & 0xFF);
            i += 3;
        } else if (((w >> 5) & 31) == 16) {
            // When bits 5-9 equal 16 the word is a step word, and only with bit 4 set does it
            // change the step, taken from kSteps by the low nibble. Because this test comes first,
            // a word whose second 5-bit code would be -16 is never read as codes.
            if (w & 16) step = kSteps[w & 15];
            ++i;
        } else {
            for (int shift : {0, 5}) {
                // Each word holds two 5-bit signed codes, bits 0-4 first. The value wraps within
                // 12 bits: from 10, code -1 at step 16 gives (10 - 128) & 4095 = 3978. Until a
                // step word arrives the step is 0, so codes leave the value unchanged.
                int code = (w >> shift) & 31;
                if (code & 16) code -= 32;
                value = (value + code * step * 8) & 4095;
                Put(static_cast<uint16_t>(value));
            }
            ++i;
        }
    }
    return false;
}

// ---- APM ----

bool C_APMDecoder::DecodeBody(const uint8_t* body, size_t size) {
    Begin();
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t* r = body + at;
        const size_t left = size - at;
        long length = -1;
        // The low two bits of r[0] choose the record: 0 is silence (two zero bytes end the body),
        // 2 is an event, 3 a full frame and 1 a short frame.
        switch (r[0] & 3) {
        case 0:
            if (r[0] == 0 && r[1] == 0) return true;
            // The 12-bit count takes the upper six bits of r[0] as its low bits and the upper six
            // bits of r[1] as its high bits. r[0] = 0 with r[1] of 1-3 gives a count of 0 and just
            // moves on 2 bytes.
            length = DecodeSilence(r, static_cast<uint32_t>((r[0] >> 2) | ((r[1] >> 2) << 6)));
            break;
        case 2: length = left < 4 ? -1 : DecodeEvent(r); break;
        case 3: length = DecodeFullFrame(r, left); break;
        default: length = DecodeShortFrame(r, left); break;
        }
        if (length < 0) return false;
        at += static_cast<size_t>(length);
    }
    return false;
}

long C_APMDecoder::DecodeSilence(const uint8_t*, uint32_t n) {
    // One APM silence unit is 16 midpoint words.
    PutRepeated(kMid12, 16 * n);
    return 2;
}

long C_APMDecoder::DecodeEvent(const uint8_t* r) {
    AddEvent(r[1], r[0] >> 2);
    // An event record also carries one 12-bit sample: the top nibble of r[2] sits below the eight
    // bits of r[3].
    Put(static_cast<uint16_t>((r[2] >> 4) | (r[3] << 4)));
    return 4;
}

long C_APMDecoder::DecodeCodes(const uint8_t* r, size_t left, size_t codesAt, size_t codeBytes, int first) {
    if (codesAt + codeBytes > left) return -1;
    // The step index is the upper six bits of r[0]. Each code byte gives two codes, high nibble
    // first, with bit 3 as the sign; the index moves by row 0 and is held to 0-63. A frame yields
    // 2 × codeBytes + 1 samples: 513 for a full frame, 2 × r[1] + 1 for a short one.
    int index = r[0] >> 2, value = first;
    Put(static_cast<uint16_t>(value));
    for (size_t b = 0; b < 2 * codeBytes; ++b) {
        const int code = (r[codesAt + b / 2] >> (b % 2 ? 0 : 4)) & 15;
        const int d = ChipAdpcmMagnitude(code, Step(index));
        value = Saturate12(value + ((code & 8) ? -d : d));
        index = std::clamp(index + kAdjust[0][code & 7], 0, 63);
        Put(static_cast<uint16_t>(value));
    }
    return static_cast<long>(codesAt + codeBytes);
}

long C_APMDecoder::DecodeFullFrame(const uint8_t* r, size_t left) {
    if (left < 3) return -1;
    return DecodeCodes(r, left, 3, 256, (r[1] >> 4) | (r[2] << 4));
}

long C_APMDecoder::DecodeShortFrame(const uint8_t* r, size_t left) {
    if (left < 4) return -1;
    return DecodeCodes(r, left, 4, r[1], (r[2] >> 4) | (r[3] << 4));
}

// ---- E2A ----

void C_E2ADecoder::ShiftIn(uint16_t value) {
    // m_previous and m_before hold the last two outputs for the predictor; every E2A word except
    // silence goes through here.
    m_before = m_previous;
    m_previous = value;
    Put(value);
}

long C_E2ADecoder::DecodeSilence(const uint8_t*, uint32_t n) {
    PutRepeated(kMid16, n);
    // Silence puts n words, not 16 × n as APM does, and resets the history to the midpoint.
    m_previous = m_before = kMid16;
    return 2;
}

long C_E2ADecoder::DecodeEvent(const uint8_t* r) {
    AddEvent(r[1], r[0] >> 2);
    ShiftIn(le::Get16(r + 2));
    return 4;
}

long C_E2ADecoder::DecodeBlocks(const uint8_t* r, size_t length, int blocks, int codes) {
    // The step index is the low six bits of r[1], whose top two bits become the first word's bits
    // 6-7, below r[2].
    int index = r[1] & 0x3F;
    ShiftIn(static_cast<uint16_t>((r[2] << 8) | (r[1] & 0xC0)));
    size_t p = 3;
    for (int b = 0; b < blocks; ++b) {
        // Each block opens with two bytes. row picks the index adjustment row and cap bounds the
        // index. z and w weight the last output by (4 + z)/8 and the one before by (w - 4)/8, so z
        // = 4 and w = 4 predict the last output itself.
        const int row = r[p] & 3, cap = r[p] >> 2, z = r[p + 1] & 7, w = (r[p + 1] >> 3) & 7;
        p += 2;
        for (int i = 0; i < codes; ++i) {
            const int code = (r[p + i / 2] >> (i % 2 ? 0 : 4)) & 15;
            const int x1 = m_previous - kMid16, x2 = m_before - kMid16;
            const int part2 = w >= 4 ? Eighths(x2, w - 4) : -Eighths(x2, 4 - w);
            const int prediction = std::clamp(Eighths(x1, 4 + z) + part2, -32768, 32767);
            // The step is scaled 16 times for the 16-bit range, and the result is clamped to
            // 0-0xFFFF around kMid16.
            const int d = ChipAdpcmMagnitude(code, 16 * Step(index));
            const int value = std::clamp(prediction + kMid16 + ((code & 8) ? -d : d), 0, 0xFFFF);
            // The index is clamped to 0-63 first and then held to at most cap.
            index = std::min(std::clamp(index + kAdjust[row][code & 7], 0, 63), cap);
            ShiftIn(static_cast<uint16_t>(value));
        }
        // The code bytes are passed as a full 32 whatever codes is; a short frame has one block,
        // so nothing is read after it.
        p += 32;
    }
    return static_cast<long>(length);
}

long C_E2ADecoder::DecodeFullFrame(const uint8_t* r, size_t left) {
    const int blocks = (r[0] >> 2) + 1;
    // A full frame has 3 frame bytes and then 1-64 blocks, each 2 header bytes and 32 code bytes
    // (64 samples): 2 blocks take 71 bytes.
    const size_t length = 3 + 34 * size_t(blocks);
    return length > left ? -1 : DecodeBlocks(r, length, blocks, 64);
}

long C_E2ADecoder::DecodeShortFrame(const uint8_t* r, size_t left) {
    const int codes = r[0] >> 2;
    // A short frame holds r[0] >> 2 codes, 0-63, in (codes + 1) / 2 bytes: 5 codes take 5 + 3 = 8
    // bytes and leave the last low nibble unused.
    const size_t length = 5 + size_t(codes + 1) / 2;
    return length > left ? -1 : DecodeBlocks(r, length, 1, codes);
}

std::unique_ptr<C_RBFDecoderBase> C_RBFDecoder::DetectDecoder(const uint8_t* blob, size_t size) {
    if (!blob || size < 4) return nullptr;
    std::unique_ptr<C_RBFDecoderBase> candidates[] = {
        std::make_unique<C_MDMDecoder>(),     std::make_unique<C_APMDecoder>(), std::make_unique<C_E2ADecoder>(),
        std::make_unique<C_W374MPMDecoder>(), std::make_unique<C_MD4Decoder>(), std::make_unique<C_MDRDecoder>(),
    };
    const uint32_t tag = le::Get32(blob);
    // The blob's first four bytes, read little-endian, are matched against each candidate's tag.
    // The first match is returned and the other candidates are destroyed.
    for (auto& d : candidates)
        if (d->GetTag() == tag) return std::move(d);
    return nullptr;
}
