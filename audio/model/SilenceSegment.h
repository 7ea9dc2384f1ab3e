// C_SilenceSegment: one silent run of a sound, {start, end} in samples, both inclusive. Sounds
// keep them in owning item lists: the runs found by silence detection and the runs built from
// the user's silence regions; the compressed-format writers turn them into silence blocks.
#pragma once

#include <cstdint>

#include "common/CUList.h"

class I_SilenceSegment {
public:
    virtual uint32_t GetStart() = 0;
    virtual uint32_t GetEnd() = 0;
    // end - start + 1.
    virtual uint32_t GetLength() = 0;
    virtual void Set(uint32_t start, uint32_t end) = 0;

protected:
    ~I_SilenceSegment() = default;
};

class C_SilenceSegment : public C_CUItem, public I_SilenceSegment {
public:
    C_SilenceSegment(uint32_t start = 0, uint32_t end = 0) : m_start(start), m_end(end) {}
    virtual ~C_SilenceSegment() = default;

    uint32_t GetStart() override { return m_start; }
    uint32_t GetEnd() override { return m_end; }
    uint32_t GetLength() override { return m_end - m_start + 1; }
    void Set(uint32_t start, uint32_t end) override {
        m_start = start;
        m_end = end;
    }

private:
    uint32_t m_start;
    uint32_t m_end;
};

// The list type callers see, and the owning list a sound keeps.
using I_SilenceSegmentList = I_CUList<I_SilenceSegment>;
using C_SilenceSegmentList = C_CUList<C_SilenceSegment, I_SilenceSegment, 1>;
