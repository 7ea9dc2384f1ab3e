/*
 * Writes and reads the MD4S coded stream. On writing, EncodeRun lets C_MD4SEncDec write whole runs
 * with the event carried in their first frame, and WriteRawValues stores uncoded runs as companded
 * bytes. On reading, DecodeCodedStream walks the items: pauses become midpoint words, uncoded runs
 * with an event become expanded words, and any other item goes to the codec's decoder.
 * GetEventEntry is a standalone helper over the entry list.
 */
#include "audio/formats/MD4SFile.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/dsp/Companding.h"
#include "audio/codecs/md4/MD4SEncDec.h"
#include "common/LeBytes.h"
#include "common/Saturate.h"

namespace {
// Container types for the uncoded item without and with an event; they are mapped to stored codes
// through kItemCodes.
constexpr uint8_t kRaw = 3, kRawEvent = 4;
// The stream's own item bytes (the coder's frames start with a non-zero step field instead).
constexpr uint8_t kEndItem = 0, kPauseItem = 0x40, kPauseEventItem = 0xC0, kRawEventItem = 0xA0;
constexpr uint8_t kEndByte = 255;
// An uncoded run stores its count as n - 1 in one byte, so 256 samples is the most.
constexpr size_t kMaxRun = 256;

// The same round trip gives both the stored bytes and the decoded-back words, so those words match
// what a reader expands.
uint8_t CompandWord(uint16_t word) { return Compand8(sample12::ToDomain(word)); }
uint16_t ExpandWord(uint8_t code) { return static_cast<uint16_t>(Saturate12(sample12::FromDomain(Expand8(code)))); }
}  // namespace

// The first five slots follow container types 0-4: end 0, pause 0x40, pause with event 0xC0,
// uncoded 0x20 and uncoded with event 0xA0.
const C_MdFamilyFile::ItemCodes C_MD4SFile::kItemCodes = {0, 0x40, 0xC0, 0x20, 0xA0, 0, 0x80, 0x40, 0xC0};

C_MD4SFile::C_MD4SFile(const char* tag) : C_MdFamilyFile(tag, tag, kItemCodes) {}

int C_MD4SFile::GetEventEntry(const S_McmdEntry* entries, uint32_t count, uint32_t index, uint32_t first, uint32_t last,
                              uint32_t* end, uint16_t* eventValue, int* hasEvent) {
    if (!entries || count == 0 || index > count) return 0;
    // index == count is allowed; it stands for the stretch after the final entry.
    if (index == count) {
        if (last < entries[index - 1].position) return 0;
        *end = last;
    } else {
        *end = std::min(entries[index].position, last);
    }
    *eventValue = 0;
    *hasEvent = 0;
    // The reported event is the entry just before the cursor, the one this stretch starts at.
    if (index > 0) {
        const S_McmdEntry& e = entries[index - 1];
        if (e.position >= first && e.position <= last) {
            *eventValue = EventValue(e);
            *hasEvent = 1;
        }
    }
    return 1;
}

std::unique_ptr<C_MDPCMEncDec> C_MD4SFile::CreateCodec() {
    auto codec = std::make_unique<C_MD4SEncDec>(8, &m_bam);
    codec->SetEndByte(kEndByte);
    return codec;
}

void C_MD4SFile::WriteRawValues(const std::vector<uint16_t>& values, int event) {
    // Worked: 300 values with an event go out as a 256-sample piece without the event (count byte
    // 255), then a 44-sample piece with it (count byte 43).
    for (size_t at = 0; at < values.size(); at += kMaxRun) {
        const size_t n = std::min(kMaxRun, values.size() - at);
        const int carried = at + n == values.size() ? event : -1;
        m_stream.push_back(Code(carried >= 0 ? kRawEvent : kRaw));
        m_stream.push_back(CompandWord(values[at]));
        if (carried >= 0) WriteEventData(carried);
        m_stream.push_back(static_cast<uint8_t>(n - 1));
        for (size_t i = 1; i < n; ++i) m_stream.push_back(CompandWord(values[at + i]));
        for (size_t i = 0; i < n; ++i) {
            m_lastDecoded = ExpandWord(CompandWord(values[at + i]));
            PutDecoded(m_lastDecoded);
        }
    }
}

void C_MD4SFile::EncodeRun(uint32_t first, uint32_t count, int event) {
    if (count == 0) return;
    // The run's words a window at a time, where they lie or read from the sound into the
    // caller's room (the coder reads from several threads at once).
    const C_MDPCMEncDec::SampleReader run = [&](uint32_t at, uint32_t n, uint16_t* room) {
        std::vector<uint16_t> padded;  // untouched where the words lie in place
        const uint16_t* words = RunAt(first + at, n, padded);
        if (words != padded.data()) return std::span<const uint16_t>(words, n);
        std::copy(words, words + n, room);
        return std::span<const uint16_t>(room, n);
    };
    C_MD4SEncDec codec(8, &m_bam);
    codec.SetEndByte(kEndByte);
    const S_McmdEntry* entry = event >= 0 ? &m_entries[static_cast<size_t>(event)] : nullptr;
    // With no event, event is -1, so the index passed is 0.
    codec.SetEvent(entry ? EventValue(*entry) : 0, entry != nullptr, static_cast<size_t>(event + 1));
    // The bound is far above what the frames take: left unfilled, the room past them is never touched.
    const uint32_t bound = codec.GetEncodedSizeBound(m_longLength, m_shortLength, count, 0, 0);
    const std::unique_ptr<uint8_t[]> coded(new uint8_t[bound]);
    // Only the `bytes` the codec wrote are appended, never the whole bound.
    const uint32_t bytes = codec.EncodeFrom(m_longLength, m_shortLength, count, run, coded.get(), bound, nullptr);
    m_stream.insert(m_stream.end(), coded.get(), coded.get() + bytes);
    // No decoded-back words are added here; m_lastDecoded takes the source's last sample.
    m_lastDecoded = SampleAt(first + count - 1);
    m_position = std::max(m_position, first + count);
}

bool C_MD4SFile::DecodeCodedStream(const std::vector<uint8_t>& coded, size_t limit, std::vector<uint16_t>& words) {
    const auto size = static_cast<uint32_t>(coded.size());
    const uint8_t* data = coded.data();
    C_MD4SEncDec codec(8);
    std::vector<uint16_t> frames;
    uint32_t at = 0;
    auto broken = [&] {
        m_lastError = "The coded stream breaks off at byte " + std::to_string(at) + ".";
        return false;
    };
    while (at < size) {
        const uint8_t head = data[at];
        // The limit is checked only at the start of an item, so the last item read can push words
        // past it.
        if (head == kEndItem || words.size() >= limit) return true;
        uint32_t pos = at + 1;
        if (head == kPauseItem || head == kPauseEventItem) {
            if (head == kPauseEventItem && !C_MD4SEncDec::SkipEventRecords(data, size, pos)) return broken();
            if (pos + 2 > size) return broken();
            // A pause becomes its u16 count of 2048 words, the midpoint.
            words.insert(words.end(), le::Get16(data + pos), uint16_t{2048});
            at = pos + 2;
        } else if (head == kRawEventItem) {
            if (pos + 1 > size) return broken();
            const uint16_t firstWord = ExpandWord(data[pos++]);
            if (!C_MD4SEncDec::SkipEventRecords(data, size, pos) || pos + 1 > size) return broken();
            // The count byte holds the samples after the first (n - 1).
            const uint32_t further = data[pos++];
            if (pos + further > size) return broken();
            words.push_back(firstWord);
            for (uint32_t i = 0; i < further; ++i) words.push_back(ExpandWord(data[pos + i]));
            at = pos + further;
        } else {
            // The coder's frames and raw blocks (an uncoded run without event is laid out as one).
            frames.resize(2 * size_t{size - at} + 65);
            uint32_t used = 0;
            const uint32_t n = codec.DecodeFrom(m_longLength, m_shortLength, data + at, size - at, frames.data(),
                                                static_cast<uint32_t>(frames.size()), &used, nullptr);
            // A decoder that takes no bytes counts as a broken stream; this also keeps the loop
            // from spinning in place.
            if (used == 0) return broken();
            words.insert(words.end(), frames.begin(), frames.begin() + n);
            at += used;
        }
    }
    // Running out of bytes before an end item counts as broken, reported at the stream's size.
    return broken();  // no end item
}
