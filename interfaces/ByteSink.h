// I_ByteSink: a file object that belongs to the caller. Modules that produce a byte stream for a
// caller (the ADPCM codec DLL among them) write through it, so the caller decides where the bytes
// go: a file, a memory buffer, a socket.
//
//   class VectorSink : public I_ByteSink {
//   public:
//       bool Write(const void* data, uint32_t size) override { ...append...; return true; }
//   };
#pragma once

#include <cstdint>

class I_ByteSink {
public:
    // Appends `size` bytes. Answers false when they could not all be written; the writer then stops
    // and writes nothing more. A sink may report failure by throwing instead (as a file object
    // does): writers hold nothing that leaks, so the exception reaches the sink's owner unchanged.
    virtual bool Write(const void* data, uint32_t size) = 0;

protected:
    // The caller owns the sink; writers never delete it.
    ~I_ByteSink() = default;
};
