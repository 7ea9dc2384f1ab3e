/*
 * Deciphers an LED chunk, reads one 64-bit multipin mask per pin from it, and writes each mask
 * into the pin map's settings. Read does the deciphering, looks up the pin map through the module
 * info, and then parses and applies the masks.
 */
#include "ledpwm/MultipinMask.h"

#include <vector>

#include "common/LeBytes.h"
#include "ledpwm/CurveDataHeaders.h"
#include "ledpwm/VexilonPinMapInfoMgr.h"

bool ParseMultiPinMasks(const uint8_t* plain, size_t length, MultiPinMasks& masks) {
    if (!plain || length < kMultiPinMaskBytes) return false;
    for (int i = 0; i < kVexilonPinCount; ++i) {
        const uint8_t* p = plain + 8 * i;
        // Each pin takes 8 bytes: the low 32 bits first, then the high 32 bits.
        const uint64_t v = uint64_t{le::Get32(p)} | (uint64_t{le::Get32(p + 4)} << 32);
        masks[static_cast<size_t>(i)] = static_cast<int64_t>(v);
    }
    return true;
}

bool ApplyMultiPinMasks(I_VexilonPinMapInfoMgr* pinMap, const MultiPinMasks& masks) {
    if (!pinMap) return false;
    RewritePins(pinMap, [&](uint16_t pin, S_PinSettings& s, const S_PinCurveRecord* record) -> const S_PinCurveRecord* {
        // The callback returns null for records with convert 0 and leaves their mask unset.
        if (record->convert == 0) return nullptr;
        s.multipin = masks[pin];
        return record;
    });
    return true;
}

int C_VXLMultiPinReader::Read(const uint8_t* bytes, uint32_t length) {
    if (length == 0 || !bytes) return 1;
    std::vector<uint8_t> plain;
    if (int r = vxl::DecipherLedChunk(bytes, length, plain)) return r;

    I_VexilonPinMapInfoMgr* pinMap = nullptr;
    if (m_moduleInfo) m_moduleInfo->GetSubInterface(kSubVexilonPinMap, reinterpret_cast<void**>(&pinMap));
    MultiPinMasks masks{};
    // A missing pin map or a chunk that is too short skips the masks, but Read still reports 0.
    // Only empty input (1) and a deciphering error return non-zero.
    if (pinMap && ParseMultiPinMasks(plain.data(), plain.size(), masks)) ApplyMultiPinMasks(pinMap, masks);
    return 0;
}
