/*
 * Shared item writers for the MDPCM family. Each subclass picks its codec and packs the codec's
 * frames into its own frame layout. Markers and uncoded runs go through C_MdFamilyFile, which
 * keeps m_lastDecoded as the last decoded-back word. C_MdrFile wraps the "WMDM" writers and
 * appends a trailer after each item.
 */
#include "audio/formats/MdpcmContainerFiles.h"

#include <algorithm>

#include "audio/codecs/md4/MD4EncDec.h"
#include "audio/codecs/mdpcm/MDPCMEncDec6Bit.h"
#include "audio/codecs/mdpcm/WNMDPCMEncDec.h"
#include "common/LeBytes.h"
#include "common/Saturate.h"

namespace {
constexpr uint8_t kPauseEvent = 2, kRaw = 3, kRawEvent = 4;
constexpr uint8_t kEndByte = 255;
}  // namespace

// "WMDM" stores its own codes by container type (end 255, pause 4, uncoded 6); "WMD4" stores each
// type as itself.
const C_MdFamilyFile::ItemCodes C_MdmFile::kItemCodes = {255, 4, 5, 6, 7, 2, 3, 0, 1};
const C_MdFamilyFile::ItemCodes C_Md4File::kItemCodes = {0, 1, 2, 3, 4, 5, 6, 7, 8};

C_MdFamilyFile::C_MdFamilyFile(const char* firstTag, const char* secondTag, const ItemCodes& codes)
    : C_MpmFile(firstTag, secondTag, 0), m_codes(codes) {
    // The long and short frame lengths in samples.
    m_longLength = 65;
    m_shortLength = 17;
    m_eventOnLastFrame = 0;
}

void C_MdFamilyFile::WriteMarker(uint8_t type, uint16_t length, int event) {
    m_stream.push_back(Code(type));
    if (type == kPauseEvent) WriteEventData(event);
    // A pause's decoded-back words repeat the last decoded sample for its whole length.
    PutWord(length);
    for (uint16_t i = 0; i < length; ++i) PutDecoded(m_lastDecoded);
}

void C_MdFamilyFile::WriteRawValues(const std::vector<uint16_t>& values, int event) {
    // Runs hold at most 256 samples: a longer one (the closing glide's two extra samples can
    // make one) goes out in pieces, the event on the last.
    for (size_t at = 0; at < values.size(); at += 256) {
        const size_t n = std::min<size_t>(256, values.size() - at);
        const bool last = at + n == values.size();
        const int carried = last ? event : -1;
        m_stream.push_back(Code(carried >= 0 ? kRawEvent : kRaw));
        // Samples are stored >> 4, and the decoded-back word drops the same bits: 0x7AC is stored
        // as 0x7A and read back as 0x7A0.
        m_stream.push_back(static_cast<uint8_t>(values[at] >> 4));
        if (carried >= 0) WriteEventData(carried);
        m_stream.push_back(static_cast<uint8_t>(n - 1));
        for (size_t i = 1; i < n; ++i) m_stream.push_back(static_cast<uint8_t>(values[at + i] >> 4));
        for (size_t i = 0; i < n; ++i) {
            m_lastDecoded = static_cast<uint16_t>((values[at + i] >> 4) << 4);
            PutDecoded(m_lastDecoded);
        }
    }
}

C_MdmFile::C_MdmFile(const char* firstTag, const char* secondTag) : C_MdFamilyFile(firstTag, secondTag, kItemCodes) {}

std::unique_ptr<C_MDPCMEncDec> C_MdmFile::CreateCodec() {
    std::unique_ptr<C_MDPCMEncDec> codec;
    // Subclasses that answer 0 get the plain codec, built with m_codecValue.
    if (UsesScaledCodec()) codec = std::make_unique<C_WNMDPCMEncDec>(9);
    else codec = std::make_unique<C_MDPCMEncDec>(m_codecValue, 9);
    codec->SetEndByte(kEndByte);
    return codec;
}

void C_MdmFile::WriteFrame(const uint8_t* codecFrame, int samples, int event) {
    const uint8_t header = codecFrame[0];
    const int scale = (header >> 1) & 15;
    // The scaled codec's frame starts with its own first value (16-times domain, two bytes).
    const int start = Saturate12(sample12::FromDomain(static_cast<int16_t>(le::Get16(codecFrame + 1))));
    // Bit 7 holds bit 3 of the start value, with start >> 4 in byte 1; bits 0-2 of the start are
    // not stored.
    m_stream.push_back(static_cast<uint8_t>(((start >> 3) & 1) << 7 | scale << 3 | FrameCode(header & 1, event >= 0)));
    m_stream.push_back(static_cast<uint8_t>(start >> 4));
    if (event >= 0) WriteEventData(event);
    // The code groups start after the codec's header byte and two value bytes and cover the
    // samples after the first.
    WriteCodeGroups(codecFrame + 3, samples - 1);
}

C_Md4File::C_Md4File(const char* tag) : C_MdFamilyFile(tag, tag, kItemCodes) {}

std::unique_ptr<C_MDPCMEncDec> C_Md4File::CreateCodec() {
    auto codec = std::make_unique<C_MD4EncDec>(8);
    codec->SetEndByte(kEndByte);
    return codec;
}

void C_Md4File::WriteFrame(const uint8_t* codecFrame, int samples, int event) {
    const uint8_t header = codecFrame[0];
    // The scale index sits in bits 4-7 here, against bits 3-6 in "WMDM".
    m_stream.push_back(static_cast<uint8_t>(FrameCode(header & 1, event >= 0) | ((header >> 1) & 15) << 4));
    m_stream.push_back(codecFrame[1]);
    m_stream.push_back(codecFrame[2]);
    if (event >= 0) WriteEventData(event);
    // The codec's code bytes keep their form (bit 0 sign, bits 1-3 magnitude), two to a byte.
    const uint8_t* codes = codecFrame + 3;
    const int count = samples - 1;
    for (int k = 0; k < count; k += 2) {
        // Worked: codes 0x3 then 0xA pack into 0xA3.
        const uint8_t low = codes[k] & 15, high = k + 1 < count ? codes[k + 1] & 15 : 0;
        m_stream.push_back(static_cast<uint8_t>(high << 4 | low));
    }
}

void C_MdrFile::WriteFrame(const uint8_t* codecFrame, int samples, int event) {
    // Remembers where this frame's byte 0 lands, so the trailer can copy its bits.
    const size_t start = m_stream.size();
    C_MdmFile::WriteFrame(codecFrame, samples, event);
    // The trailer: the frame's last sample as the header would carry it, then the code byte.
    int value = Saturate12(sample12::FromDomain(static_cast<int16_t>(le::Get16(codecFrame + 1))));
    const int step = m_codec->StepPair((codecFrame[0] >> 1) & 15).step;
    // Replays the decoder from the start value. Worked: start 2048, step 8, codes +2 and -1 give
    // 2064, then 2056.
    for (int i = 1; i < samples; ++i) value = Saturate12(value + static_cast<int8_t>(codecFrame[2 + i]) * step);
    m_stream.push_back(static_cast<uint8_t>(value >> 4));
    // The trailer byte keeps byte 0's scale and code bits, with bit 7 taken from bit 3 of the last
    // value.
    m_stream.push_back(static_cast<uint8_t>((((value >> 3) & 1) << 7) | (m_stream[start] & 0x7F)));
}

void C_MdrFile::WriteMarker(uint8_t type, uint16_t length, int event) {
    C_MdmFile::WriteMarker(type, length, event);
    m_stream.push_back(Code(type));
}

void C_MdrFile::WriteRawValues(const std::vector<uint16_t>& values, int event) {
    // Pieces of at most 256 samples, each closed by its count and code.
    for (size_t at = 0; at < values.size(); at += 256) {
        const size_t n = std::min<size_t>(256, values.size() - at);
        const bool last = at + n == values.size();
        const std::vector<uint16_t> piece(values.begin() + static_cast<std::ptrdiff_t>(at),
                                          values.begin() + static_cast<std::ptrdiff_t>(at + n));
        // Each piece is at most 256 samples, so the inner writer emits it as a single run,
        // followed here by its count and code again.
        C_MdmFile::WriteRawValues(piece, last ? event : -1);
        m_stream.push_back(static_cast<uint8_t>(n - 1));
        m_stream.push_back(Code(last && event >= 0 ? kRawEvent : kRaw));
    }
}

C_Mdm6BitFile::C_Mdm6BitFile() : C_MdmFile("WMD6", "WMdM") {
    m_longLength = 66;
    m_shortLength = 18;
}

std::unique_ptr<C_MDPCMEncDec> C_Mdm6BitFile::CreateCodec() {
    auto codec = std::make_unique<C_MDPCMEncDec6Bit>();
    codec->SetEndByte(kEndByte);
    return codec;
}

void C_Mdm6BitFile::WriteFrame(const uint8_t* codecFrame, int samples, int event) {
    const uint8_t header = codecFrame[0];
    const int scale = (header >> 1) & 31;
    const int step = m_codec->StepPair(scale).step;
    const auto code = [&](int k) { return static_cast<int8_t>(codecFrame[1 + k]); };
    // The frame's first sample as the codec's decoder makes it from the sample before the frame.
    int first = m_lastDecoded + code(0) * step;
    // Division truncates toward zero, so the sample moves toward 2048 in steps of 4: 2053 becomes
    // 2052 and 2043 becomes 2044.
    first = Saturate12((first - 2048) / 4 * 4 + 2048);
    m_stream.push_back(static_cast<uint8_t>(FrameCode(header & 1, event >= 0) | scale << 3));
    m_stream.push_back(static_cast<uint8_t>(first >> 4));
    m_stream.push_back(static_cast<uint8_t>(((first >> 2) & 3) << 6 | SignMagnitude6(code(1))));
    if (event >= 0) WriteEventData(event);
    // Frames of 66 and 18 samples leave 64 and 16 codes after code 1, so the groups of four come
    // out whole.
    for (int k = 2; k + 3 < samples; k += 4) {
        const uint8_t a = SignMagnitude6(code(k)), b = SignMagnitude6(code(k + 1));
        const uint8_t c = SignMagnitude6(code(k + 2)), d = SignMagnitude6(code(k + 3));
        // Worked: d = 0x2D splits into 2, 3 and 1 in the low bits of the three bytes.
        m_stream.push_back(static_cast<uint8_t>(a << 2 | d >> 4));
        m_stream.push_back(static_cast<uint8_t>(b << 2 | ((d >> 2) & 3)));
        m_stream.push_back(static_cast<uint8_t>(c << 2 | (d & 3)));
    }
}
