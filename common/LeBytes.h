// Little-endian field access for every file format of the toolchain. Readers are bounded:
// a read past the end fails (returns false and leaves the reader marked bad), never reads on.
//
// LeReader and LeWriter have the same field methods (U8, U16, U32, I16, I32, Tag, Bytes, Pad),
// so a header's layout is written once, as a template both of them walk:
//
//   template <class Io, class Header>           // Header is const when writing
//   void Fields(Io& io, Header& h) { io.Tag(h.tag); io.U16(h.version); io.Pad(2); io.U32(h.size); }
//
//   LeWriter w;  Fields(w, header);             // the bytes
//   LeReader r(bytes, n);  Fields(r, header);  return r.Ok();
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace le {

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace le

// Reads little-endian fields from a byte range it does not own.
class LeReader {
public:
    LeReader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}

    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    // False once any read or skip went past the end.
    bool Ok() const { return ok_; }
    const uint8_t* Current() const { return p_ + pos_; }

    bool Seek(size_t pos) {
        if (pos > size_) return ok_ = false;
        pos_ = pos;
        return true;
    }
    bool Skip(size_t n) {
        if (n > Remaining()) return ok_ = false;
        pos_ += n;
        return true;
    }
    bool U8(uint8_t& v) {
        if (Remaining() < 1) return ok_ = false;
        v = p_[pos_++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (Remaining() < 2) return ok_ = false;
        v = le::Get16(p_ + pos_);
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (Remaining() < 4) return ok_ = false;
        v = le::Get32(p_ + pos_);
        pos_ += 4;
        return true;
    }
    bool I16(int16_t& v) {
        uint16_t u;
        if (!U16(u)) return false;
        v = static_cast<int16_t>(u);
        return true;
    }
    bool I32(int32_t& v) {
        uint32_t u;
        if (!U32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool Bytes(void* out, size_t n) {
        if (n > Remaining()) return ok_ = false;
        if (n) std::memcpy(out, p_ + pos_, n);
        pos_ += n;
        return true;
    }
    // Four-character tag such as "RIFF".
    bool Tag(std::string& tag) {
        char t[4];
        if (!Bytes(t, 4)) return false;
        tag.assign(t, 4);
        return true;
    }
    // Reserved bytes the layout fills with zeros: skipped when reading.
    bool Pad(size_t n) { return Skip(n); }

private:
    const uint8_t* p_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Appends little-endian fields to a growing byte vector; Patch functions rewrite earlier fields.
class LeWriter {
public:
    LeWriter() = default;
    explicit LeWriter(std::vector<uint8_t>& out) : ext_(&out) {}

    std::vector<uint8_t>& Buffer() { return ext_ ? *ext_ : own_; }
    size_t Size() { return Buffer().size(); }
    // Writing cannot run out of input; there for field lists shared with LeReader.
    bool Ok() const { return true; }

    void U8(uint8_t v) { Buffer().push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Bytes(const void* data, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(data);
        Buffer().insert(Buffer().end(), b, b + n);
    }
    // Writes exactly four characters (padded with blanks when shorter).
    void Tag(const char* tag) {
        for (int i = 0; i < 4; ++i) {
            char c = tag[i];
            if (c == '\0') {
                for (; i < 4; ++i) U8(' ');
                return;
            }
            U8(static_cast<uint8_t>(c));
        }
    }
    void Tag(const std::string& tag) { Tag(tag.c_str()); }
    void Zeros(size_t n) { Buffer().insert(Buffer().end(), n, 0); }
    // Reserved bytes of a layout (LeReader skips them).
    void Pad(size_t n) { Zeros(n); }
    void Patch16(size_t pos, uint16_t v) { le::Put16(Buffer().data() + pos, v); }
    void Patch32(size_t pos, uint32_t v) { le::Put32(Buffer().data() + pos, v); }

private:
    std::vector<uint8_t> own_;
    std::vector<uint8_t>* ext_ = nullptr;
};
