/*
 * Folds a list of sound events into records and then writes them out. Pin events set bits in
 * 8-byte images, one per group, for the current frame. When an event falls past the frame, a
 * record holding only the changed groups is emitted, and the plain events held in pending_ follow
 * it. ConvertEvents clears the state, reads the pin layout, walks the events, flushes the last
 * frame and adds an end record. WriteRecord then writes a value, plus pin data for pin-image
 * codes, so it needs ConvertEvents to have filled records_ and used_.
 */
#include "audio/codecs/events/BamConverter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "audio/model/WriteWavParam.h"
#include "common/LeBytes.h"

namespace {
constexpr int kFirstPinEvent = 223;  // main 253 - pin for pins 0-30
constexpr int kLastPinEvent = 253;
constexpr int kResetEvent = 255;
constexpr int kLastPlainEvent = 222;
}  // namespace

int C_BAM_Converter::C_FileStreamWriter::Write(const uint8_t* bytes, size_t length) {
    // Answers 0 for a null file or a short write.
    return file_ && std::fwrite(bytes, 1, length, file_) == length ? 1 : 0;
}

int C_BAM_Converter::C_BufferStreamWriter::Write(const uint8_t* bytes, size_t length) {
    buffer_.insert(buffer_.end(), bytes, bytes + length);
    return 1;
}

void C_BAM_Converter::Init(int mode) {
    Destroy();
    mode_ = mode;
}

void C_BAM_Converter::Destroy() {
    groups_ = 0;
    std::memset(used_, 0, sizeof used_);
    // A -1 bit marks a pin with no image slot, which ConvertEvents uses to skip that pin's events.
    std::fill(pinBit_, pinBit_ + kPins, -1);
    std::memset(current_, 0, sizeof current_);
    std::memset(emitted_, 0, sizeof emitted_);
    records_.clear();
    pending_.clear();
    frameStart_ = 0;
    lastWritten_ = false;
    pinData_.clear();
}

void C_BAM_Converter::AnalysePinMasks(I_EventMethodSource* pins) {
    for (int pin = 0; pin < kPins; ++pin) {
        S_EventPinRecord record;
        if (!pins || !pins->GetPinRecord(static_cast<uint16_t>(pin), record) || !record.used) continue;
        // The image position is the lowest set bit above multipin's low byte; for example,
        // multipin 0x0500 gives bits 0x05, so position 0 is group 0, bit 0.
        const uint64_t bits = record.multipin >> 8;
        if (bits == 0) continue;
        const int position = __builtin_ctzll(bits);
        // A record holds four groups: a pin placed beyond them has no image to go into.
        if (position >= kGroups * 8) continue;
        const int group = position / 8, bit = position % 8;
        groups_ = std::max(groups_, group + 1);
        pinBit_[pin] = position;
        used_[group] = static_cast<uint8_t>(used_[group] | (1 << bit));
        // All eight image bytes of the group start at the pin's initial level.
        for (uint8_t& image : current_[group])
            image = record.initialHigh ? static_cast<uint8_t>(image | (1 << bit))
                                       : static_cast<uint8_t>(image & ~(1 << bit));
    }
    // Starting emitted_ equal to current_ means the first frame records only changes from the
    // initial levels.
    std::memcpy(emitted_, current_, sizeof current_);
}

// The record is stamped at frameStart_ and leaves out groups with no used pins. emitted_ is not
// updated here, so the caller must copy current_ afterwards.
void C_BAM_Converter::DiffFrame() {
    S_Record record;
    record.position = frameStart_;
    record.code = kCodePinImage;
    for (int g = 0; g < groups_; ++g) {
        if (!used_[g] || std::memcmp(current_[g], emitted_[g], 8) == 0) continue;
        std::memcpy(record.images[g], current_[g], 8);
        record.mask = static_cast<uint8_t>(record.mask | (1 << g));
    }
    if (record.mask) records_.push_back(record);
    // Plain events collected during the frame are placed after its image record, whether or not a
    // record was pushed.
    records_.insert(records_.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

std::vector<S_McmdEntry> C_BAM_Converter::ConvertEvents(I_EventMethodSource* pins, uint32_t total,
                                                        const std::vector<S_EventIn>& events, uint32_t frameLength) {
    const int mode = mode_;
    // Init clears everything left by an earlier call but keeps the mode.
    Init(mode);
    AnalysePinMasks(pins);
    uint8_t seen[kGroups] = {};
    for (const S_EventIn& e : events) {
        if (e.main == kResetEvent) {
            S_Record reset;
            // A reset goes straight into records_, ahead of plain events still pending.
            reset.code = kCodeReset;
            records_.push_back(reset);
            // Restarting the frame at 0 stops later events near zero from being rejected as out of
            // order.
            frameStart_ = 0;
        } else if (e.main >= kFirstPinEvent && e.main <= kLastPinEvent) {
            // Pins count down from 253, so main 250 is pin 3.
            const int position = pinBit_[kLastPinEvent - e.main];
            if (position < 0) continue;
            const int group = position / 8, bit = position % 8;
            seen[group] = static_cast<uint8_t>(seen[group] | (1 << bit));
            // The 64-bit sum cannot wrap. With frameStart_ 0 and frameLength 64, position 64
            // flushes the frame and starts a new one at 64.
            if (uint64_t{e.position} >= uint64_t{frameStart_} + frameLength) {
                DiffFrame();
                std::memcpy(emitted_, current_, sizeof current_);
                frameStart_ = e.position;
            } else if (e.position < frameStart_) {
                throw std::runtime_error("The order of event list is incorrect!");
            }
            // Bit k of sub is the pin's level in image byte k.
            for (int k = 0; k < 8; ++k) {
                uint8_t& image = current_[group][k];
                image = (e.sub >> k) & 1 ? static_cast<uint8_t>(image | (1 << bit))
                                         : static_cast<uint8_t>(image & ~(1 << bit));
            }
        } else if (e.main >= 0 && e.main <= kLastPlainEvent) {
            S_Record plain;
            plain.position = e.position;
            plain.code = static_cast<uint8_t>(e.main);
            plain.sub = static_cast<uint8_t>(e.sub);
            pending_.push_back(plain);
        }
    }
    DiffFrame();
    if (!records_.empty()) {
        S_Record end;
        // An empty sound puts the end record at 0.
        end.position = total ? total - 1 : 0;
        end.code = kCodeEnd;
        records_.push_back(end);
    }
    // Only pins that had at least one event stay in the used masks that WriteRecord writes.
    for (int g = 0; g < kGroups; ++g) used_[g] &= seen[g];

    std::vector<S_McmdEntry> entries;
    entries.reserve(records_.size());
    for (const S_Record& r : records_) entries.push_back({r.position, r.code, r.sub});
    return entries;
}

int C_BAM_Converter::WriteRecord(I_StreamWriter& stream, uint16_t value, size_t recordNumber) {
    uint8_t word[2];
    le::Put16(word, value);
    if (!stream.Write(word, 2)) return 0;
    // A nonzero mode takes the code from the high byte, otherwise from the low byte.
    const uint8_t code = mode_ ? static_cast<uint8_t>(value >> 8) : static_cast<uint8_t>(value);
    if (recordNumber == 0) return 1;
    // Numbers past the record count set the flag but write no pin data.
    if (recordNumber >= records_.size()) {
        lastWritten_ = true;
        if (recordNumber > records_.size()) return 1;
    }
    if (code != kCodePinImage) return 1;
    const S_Record& record = records_[recordNumber - 1];
    pinData_.assign(1, record.mask);
    for (int g = 0; g < kGroups; ++g) {
        if (!(record.mask & (1 << g))) continue;
        pinData_.push_back(used_[g]);
        pinData_.insert(pinData_.end(), record.images[g], record.images[g] + 8);
    }
    // The length is 1 + 9 per changed group, so at most 37.
    const auto length = static_cast<uint8_t>(pinData_.size());
    return stream.Write(&length, 1) && stream.Write(pinData_.data(), pinData_.size()) ? 1 : 0;
}

int C_BAM_Converter::WriteRecordToFile(uint16_t value, FILE* file, size_t recordNumber) {
    C_FileStreamWriter writer(file);
    return WriteRecord(writer, value, recordNumber);
}

int C_BAM_Converter::WriteRecordToBuffer(uint16_t value, std::vector<uint8_t>& buffer, size_t recordNumber) {
    C_BufferStreamWriter writer(buffer);
    return WriteRecord(writer, value, recordNumber);
}
