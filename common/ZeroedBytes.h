// A row of bytes that starts zeroed without a pass over it. The memory comes from calloc, which
// hands a large row out as fresh pages the kernel zeroes when they are first touched: the threads
// that fill the row then touch its pages each in its own part, rather than one thread clearing the
// whole row before any work starts (for a sound-sized row, most of a fast coder's time). A large
// row asks for large pages, so those first touches are few.
//
//   C_ZeroedBytes codes(bound);          // all zero
//   coder.Encode(..., codes.data(), codes.size());
//   codes.Shrink(written);               // the first `written` bytes stay
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

#include "platform/LargePages.h"

class C_ZeroedBytes {
public:
    C_ZeroedBytes() = default;
    explicit C_ZeroedBytes(size_t size) { assign(size); }

    // `size` zero bytes in place of the row; throws std::bad_alloc when they cannot be had.
    void assign(size_t size) {
        m_bytes.reset();
        m_size = 0;
        if (size == 0) return;
        m_bytes.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
        if (!m_bytes) throw std::bad_alloc();
        platform::AdviseLargePages(m_bytes.get(), size);
        m_size = size;
    }
    void clear() { assign(0); }
    // Keeps the first `size` bytes (no more than there are).
    void Shrink(size_t size) {
        if (size < m_size) m_size = size;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    uint8_t* data() { return m_bytes.get(); }
    const uint8_t* data() const { return m_bytes.get(); }
    uint8_t& operator[](size_t i) { return m_bytes[i]; }
    uint8_t operator[](size_t i) const { return m_bytes[i]; }
    std::span<const uint8_t> Bytes() const { return {m_bytes.get(), m_size}; }

private:
    struct S_Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], S_Free> m_bytes;
    size_t m_size = 0;
};
