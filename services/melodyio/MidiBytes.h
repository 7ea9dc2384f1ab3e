// Big-endian fields and variable-length quantities of Standard MIDI Files, and the few other
// helpers the MIDI reader and writer share. Everything else in the toolchain is little-endian;
// these helpers are the MIDI reader's and writer's only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace midi {

// Variable-length quantities carry 7 bits a byte, so four bytes hold values below 2^28.
inline constexpr uint32_t kMaxVarLen = 0x0FFFFFFF;
inline constexpr int kMaxVarLenBytes = 4;

inline uint16_t GetBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t GetBe32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void PutBe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
inline void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Appends the quantity (high groups first, every byte but the last with bit 7 set). False, with
// nothing written, for a value that does not fit in four bytes.
inline bool PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
    if (v > kMaxVarLen) return false;
    uint8_t groups[kMaxVarLenBytes];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
    return true;
}

// Program change and channel pressure carry one data byte, every other channel message two.
inline bool HasOneDataByte(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0;
}

// Why the last read or write failed: the service's own error road. A library that a host loads
// writes nothing to the host's streams but the few texts the service is known to write on
// standard error (`Tell`); every other reason only stays here (`Keep`) for its caller to ask.
class C_FailReason {
public:
    // One of the service's standard-error texts: written at once and kept. Always false.
    bool Tell(const char* text) {
        std::fputs(text, stderr);
        std::fflush(stderr);
        text_ = text;
        return false;
    }
    // Kept only. Always false.
    bool Keep(const char* text) {
        text_ = text;
        return false;
    }
    template <class... Args>
    bool KeepFormat(const char* format, Args... args) {
        char text[160];
        std::snprintf(text, sizeof text, format, args...);
        return Keep(text);
    }
    void Clear() { text_.clear(); }
    // Empty after a success.
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace midi
