// S_EncoderParams: the fourteen 32-bit fields handed by address to the outside encoder and to the
// header fix-up of its output (56 bytes, little-endian, no gaps).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct S_EncoderParams {
    int32_t printEstimate;     // 0: 1 = print the encoding-time estimate for codec 7
    float bitRate47;           // 4
    float bitRate64;           // 8
    int32_t passThrough12;     // 12
    float bitRate80;           // 16
    float bitRate96;           // 20
    int32_t passThrough24;     // 24
    int32_t alternateCodes28;  // 28
    int32_t alternateCodes32;  // 32
    float bitRate144;          // 36
    int32_t loop;              // 40: the record's Loop
    int32_t keepSerialLed;     // 44: 0 = the serial-LED file is deleted before encoding
    int32_t silenceCondition;  // 48
    int32_t format67;          // 52: 1 when the job's format is 67
};
#pragma pack(pop)
static_assert(sizeof(S_EncoderParams) == 56);
static_assert(offsetof(S_EncoderParams, bitRate144) == 36);
static_assert(offsetof(S_EncoderParams, format67) == 52);

// The defaults set at the start of every job, before "BuildInfo.bin" is read.
inline S_EncoderParams DefaultEncoderParams() {
    S_EncoderParams p{};
    p.bitRate47 = 2.0f;
    p.bitRate64 = 1.0f;
    p.passThrough12 = 80;
    p.bitRate80 = 1.5f;
    p.bitRate96 = 0.8f;
    p.alternateCodes32 = 1;
    p.bitRate144 = 1.0f;
    return p;
}
