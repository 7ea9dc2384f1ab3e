// ROM-bin blobs: a sound as a chip's ROM stores it, behind a 6-byte preamble
//
//   0  tag: "WMdM", "NMDR", "WMD4", "W74M", "WADM" or "WE2A"
//   4  u16 sample rate
//   6  body: records up to the decoder's end marker
//
// One decoder per tag turns the body into u16 samples (12-bit unsigned, midpoint 2048; "WE2A"
// 16-bit offset binary, midpoint 0x8000) and event marks. Every decoder is bounded by the body's
// length: a record that does not fit, a record kind it does not know, or a body that ends
// before its end marker fails the decode, never a read past the body.
//
//   std::unique_ptr<C_RBFDecoderBase> d = C_RBFDecoder::DetectDecoder(blob.data(), blob.size());
//   std::vector<uint16_t> samples;
//   bool ok = d && d->Decode(blob.data() + 6, blob.size() - 6, &samples);   // d->Events()
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/dsp/ChipAdpcm.h"

struct S_RomBinEvent {
    int32_t position;
    int32_t main;
    int32_t sub;
    bool operator==(const S_RomBinEvent&) const = default;
};

// What a header-only look at a body reports.
struct S_RomBinScan {
    uint32_t dataSize = 0;  // bytes of decoded samples (2 a sample)
    uint8_t channels = 1;
    uint8_t bits = 12;
    uint8_t containerBits = 16;
    int32_t isSigned = 0;
};

class C_RBFDecoderBase {
public:
    static constexpr size_t kPreamble = 6;
    virtual ~C_RBFDecoderBase() = default;

    // The tag as a little-endian u32.
    virtual uint32_t GetTag() const = 0;
    // Decodes the body; `out` null only counts (Scan). False when the body is not whole.
    bool Decode(const uint8_t* body, size_t size, std::vector<uint16_t>* out);
    // The decoded size and the output format, without keeping samples.
    bool Scan(const uint8_t* body, size_t size, S_RomBinScan& scan);
    virtual int GetUnitSize() const { return 2; }
    // The offset of the last record boundary not beyond `limit` (0 where the kind has none).
    virtual size_t FindRecordBoundary(const uint8_t* body, size_t size, size_t limit) const;
    virtual int OutputBits() const { return 12; }

    const std::vector<S_RomBinEvent>& Events() const { return m_events; }
    static uint32_t TagValue(const char* tag);

protected:
    // Handles the records; answers false for a broken body.
    virtual bool DecodeBody(const uint8_t* body, size_t size) = 0;
    // The length of the record at `at` (0 at the end marker, -1 for no record here), for the
    // byte-record kinds that walk record by record.
    virtual long RecordLength(const uint8_t* body, size_t size, size_t at) const {
        (void)body, (void)size, (void)at;
        return -1;
    }

    void Put(uint16_t sample) {
        if (m_out) m_out->push_back(sample);
        ++m_position;
    }
    void PutRepeated(uint16_t sample, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) Put(sample);
    }
    // An event pair (S, M) from a record: main M, sub S rotated right by two within the byte.
    void AddEventPair(uint8_t s, uint8_t m) {
        m_events.push_back({m_position, m, static_cast<uint8_t>((s >> 2) | (s << 6))});
    }
    void AddEvent(int32_t main, int32_t sub) { m_events.push_back({m_position, main, sub}); }

    std::vector<uint16_t>* m_out = nullptr;
    int32_t m_position = 0;
    std::vector<S_RomBinEvent> m_events;
};

// "WMdM" and "NMDR": MDPCM frames, silences and raw runs as the MDPCM containers write them.
class C_MDMDecoder : public C_RBFDecoderBase {
public:
    uint32_t GetTag() const override { return TagValue("WMdM"); }
    int GetUnitSize() const override { return 1; }

protected:
    bool DecodeBody(const uint8_t* body, size_t size) override;
    long RecordLength(const uint8_t* body, size_t size, size_t at) const override;
};

// "NMDR": the MDM records of a two-way stream, each closed by a copy of its leading bytes so a
// player can also walk it backwards: a frame by two bytes (its last sample's high bits and a
// header byte), a raw run by its count byte and code, a pause by its code. Forwards the copies
// are passed over.
class C_MDRDecoder : public C_MDMDecoder {
public:
    uint32_t GetTag() const override { return TagValue("NMDR"); }

protected:
    long RecordLength(const uint8_t* body, size_t size, size_t at) const override;
};

// "WMD4": two-tap MD4 frames, silences and raw runs.
class C_MD4Decoder : public C_RBFDecoderBase {
public:
    uint32_t GetTag() const override { return TagValue("WMD4"); }
    int GetUnitSize() const override { return 1; }

protected:
    bool DecodeBody(const uint8_t* body, size_t size) override;
    long RecordLength(const uint8_t* body, size_t size, size_t at) const override;
};

// "W74M": the W374 command words (code pairs, step selects, silences, events, end 0x0208).
class C_W374MPMDecoder : public C_RBFDecoderBase {
public:
    uint32_t GetTag() const override { return TagValue("W74M"); }
    size_t FindRecordBoundary(const uint8_t* body, size_t size, size_t limit) const override;
    // The main index of an event code word's low byte (0 for a key not in the map).
    static int32_t MainIndexOf(uint8_t key);

protected:
    bool DecodeBody(const uint8_t* body, size_t size) override;
};

// "WADM": 4-bit ADPCM frames with the 64-step table, silences and events. Each record handler
// answers the record's length, or -1 when it does not fit in the `left` bytes.
class C_APMDecoder : public C_RBFDecoderBase {
public:
    uint32_t GetTag() const override { return TagValue("WADM"); }
    size_t FindRecordBoundary(const uint8_t*, size_t, size_t) const override { return 0; }
    static int Step(int index) { return ChipAdpcmStep(index); }

protected:
    bool DecodeBody(const uint8_t* body, size_t size) override;
    // The state a body starts from.
    virtual void Begin() {}
    virtual long DecodeSilence(const uint8_t* record, uint32_t n);
    virtual long DecodeEvent(const uint8_t* record);
    virtual long DecodeFullFrame(const uint8_t* record, size_t left);
    virtual long DecodeShortFrame(const uint8_t* record, size_t left);

private:
    long DecodeCodes(const uint8_t* record, size_t left, size_t codesAt, size_t codeBytes, int first);
};

// "WE2A": the second enhanced ADPCM codec's frames with two-tap prediction, 16-bit output.
class C_E2ADecoder : public C_APMDecoder {
public:
    uint32_t GetTag() const override { return TagValue("WE2A"); }
    int OutputBits() const override { return 16; }

protected:
    void Begin() override { m_previous = m_before = 0x8000; }
    long DecodeSilence(const uint8_t* record, uint32_t n) override;
    long DecodeEvent(const uint8_t* record) override;
    long DecodeFullFrame(const uint8_t* record, size_t left) override;
    long DecodeShortFrame(const uint8_t* record, size_t left) override;

private:
    void ShiftIn(uint16_t value);
    // `blocks` sub-blocks of `codes` codes after the record's 3 header bytes.
    long DecodeBlocks(const uint8_t* record, size_t length, int blocks, int codes);

    uint16_t m_previous = 0x8000, m_before = 0x8000;
};

class C_RBFDecoder {
public:
    // The decoder whose tag the blob starts with (tried in the order MDM, APM, E2A, W374MPM, MD4,
    // MDR); null for none or fewer than 4 bytes.
    static std::unique_ptr<C_RBFDecoderBase> DetectDecoder(const uint8_t* blob, size_t size);
};
