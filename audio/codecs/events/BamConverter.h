// C_BAM_Converter: the pin-image event encoder (event method 3) of the container files. Pin-level
// events (main 223-253 for pins 30 down to 0) are folded into per-frame bit images of up to 32
// output pins in 4 groups of 8; a record is emitted only when a group's image changes. Plain
// events (main 0-222) pass through as records of their own, main 255 emits a reset record.
//
// A record is 39 bytes: changed-group mask, 4 x 8 image bytes, u32 sample position, code (204
// pin image, 205 end, 206 reset, or a plain event's main index), sub index. The container's
// "MCMD" entries are each record's last 6 bytes; in the coded stream a 204 value is followed by
// a length byte and the pin data (mask, then per changed group its used-pin mask and 8 images).
//
//   C_BAM_Converter bam;
//   bam.Init(1);
//   std::vector<S_McmdEntry> entries = bam.ConvertEvents(pins, samples, events, frameLength);
//   bam.WriteRecordToBuffer(EventValue(entries[i]), out, i + 1);
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "audio/codecs/events/EventEntries.h"

class I_EventMethodSource;

class C_BAM_Converter {
public:
    static constexpr uint8_t kCodePinImage = 204;
    static constexpr uint8_t kCodeEnd = 205;
    static constexpr uint8_t kCodeReset = 206;
    static constexpr int kGroups = 4;
    static constexpr int kPins = 32;

#pragma pack(push, 1)
    struct S_Record {
        uint8_t mask = 0;
        uint8_t images[kGroups][8] = {};
        uint32_t position = 0;
        uint8_t code = 0;
        uint8_t sub = 0;
    };
#pragma pack(pop)
    static_assert(sizeof(S_Record) == 39);

    // Where WriteRecord puts its bytes: Write answers 1 when all bytes were taken.
    class I_StreamWriter {
    public:
        virtual int Write(const uint8_t* bytes, size_t length) = 0;

    protected:
        ~I_StreamWriter() = default;
    };
    class C_FileStreamWriter : public I_StreamWriter {
    public:
        explicit C_FileStreamWriter(FILE* file) : file_(file) {}
        int Write(const uint8_t* bytes, size_t length) override;

    private:
        FILE* file_;
    };
    // Appends to a caller's byte buffer (its size is the write position).
    class C_BufferStreamWriter : public I_StreamWriter {
    public:
        explicit C_BufferStreamWriter(std::vector<uint8_t>& buffer) : buffer_(buffer) {}
        int Write(const uint8_t* bytes, size_t length) override;

    private:
        std::vector<uint8_t>& buffer_;
    };

    explicit C_BAM_Converter(int mode = 1) { Init(mode); }

    // Clears the converter and keeps the mode flag (1: a value's code is its high byte).
    void Init(int mode);
    void Destroy();

    // The entries of the records built from the events (in list order) for a sound of `total`
    // samples; pins and their image bits come from `pins`. Throws std::runtime_error ("The order
    // of event list is incorrect!") for a pin event before the current frame.
    std::vector<S_McmdEntry> ConvertEvents(I_EventMethodSource* pins, uint32_t total,
                                           const std::vector<S_EventIn>& events, uint32_t frameLength);

    // Writes an event value and, for a 204 value, the pin data of record `recordNumber` - 1
    // (entry i is record number i + 1; 0 writes the value alone). Writing the last record sets
    // LastRecordWritten. Answers the stream's result.
    int WriteRecord(I_StreamWriter& stream, uint16_t value, size_t recordNumber);
    int WriteRecordToFile(uint16_t value, FILE* file, size_t recordNumber);
    int WriteRecordToBuffer(uint16_t value, std::vector<uint8_t>& buffer, size_t recordNumber);

    bool LastRecordWritten() const { return lastWritten_; }
    const std::vector<S_Record>& Records() const { return records_; }
    // The bit position of a pin in the image, -1 when the pin is not used.
    int PinBit(int pin) const { return pinBit_[pin]; }
    uint8_t UsedMask(int group) const { return used_[group]; }

private:
    void AnalysePinMasks(I_EventMethodSource* pins);
    void DiffFrame();

    int mode_ = 1;
    int groups_ = 0;
    uint8_t used_[kGroups] = {};
    int pinBit_[kPins] = {};
    uint8_t current_[kGroups][8] = {};
    uint8_t emitted_[kGroups][8] = {};
    std::vector<S_Record> records_;
    std::vector<S_Record> pending_;
    uint32_t frameStart_ = 0;
    bool lastWritten_ = false;
    std::vector<uint8_t> pinData_;
};
