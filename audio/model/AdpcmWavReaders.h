// Readers for the two ADPCM flavours a WAVE file may carry besides PCM. Both decode whole files
// into 16-bit signed interleaved PCM; there is no encoder here (WAV output is always PCM).
//
//   Microsoft ADPCM (format tag 2): "fmt " holds the 18-byte extended record, u16 samples per
//   block, u16 coefficient count and that many {i16 coef1, i16 coef2} pairs. Each block starts
//   with, per channel, a predictor index (u8), then per channel the delta (i16), sample 1 (i16)
//   and sample 2 (i16); sample 2 goes out first. Nibbles follow high nibble first, channels
//   interleaved nibble by nibble.
//
//   IMA ADPCM (format tag 17): "fmt " holds the 18-byte extended record and u16 samples per
//   block. Each block starts with, per channel, {i16 sample, u8 step index, u8 reserved}; then
//   groups of 4 bytes (8 nibbles, low nibble first) per channel in turn.
//
//   C_WavFileCodecInfo info;
//   if (!info.ReadFormat(17, fp, fmtOffset) || !info.Validate(&why)) fail(why);
//   C_DVIADPCMCodec codec;
//   std::vector<uint8_t> pcm(C_MSADPCMEncDec::GetDecodedSampleCount(info, n));
//   codec.DecodeAll(info, adpcm, n, pcm.data(), pcm.size());
//
// Every block is decoded within its own bytes and the output room it is given; a header value
// the tables cannot serve (a predictor index past the coefficient list, a step index above 88)
// stops decoding with an error instead of reading past a table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The format extension of an ADPCM "fmt " chunk, kept as the bytes read and decoded on demand.
class C_WavFileCodecInfo {
public:
    static constexpr uint16_t kTagPcm = 1;
    static constexpr uint16_t kTagMsAdpcm = 2;
    static constexpr uint16_t kTagImaAdpcm = 17;
    static constexpr uint16_t kTagFloat = 3;
    static constexpr uint16_t kTagExtensible = 0xFFFE;

    // What a refusal of a format tag the reader does not take goes on to say: the tag, its name
    // where it has a well-known one, and what is read ("the format tag is 0xFFFE
    // (WAVE_FORMAT_EXTENSIBLE); ..."); "" for the tags the reader takes.
    static std::string RefusedTagNote(uint16_t formatTag);

    // Reads the extension for the tag from the file at the offset of the "fmt " data; 0 for
    // other tags or when a seek or read fails.
    int ReadFormat(uint16_t formatTag, std::FILE* file, uint32_t fmtOffset);
    // 22 + 4 x coefficient count bytes from the offset (the count is read at offset + 20).
    int ReadMsAdpcmFormat(std::FILE* file, uint32_t fmtOffset);
    // 20 bytes from the offset.
    int ReadImaAdpcmFormat(std::FILE* file, uint32_t fmtOffset);
    // Takes the extension from bytes already in memory (the same layout as in the file); 0
    // when they are too few for the tag.
    int SetFormatBytes(uint16_t formatTag, const uint8_t* bytes, size_t size);

    // True when the extension describes a stream the decoders can walk: at least one channel,
    // a block that holds the block headers, at least one sample per block and no more samples
    // per block than a block can encode, and (Microsoft) at least one coefficient pair. The
    // error text says which value is wrong.
    bool Validate(std::string* error) const;

    uint16_t GetFormatTag() const { return Field16(0); }
    // The tag the extension was read for (2 Microsoft, 17 IMA).
    uint16_t GetTag() const { return m_tag; }
    uint16_t GetChannels() const { return Field16(2); }
    uint32_t GetSampleRate() const;
    uint16_t GetBlockAlign() const { return Field16(12); }
    uint16_t GetBitsPerSample() const { return Field16(14); }
    uint16_t GetSamplesPerBlock() const { return Field16(18); }
    // Microsoft ADPCM only; 0 for IMA.
    uint16_t GetCoefCount() const;
    // Coefficient pair i (i below GetCoefCount).
    int16_t GetCoef1(int index) const;
    int16_t GetCoef2(int index) const;
    // Bytes of the block header of one block: 7 per channel (Microsoft), 4 per channel (IMA).
    uint32_t GetBlockHeaderSize() const;
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

private:
    uint16_t Field16(size_t offset) const;

    uint16_t m_tag = 0;
    std::vector<uint8_t> m_bytes;
};

// Microsoft ADPCM decoder and the block walk both decoders share. No state is kept between
// blocks: every block header restarts the predictor.
class C_MSADPCMEncDec {
public:
    C_MSADPCMEncDec() = default;
    virtual ~C_MSADPCMEncDec() = default;

    // Decodes one block of inputLength bytes into at most outputLength bytes of 16-bit
    // little-endian samples.
    // A block shorter than its header adds nothing. 0 (with the reason in LastError) for a
    // header value the tables cannot serve.
    virtual int Decode(const C_WavFileCodecInfo& info, const uint8_t* input, uint8_t* output, uint32_t inputLength,
                       uint32_t outputLength);

    // Walks the input block by block: every full block gets S x channels samples of room, a
    // final partial block the room that is left. 0 when a block fails to decode.
    int DecodeAll(const C_WavFileCodecInfo& info, const uint8_t* input, uint32_t inputLength, uint8_t* output,
                  uint32_t outputSize);

    // Output bytes for inputLength bytes of blocks: channels x S x 2 per full block, and for a
    // trailing partial block of r bytes that holds its header what it really holds: Microsoft
    // 2 x (2r - 12 x channels) bytes, IMA 2 x channels x (1 + 8 x the whole 4-byte groups every
    // channel has), at most S per channel (nothing for a block without its header). Answers 0
    // for an extension that does not validate.
    static uint64_t GetDecodedSampleCount(const C_WavFileCodecInfo& info, uint32_t inputLength);

    const std::string& LastError() const { return m_lastError; }

protected:
    std::string m_lastError;
};

// IMA (DVI) ADPCM decoder over the same block walk.
class C_DVIADPCMCodec : public C_MSADPCMEncDec {
public:
    int Decode(const C_WavFileCodecInfo& info, const uint8_t* input, uint8_t* output, uint32_t inputLength,
               uint32_t outputLength) override;
};
