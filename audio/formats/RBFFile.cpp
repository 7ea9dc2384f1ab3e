/*
 * Opens a ROM-bin blob as a sound. ReadBlob reads the whole file and picks a decoder by its tag.
 * Load records the path and, when asked, sets the format from a decode that produces no output.
 * LoadData reads and decodes the file again, then fills the sound with 16-bit little-endian words
 * and adds the blob's events. Each failure leaves its reason in m_lastError and returns 0.
 */
#include "audio/formats/RBFFile.h"

#include <cstring>

#include "audio/formats/StreamFileIO.h"
#include "audio/model/WavData.h"
#include "common/LeBytes.h"

bool C_RBFFile::ReadBlob(std::vector<uint8_t>& blob, std::unique_ptr<C_RBFDecoderBase>& decoder) {
    if (!stream_io::ReadWholeFile(m_path, blob)) return Refuse("cannot read " + m_path);
    decoder = C_RBFDecoder::DetectDecoder(blob.data(), blob.size());
    if (!decoder) return Refuse("not a ROM-bin blob (unknown tag)");
    return true;
}

int C_RBFFile::Load(const char* path, int setFormat, void*) {
    m_lastError.clear();
    if (!path || std::strlen(path) > kMaxPath) return Refuse("the path is longer than 4096 bytes");
    m_path = path;
    std::vector<uint8_t> blob;
    std::unique_ptr<C_RBFDecoderBase> decoder;
    if (!ReadBlob(blob, decoder)) return 0;
    m_formatId = kFormatId;
    if (setFormat) {
        m_dataOffset = 0;
        EnsureWavData();
        S_RomBinScan scan;
        // The rate is the little-endian word at bytes 4-5. A body that fails to scan leaves the
        // format unset, but Load still returns 1.
        if (blob.size() > C_RBFDecoderBase::kPreamble &&
            decoder->Scan(blob.data() + C_RBFDecoderBase::kPreamble, blob.size() - C_RBFDecoderBase::kPreamble, scan))
            Sound()->SetFormat(le::Get16(blob.data() + 4), scan.dataSize, scan.channels, scan.bits, scan.containerBits,
                               scan.isSigned);
    }
    return 1;
}

int C_RBFFile::LoadData(int) {
    if (!Sound()) return 0;
    std::vector<uint8_t> blob;
    std::unique_ptr<C_RBFDecoderBase> decoder;
    if (!ReadBlob(blob, decoder)) return 0;
    if (blob.size() <= C_RBFDecoderBase::kPreamble) return Refuse("the ROM-bin blob has no body");
    const uint16_t rate = le::Get16(blob.data() + 4);
    if (rate == 0) return Refuse("the ROM-bin blob's sample rate is 0");
    std::vector<uint16_t> samples;
    if (!decoder->Decode(blob.data() + C_RBFDecoderBase::kPreamble, blob.size() - C_RBFDecoderBase::kPreamble,
                         &samples))
        return Refuse("the ROM-bin body is broken or ends before its end marker");
    // Twice the sample count has to stay within stream_io::kMaxFileSize, because that byte count
    // is then held in the 32-bit `size`.
    if (samples.size() > stream_io::kMaxFileSize / 2) return Refuse("the ROM-bin body decodes to more than 2 GiB");
    const auto size = static_cast<uint32_t>(2 * samples.size());
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    LeWriter w(bytes);
    for (uint16_t s : samples) w.U16(s);
    // The sound is mono, with 16-bit containers and unsigned words. An empty decode still sets the
    // format but skips SetData.
    Sound()->SetFormat(rate, size, 1, static_cast<uint16_t>(decoder->OutputBits()), 16, 0);
    if (size > 0 && !Sound()->SetData(bytes.data(), size)) return Refuse("no memory for the decoded samples");
    // Each event is placed at the sample position Decode recorded for it.
    for (const S_RomBinEvent& e : decoder->Events())
        Sound()->GetActionEventMgr()->AddEventBySamplePos(e.main, static_cast<uint32_t>(e.position), nullptr, e.sub);
    return 1;
}
