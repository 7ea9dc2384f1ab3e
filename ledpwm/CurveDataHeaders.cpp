/*
 * Deciphers the LED/PWM chunks and turns a "WIOD" chunk into curves. LoadChunkData deciphers into
 * a separate buffer, checks that the plain bytes carry "WIO" version 1.00, makes the version
 * reader, and then hands the payload to the curve agent's ParseCurveData.
 */
#include "ledpwm/CurveDataHeaders.h"

#include <cstring>
#include <new>
#include <string>

#include "common/CipherKeys.h"
#include "common/EncryptPC1.h"
#include "ledpwm/CurveAgent.h"
#include "platform/MessageBox.h"

namespace vxl {

namespace {

int RunLedCipher(bool decipher, const uint8_t* bytes, uint32_t length, std::vector<uint8_t>& out) {
    // The key is looked up before the buffer is sized, so a missing key answers 2 with nothing
    // allocated. A length of 0 answers 0 with an empty buffer and no cipher call.
    std::string key, error;
    if (!GetCipherKey(E_CipherKey::LedChunk, key, &error)) {
        platform::ShowMessageBox(nullptr, error, "Vexilon", platform::MB_ICONERROR);
        return 2;
    }
    try {
        out.assign(length, 0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    if (length == 0) return 0;
    C_EncryptPC1 cipher;
    cipher.SetCurrentKey(key.c_str());
    if (decipher) cipher.DecryptBuffer(bytes, out.data(), length);
    else cipher.EncryptBuffer(bytes, out.data(), length);
    return 0;
}

}  // namespace

int DecipherLedChunk(const uint8_t* bytes, uint32_t length, std::vector<uint8_t>& plain) {
    return RunLedCipher(true, bytes, length, plain);
}

int EncipherLedChunk(const uint8_t* bytes, uint32_t length, std::vector<uint8_t>& chunk) {
    return RunLedCipher(false, bytes, length, chunk);
}

bool IsVersion100(const uint8_t* payload, uint32_t length, const char magic[3]) {
    // Only bytes 0 to 2, 5 and 6 are compared; bytes 3 and 4 may hold anything.
    return payload && length >= kChunkHeaderSize && std::memcmp(payload, magic, 3) == 0 && payload[5] == 1 &&
           payload[6] == 0;
}

}  // namespace vxl

std::unique_ptr<C_VXLInfoFileData> C_VXLInfoFileDataV1_00::Create(const uint8_t* header, uint32_t length,
                                                                  C_VXLCtrlCurveAgent& agent) {
    if (!vxl::IsVersion100(header, length, "WIO")) return nullptr;
    return std::unique_ptr<C_VXLInfoFileData>(new (std::nothrow) C_VXLInfoFileDataV1_00(agent));
}

C_VXLInfoFile::C_VXLInfoFile(C_VXLCtrlCurveAgent& agent, C_VXLWaveformPresentationData&) : m_agent(agent) {}

int C_VXLInfoFile::LoadChunkData(const uint8_t* bytes, uint32_t length, int scaleFlag, double scale) {
    std::vector<uint8_t> plain;
    if (int r = vxl::DecipherLedChunk(bytes, length, plain)) return r;
    // A chunk shorter than 32 bytes gets 6 here, after it has been deciphered.
    if (!vxl::IsVersion100(plain.data(), length, "WIO")) return 6;
    // The reader is only tested for null (1 when it cannot be allocated). The agent does the
    // parsing.
    auto reader = C_VXLInfoFileDataV1_00::Create(plain.data(), length, m_agent);
    if (!reader) return 1;
    // Tag 0 becomes the load tag of each pin whose record is read.
    return m_agent.ParseCurveData(plain.data(), 0, scaleFlag, scale, length);
}
