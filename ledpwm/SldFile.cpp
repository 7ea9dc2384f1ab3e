/*
 * Builds the `.sld` image of one LED mode in memory and writes it to disk through a
 * replace-on-commit file. WriteSerialLedFile reads the serial-LED settings through the pin map,
 * checks the wire mode, fetches the enabled mode's LED order and frames, serialises them with
 * BuildSldImage and hands the bytes to WriteSldPieces, which feeds a SafeReplace writer. The
 * Fields templates fix the byte order of the header and frame records. The result struct is reset
 * on entry and filled as steps succeed. Bad settings return 2 silently, out of memory returns 1,
 * failures shown in an error box return 10, and success returns 0.
 */
#include "ledpwm/SldFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <type_traits>

#include "common/LeBytes.h"
#include "ledpwm/SerialLedFrames.h"
#include "platform/MessageBox.h"
#include "platform/SafeReplace.h"

namespace {

// Returned without any message; kResultReported is returned only after Report has shown an error
// box.
constexpr int kResultBadSetting = 2;
constexpr int kResultReported = 10;
// Wire modes 0 to 3 are accepted; 1 and 3 set the header's wire flag.
constexpr int32_t kMaxWireMode = 3;

constexpr const char* kNoEnabledMode = "Can't find any enable LED mode information";
constexpr const char* kNoModeOrder = "Can't get any LED mode order information";
constexpr const char* kNoFrames = "Can't generate any LED data information";
constexpr const char* kCreateFailed = "Create the file fail.\n%s";
constexpr const char* kWriteFailed = "Write file fail!!!";
constexpr const char* kSizeMismatch = "Write file size not match!!!";

int Report(const std::string& text) {
    platform::ShowMessageBox(nullptr, text, "", platform::MB_OK | platform::MB_ICONERROR);
    return kResultReported;
}

std::string CreateFailedText(const std::string& path) {
    std::string text = kCreateFailed;
    // The template always contains "%s", so find cannot miss and the path replaces those two
    // characters.
    text.replace(text.find("%s"), 2, path);
    return text;
}

}  // namespace

namespace {

// The file header and a frame record's header as written (layout in SldFile.h).
struct S_HeaderImage {
    // Ten bytes: the nine characters of "HeaderSLD" and the terminator that the initialiser
    // supplies.
    char tag[10] = "HeaderSLD";  // and its 0
    S_SldHeader fields;
    uint32_t ledCount = 0, frameCount = 0;
};
template <class Io, class H>
void Fields(Io& io, H& h) requires std::is_same_v<std::remove_const_t<H>, S_HeaderImage> {
    io.Bytes(h.tag, 10);
    io.U8(h.fields.frameRate);
    io.U8(h.fields.colorType);
    io.U8(h.fields.scanType);
    io.U32(h.ledCount);
    io.U32(h.frameCount);
    io.U8(h.fields.wireFlag);
    io.U8(h.fields.brightness);
    io.U8(h.fields.colorByteCount);
    io.U32(h.fields.configuredCount);
    io.Pad(4);
}

struct S_FrameImage {
    // "DataSLD" has seven characters, and the initialiser zero-fills the remaining three bytes.
    char tag[10] = "DataSLD";  // and three 0 bytes
    uint32_t index = 0, position = 0, ledCount = 0;
};
template <class Io, class F>
void Fields(Io& io, F& f) requires std::is_same_v<std::remove_const_t<F>, S_FrameImage> {
    io.Bytes(f.tag, 10);
    io.U32(f.index);
    io.U32(f.position);
    io.U32(f.ledCount);
    io.Pad(4);
}

}  // namespace

std::vector<uint8_t> BuildSldImage(const S_SldHeader& header, const LedOrder& order,
                                   const std::vector<S_LedFrame>& frames) {
    const auto n = static_cast<uint32_t>(order.size());
    std::vector<uint8_t> image;
    // Reserves the exact final size. The size_t conversion keeps 4 * n from overflowing 32 bits.
    image.reserve(kSldHeaderSize + frames.size() * (kSldFrameHeaderSize + 4 * size_t{n}));
    LeWriter out(image);
    S_HeaderImage head;
    head.fields = header;
    head.ledCount = n;
    head.frameCount = static_cast<uint32_t>(frames.size());
    Fields(out, head);
    S_FrameImage record;
    record.ledCount = n;
    for (const S_LedFrame& frame : frames) {
        record.position = frame.position;
        Fields(out, record);
        // Frame indices run from 0 in the order the frames are given; the same record is reused
        // and only its index and position change.
        ++record.index;
        // A lookup is built for each frame, so every LED of the order is resolved against that
        // frame's own colours. An LED with no entry is written as 0.
        const C_ColorLookup lookup(frame.colours);
        for (const S_LedOrderEntry& led : order) {
            const S_ColorEntry* c = lookup.Find(led.column, led.row);
            out.U32(c ? c->colour : 0);
        }
    }
    return image;
}

std::string WriteSldPieces(const std::vector<uint8_t>& image, const SldPieceWriter& write) {
    for (size_t pos = 0; pos < image.size();) {
        // For example, a 150000-byte image goes out as 65536, 65536 and 18928 bytes.
        const size_t piece = std::min(kSldWritePiece, image.size() - pos);
        const long long stored = write(image.data() + pos, piece);
        if (stored < 0) return kWriteFailed;
        // The negative case has been handled already, so the unsigned comparison only catches
        // short writes.
        if (static_cast<unsigned long long>(stored) != piece) return kSizeMismatch;
        pos += piece;
    }
    return {};
}

int C_VXLWizardInfo::WriteSerialLedFile(I_VexilonPinMapInfoMgr* pinMap, const char* path, S_SerialLedResult* result) {
    S_SerialLedResult local;
    // A caller may pass no result; the local one then absorbs the writes.
    S_SerialLedResult& res = result ? *result : local;
    // Cleared first, so an early return never leaves values from an earlier call.
    res = S_SerialLedResult{};
    I_VexilonSerialLEDMgr* led = pinMap ? pinMap->GetSerialLEDMgr() : nullptr;
    if (!led) return kResultBadSetting;

    S_SldHeader header;
    header.frameRate = led->GetSampleFreq();
    header.colorType = led->GetColorType();
    header.scanType = led->GetScanType();
    const int32_t wireMode = led->GetWireMode();
    if (wireMode < 0 || wireMode > kMaxWireMode) return kResultBadSetting;
    header.wireFlag = (wireMode == 1 || wireMode == 3) ? 1 : 0;
    header.brightness = led->GetBrightnessLevel();
    header.configuredCount = static_cast<uint32_t>(led->GetCount());
    header.colorByteCount = led->GetColorByteCount();
    res.frameRate = header.frameRate;
    res.colorType = header.colorType;
    res.scanType = header.scanType;
    res.wireFlag = header.wireFlag;
    res.brightness = header.brightness;
    res.configuredCount = header.configuredCount;
    res.colorByteCount = header.colorByteCount;
    const uint32_t samples = m_source ? m_source->GetSampleCount() : 0;
    // Both a missing source and a one-sample sound give 0.
    res.lastSample = samples ? samples - 1 : 0;

    const S_LedMode* mode = FindEnabledLedMode();
    // A mode id of 0 counts as no enabled mode.
    if (!mode || mode->modeId == 0) return Report(kNoEnabledMode);
    const uint32_t modeId = mode->modeId;

    LedOrder order;
    BuildModeOrder(*mode, header.scanType, order);
    if (order.empty()) return Report(kNoModeOrder);
    SortBySequence(order);

    uint32_t frameCount = 0;
    int ok = 0;
    const uint64_t frameBytes = kSldFrameHeaderSize + 4 * uint64_t{order.size()};
    // The image size limit caps the frame count. For example, a limit of 1000032 with 10 LEDs
    // gives frames of 26 + 40 = 66 bytes and at most 1000000 / 66 = 15151 frames.
    const uint64_t maxFrames = m_sldImageLimit > kSldHeaderSize ? (m_sldImageLimit - kSldHeaderSize) / frameBytes : 0;
    const std::vector<S_LedFrame>& frames = BuildFrames(modeId, header.frameRate, &frameCount, &ok, maxFrames);
    if (!ok || frames.empty()) return Report(kNoFrames);

    std::vector<uint8_t> image;
    try {
        image = BuildSldImage(header, order, frames);
        for (const S_LedFrame& f : frames) res.framePositions.push_back(f.position);
    } catch (const std::bad_alloc&) {
        // Returns without a message. framePositions may already hold some positions.
        return 1;
    }
    res.ledCount = static_cast<uint32_t>(order.size());
    res.frameCount = static_cast<uint32_t>(frames.size());

    // A null path becomes an empty string before the replace file is opened.
    const std::string requested = path ? path : "";
    platform::SafeReplace out(requested);
    if (!out.Ok()) return Report(CreateFailedText(requested));

    std::string failure = WriteSldPieces(image, [&out](const uint8_t* data, size_t size) -> long long {
        // The adapter reports either the whole piece or -1, so through this path a failure always
        // reads as a write error, never a size mismatch.
        return out.Write(data, size) ? static_cast<long long>(size) : -1;
    });
    // The path is recorded even when the write then fails.
    res.path = requested;
    // Commit is tried only after every piece was stored; Discard then drops the temporary file on
    // any failure.
    if (failure.empty() && !out.Commit()) failure = kWriteFailed;
    if (!failure.empty()) {
        out.Discard();
        return Report(failure);
    }
    return 0;
}
