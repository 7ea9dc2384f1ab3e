// Builds RIFF files and metadata chunk payloads byte by byte, for the tests of every folder that
// reads or writes them.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/LeBytes.h"

namespace riff_test {

using Bytes = std::vector<uint8_t>;

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A RIFF file: chunks in order, each padded to an even length unless asked not to.
class RiffBuilder {
public:
    explicit RiffBuilder(std::string form = "WAVE") : form_(std::move(form)) {}

    RiffBuilder& Chunk(const std::string& id, const Bytes& data, bool pad = true) {
        return RawChunk(id, static_cast<uint32_t>(data.size()), data, pad);
    }
    // A chunk whose length field says one thing and whose bytes are others.
    RiffBuilder& RawChunk(const std::string& id, uint32_t length, const Bytes& data, bool pad = true) {
        LeWriter w(body_);
        w.Tag(id.c_str());
        w.U32(length);
        w.Bytes(data.data(), data.size());
        if (pad && (data.size() & 1)) w.U8(0);
        return *this;
    }
    RiffBuilder& Raw(const Bytes& bytes) {
        body_.insert(body_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The whole file; the RIFF size is 4 + the chunk bytes unless given.
    Bytes Build(std::optional<uint32_t> riffSize = std::nullopt, const char* magic = "RIFF") const {
        Bytes out;
        LeWriter w(out);
        w.Tag(magic);
        w.U32(riffSize ? *riffSize : static_cast<uint32_t>(4 + body_.size()));
        w.Tag(form_.c_str());
        w.Bytes(body_.data(), body_.size());
        return out;
    }

private:
    std::string form_;
    Bytes body_;
};

struct CuePoint {
    uint32_t id, position;
    std::string chunk;
    uint32_t chunkStart, blockStart, sampleOffset;
};

// "cue " payload; count defaults to the number of points.
inline Bytes CuePayload(const std::vector<CuePoint>& points, std::optional<uint32_t> count = std::nullopt) {
    Bytes out;
    LeWriter w(out);
    w.U32(count ? *count : static_cast<uint32_t>(points.size()));
    for (const CuePoint& p : points) {
        w.U32(p.id);
        w.U32(p.position);
        w.Tag(p.chunk.c_str());
        w.U32(p.chunkStart);
        w.U32(p.blockStart);
        w.U32(p.sampleOffset);
    }
    return out;
}

// One "labl" or "ltxt" sub-chunk of an "adtl" list, with its size as given.
inline Bytes SubChunk(const std::string& id, uint32_t size, const Bytes& data) {
    Bytes out;
    LeWriter w(out);
    w.Tag(id.c_str());
    w.U32(size);
    w.Bytes(data.data(), data.size());
    return out;
}

inline Bytes Label(uint32_t cueId, const std::string& text) {
    Bytes data;
    LeWriter w(data);
    w.U32(cueId);
    w.Bytes(text.data(), text.size());
    w.U8(0);
    uint32_t size = static_cast<uint32_t>(data.size());
    if (data.size() & 1) w.U8(0);
    return SubChunk("labl", size, data);
}

inline Bytes LabelText(uint32_t cueId, uint32_t sampleLength) {
    Bytes data;
    LeWriter w(data);
    w.U32(cueId);
    w.U32(sampleLength);
    w.Zeros(12);
    return SubChunk("ltxt", 20, data);
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes U32s(std::initializer_list<uint32_t> values) {
    Bytes out;
    LeWriter w(out);
    for (uint32_t v : values) w.U32(v);
    return out;
}

}  // namespace riff_test
