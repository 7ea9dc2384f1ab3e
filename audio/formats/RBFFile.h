// C_RBFFile: a ROM-bin blob (RomBinDecoders.h) opened like any audio file. Load reads the tag
// (and with format setting the decoded size and format); LoadData decodes the body into 12-bit
// unsigned samples ("WE2A": 16-bit offset binary) with the blob's events. The format id is 15
// whatever the tag. There is no writer: saving uses the WAV writer of the base class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/formats/RomBinDecoders.h"
#include "audio/model/WavFile.h"

class C_RBFFile : public C_WavFile {
public:
    static constexpr int kFormatId = 15;
    static constexpr size_t kMaxPath = 4096;

    int Load(const char* path, int setFormat, void* info) override;
    int LoadData(int loadArgument) override;

private:
    int Refuse(const std::string& reason) {
        m_lastError = reason;
        return 0;
    }
    // The blob at m_path and its decoder; false with a reason.
    bool ReadBlob(std::vector<uint8_t>& blob, std::unique_ptr<C_RBFDecoderBase>& decoder);
};
