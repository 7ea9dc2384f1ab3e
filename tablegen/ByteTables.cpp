/*
 * Builds the byte data for three firmware tables from a project's pin map and writes them as
 * conditional C arrays. The curve table is written straight from each pin's record. The two
 * colour-fly tables share one path: load the run-time curve data, check the groups if the dynamic
 * curve is on, build the bytes, pad them to an even length, and write. Both builders walk the same
 * list of level resolutions, which loading gathers from the pins the groups cover. The index
 * builder also uses the colours and the mixer, and the delta builder renders the dynamic-curve
 * table as a spline at each resolution.
 */
#include "tablegen/ByteTables.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "common/CUString.h"
#include "common/LeBytes.h"
#include "ledpwm/UnitCurve.h"
#include "tablegen/ByteTableGenerator.h"

namespace {

constexpr const char* kPrefix = "aby";
constexpr const char* kCurveTableName = "VXLCurveTable";
constexpr const char* kCurveTableCondition = "(1)";
constexpr const char* kIndexTableName = "ColorFlyIndexTable";
constexpr const char* kDeltaTableName = "ColorFlyDeltaTable";
constexpr const char* kColorFlyCondition = "(FLAG_ColorFly)";

// A group is three consecutive pins, so group g uses pins 3g, 3g+1 and 3g+2.
constexpr int kPinsPerGroup = 3;  // red, green, blue
constexpr int kMaxLevelResolutions = 2;
constexpr uint8_t kHardwarePwm = 1;
constexpr uint8_t kSharedResolutionPwm = 2;
// Curve-table positions range over 0..255 and are rescaled to each level resolution when rendered.
constexpr int32_t kTableMaxPosition = 255;
// 32768 is the value a delta takes at level 0.
constexpr double kDeltaScale = 32768.0;

constexpr const char* kGroupCountMessage =
    "Number of run-time curve group is %d. So the first %d Vexilon curves should all be enabled but Curve %d is "
    "not enabled.";
constexpr const char* kGroupTypeMessage =
    "For Run-Time curve, PWM type of RGB output in the same group should be identical. Group %d: Curve %d(R,%s), "
    "Curve %d(G,%s), Curve %d(B,%s)";

const char* PwmTypeText(uint8_t type) { return type == kHardwarePwm ? "HW/PMW" : "FW/PWM"; }

// Returns null when there is no project or the project does not provide the pin-map sub-interface.
I_VexilonPinMapInfoMgr* PinMapOf(I_ModuleStatInfoMgr* project) {
    void* pinMap = nullptr;
    if (!project || !project->GetSubInterface(kSubVexilonPinMap, &pinMap)) return nullptr;
    return static_cast<I_VexilonPinMapInfoMgr*>(pinMap);
}

// One pin's record and PWM type; null for a pin the map does not have.
const S_PinCurveRecord* PinRecord(I_VexilonPinMapInfoMgr* pinMap, int pin, uint8_t* pwmType) {
    *pwmType = 0;
    // Sets the PWM type to 0 first, so callers have a defined value even when the pin is out of
    // range and no record is returned.
    if (pin < 0 || pin >= kVexilonPinCount) return nullptr;
    return pinMap->GetPinInfo(static_cast<uint16_t>(pin), nullptr, nullptr, pwmType, nullptr, nullptr, nullptr);
}

// The pins the groups cover, at most the map's 32.
int GroupPins(int32_t groupNum) {
    // Computed in 64 bits so the product cannot overflow: a group number of -1 gives 0 pins, and 4
    // gives 12.
    return static_cast<int>(std::clamp<int64_t>(int64_t{groupNum} * kPinsPerGroup, 0, kVexilonPinCount));
}

// The 8 bytes that open the index data.
struct S_RunTimeIndexHeader {
    uint8_t groupNum;
    uint8_t activeHigh;
    uint8_t colorCount;
    uint8_t reserved;
    uint32_t secondResolutionMask;
};

// The field order defines the 8-byte header: four U8 fields, then one U32; Io supplies the U8 and
// U32 calls.
template <class Io, class Header>
void Fields(Io& io, Header& h) {
    io.U8(h.groupNum);
    io.U8(h.activeHigh);
    io.U8(h.colorCount);
    io.U8(h.reserved);
    io.U32(h.secondResolutionMask);
}

// The dynamic-curve table as the spline over [0, 255] takes it: positions kept inside [0, 255],
// sorted, each position once (its first point wins), and the first and last levels held out to 0
// and 255, so every rendered level comes from the table.
std::vector<S_CurvePoint> FullRangeTable(const std::vector<S_CurvePoint>& table) {
    std::vector<S_CurvePoint> points = table;
    for (S_CurvePoint& p : points) {
        const int32_t x = p.x;  // a packed field binds to no reference
        p.x = std::clamp(x, 0, kTableMaxPosition);
    }
    // A stable sort keeps points with equal positions in their input order, so unique keeps the
    // first of them. For example, (300,10),(100,50),(100,60) is clamped to
    // (255,10),(100,50),(100,60), sorted to (100,50),(100,60),(255,10), reduced to
    // (100,50),(255,10), and then given (0,50) at the front.
    std::stable_sort(points.begin(), points.end(),
                     [](const S_CurvePoint& a, const S_CurvePoint& b) { return a.x < b.x; });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const S_CurvePoint& a, const S_CurvePoint& b) { return a.x == b.x; }),
                 points.end());
    // If no points survive, the default table from 0 to 255 is used.
    if (points.empty()) return {std::begin(kDefaultRunTimeTable), std::end(kDefaultRunTimeTable)};
    if (points.front().x > 0) points.insert(points.begin(), S_CurvePoint{0, points.front().y});
    if (points.back().x < kTableMaxPosition) points.push_back(S_CurvePoint{kTableMaxPosition, points.back().y});
    return points;
}

// The rendered levels 0 .. L of the table over [0, L].
std::vector<uint16_t> RenderLevels(const std::vector<S_CurvePoint>& table, uint8_t resolution) {
    std::vector<S_CurvePoint> points = FullRangeTable(table);
    // Integer rescaling of positions to the resolution: with resolution 100, position 128 becomes
    // 12800/255 = 50.
    for (S_CurvePoint& p : points) p.x = p.x * resolution / kTableMaxPosition;
    C_VXLSplineCtrlCurve spline(0, resolution, 0, points.data(), static_cast<uint32_t>(points.size()));
    std::vector<uint16_t> levels(spline.GetLength());  // resolution + 1 for every resolution
    spline.Render(levels.data());
    return levels;
}

// A colour-fly table: empty while the dynamic curve is off, its data once the groups check out.
bool WriteColorFlyTable(I_ModuleStatInfoMgr* project, C_TextModeFile& file, const std::string& configFolder,
                        std::string& message, const char* baseName,
                        const std::function<std::vector<uint8_t>(S_RunTimeCurveData&)>& build) {
    // Each table call loads its data again, so the index and delta tables are each read from the
    // pin map on their own.
    S_RunTimeCurveData data(configFolder);
    // A missing pin map returns false before anything is written.
    if (!LoadRunTimeCurveGroups(project, data)) return false;
    C_ByteTableGeneratorBuilder_C builder;
    std::unique_ptr<C_ByteTableGenerator> table = builder.CreateGenerator();
    table->SetName(baseName, kPrefix);
    // The condition is set before any data, so a table with the dynamic curve off is still written
    // as an empty array under #if.
    table->SetCondition(kColorFlyCondition);
    if (data.enabled) {
        if (!CheckRunTimeCurveGroups(data, PinMapOf(project))) {
            message = data.message;
            return false;
        }
        std::vector<uint8_t> bytes = build(data);
        for (uint8_t b : bytes) table->AddByte(b);
        // An odd byte count gets one zero byte. For example, index data for one resolution and one
        // colour is 8 + 3 = 11 bytes, padded to 12.
        if (bytes.size() % 2) table->AddByte(0);
    }
    table->Write(file);
    return true;
}

}  // namespace

S_RunTimeCurveData::S_RunTimeCurveData(const std::string& configFolder)
    : mixer(configFolder.empty() ? C_VXLColorMixer() : C_VXLColorMixer(configFolder)) {}

int32_t RunTimeCurveGroupNumber(I_VexilonPinMapInfoMgr* pinMap) {
    if (!pinMap->GetDynamicCurveEnable()) return 0;
    // While the dynamic curve is on, a group number of 0 or less is raised to 1.
    return std::max(pinMap->GetDynamicCurveGroupNum(), int32_t{1});
}

bool LoadRunTimeCurveGroups(I_ModuleStatInfoMgr* project, S_RunTimeCurveData& data) {
    I_VexilonPinMapInfoMgr* pinMap = PinMapOf(project);
    if (!pinMap) return false;
    data.enabled = pinMap->GetDynamicCurveEnable() != 0;
    // A negative curve count from the map gives no colours.
    data.colors.assign(static_cast<size_t>(std::max(pinMap->GetDynamicCurveNumber(), 0)), 0);
    for (size_t i = 0; i < data.colors.size(); ++i)
        data.colors[i] = static_cast<uint32_t>(pinMap->GetDynamicCurveColor(static_cast<int>(i)));
    int count = 0;
    const S_CurvePoint* table = pinMap->GetDynamicCurveTable(&count);
    if (table && count > 0) data.table.assign(table, table + count);
    else data.table.assign(std::begin(kDefaultRunTimeTable), std::end(kDefaultRunTimeTable));
    data.activeHigh = pinMap->GetDynamicCurveActiveHigh();
    // While the dynamic curve is off, the map's group number is kept as it is, with no lower limit
    // of 1.
    data.groupNum = data.enabled ? RunTimeCurveGroupNumber(pinMap) : pinMap->GetDynamicCurveGroupNum();
    data.colorMixing = pinMap->GetWavLenColorLEDMixEn() != 0;

    data.levelResolutions.clear();
    data.secondResolutionMask = 0;
    // Pins with no record are skipped.
    for (int pin = 0; pin < GroupPins(data.groupNum); ++pin) {
        uint8_t pwmType;
        const S_PinCurveRecord* record = PinRecord(pinMap, pin, &pwmType);
        if (!record) continue;
        std::vector<uint8_t>& found = data.levelResolutions;
        const uint8_t resolution = record->yResolution;
        // Resolutions are collected in the order the pins bring them. For pins with resolutions
        // 8,8,12,8,12 the list is [8,12], and pins 2 and 4 get mask bits, giving 0x14. A third
        // distinct resolution is not recorded, and its pin gets no mask bit.
        if (found.empty() || (found.size() == 1 && found[0] != resolution)) found.push_back(resolution);
        // The pin that brings the second resolution uses it too.
        if (found.size() == kMaxLevelResolutions && found[1] == resolution) data.secondResolutionMask |= 1u << pin;
    }
    data.mixer.LoadFromPinMap(pinMap);
    return true;
}

bool CheckRunTimeCurveGroups(S_RunTimeCurveData& data, I_VexilonPinMapInfoMgr* pinMap) {
    data.message.clear();
    if (!data.enabled) return true;
    if (!pinMap) return false;
    // Computed in 64 bits so a large group number cannot overflow the pin count.
    const int64_t wanted = int64_t{data.groupNum} * kPinsPerGroup;
    std::vector<uint8_t> types;
    // Collects PWM types from pin 0 upward and stops at the first pin that is missing or does not
    // convert, or once enough pins are collected.
    for (int pin = 0; pin < kVexilonPinCount && static_cast<int64_t>(types.size()) < wanted; ++pin) {
        uint8_t pwmType;
        const S_PinCurveRecord* record = PinRecord(pinMap, pin, &pwmType);
        if (!record || !record->convert) break;
        types.push_back(pwmType);
    }
    if (static_cast<int64_t>(types.size()) < wanted) {
        // The reported curve number is the 1-based number of the first pin that did not convert.
        // For a group number of 2 (6 pins wanted), with pins 0 to 3 converting, the message names
        // Curve 5.
        data.message = StringFormat(kGroupCountMessage, data.groupNum, static_cast<int>(wanted),
                                    static_cast<int>(types.size()) + 1);
        return false;
    }
    // Curve numbers are 1-based: group 2 starts at g = 3 and reports curves 4, 5 and 6.
    for (size_t g = 0; g + kPinsPerGroup <= types.size(); g += kPinsPerGroup) {
        if (types[g] == types[g + 1] && types[g] == types[g + 2]) continue;
        const int first = static_cast<int>(g) + 1;
        data.message =
            StringFormat(kGroupTypeMessage, static_cast<int>(g / kPinsPerGroup) + 1, first, PwmTypeText(types[g]),
                         first + 1, PwmTypeText(types[g + 1]), first + 2, PwmTypeText(types[g + 2]));
        return false;
    }
    return true;
}

std::vector<uint8_t> BuildRunTimeCurveIndexData(S_RunTimeCurveData& data) {
    const S_RunTimeIndexHeader header = {static_cast<uint8_t>(data.groupNum), static_cast<uint8_t>(data.activeHigh),
                                         static_cast<uint8_t>(data.colors.size()), 0, data.secondResolutionMask};
    LeWriter out;
    Fields(out, header);
    for (uint8_t level : data.levelResolutions) {
        for (uint32_t color : data.colors) {
            // When colour mixing is on, each colour goes through the mixer before it is split into
            // channels.
            if (data.colorMixing) color = data.mixer.ConvertColor(color);
            for (int shift = 0; shift < 24; shift += 8) {
                // Channels are taken red, green, then blue from 0x00BBGGRR. A red of 255 at L =
                // 100 gives 100, which is written as 0 when active low. Because a channel is at
                // most 255, value never exceeds level.
                const uint32_t value = ((color >> shift) & 0xFF) * level / 255;
                out.U8(static_cast<uint8_t>(data.activeHigh ? value : level - value));
            }
        }
    }
    return out.Buffer();
}

std::vector<uint8_t> BuildRunTimeCurveDeltaData(S_RunTimeCurveData& data) {
    data.deltaBytes.clear();
    // The writer appends to data.deltaBytes, which was emptied above, so each call starts from
    // nothing.
    LeWriter out(data.deltaBytes);
    for (uint8_t level : data.levelResolutions) {
        out.U16(level);
        std::vector<uint16_t> levels = RenderLevels(data.table, level);
        // Values are written from k = L down to 0, L + 1 of them after the u16 L. A level of 128
        // gives trunc(127/255 x 32768) = 16319, a level of 0 gives 32768, and a level of 255 gives
        // 0.
        for (size_t k = levels.size(); k-- > 0;)
            out.U16(static_cast<uint16_t>(std::trunc((255 - levels[k]) / 255.0 * kDeltaScale)));
    }
    return data.deltaBytes;
}

void WriteCurveTable(I_VexilonPinMapInfoMgr* pinMap, C_TextModeFile& file) {
    // The first pass finds this shared maximum, because every type-2 pin's record needs it before
    // any record is written.
    uint8_t sharedMaximum = 0;  // the largest level resolution among converting pins of PWM type 2
    for (int pin = 0; pin < kCurveTablePins; ++pin) {
        uint8_t pwmType;
        const S_PinCurveRecord* record = PinRecord(pinMap, pin, &pwmType);
        if (record && record->convert && pwmType == kSharedResolutionPwm)
            sharedMaximum = std::max(sharedMaximum, record->yResolution);
    }
    C_ByteTableGeneratorBuilder_C builder;
    std::unique_ptr<C_ByteTableGenerator> table = builder.CreateGenerator();
    table->SetName(kCurveTableName, kPrefix);
    table->SetCondition(kCurveTableCondition);
    for (int pin = 0; pin < kCurveTablePins; ++pin) {
        uint8_t pwmType;
        const S_PinCurveRecord* record = PinRecord(pinMap, pin, &pwmType);
        if (!record || !record->convert) {
            // A pin that is missing or does not convert still takes 4 bytes (00 00 00 FF), so the
            // table is always 4 x kCurveTablePins bytes.
            table->AddDword(0xFF000000u);
            continue;
        }
        uint8_t maximum = 0;
        // PWM types other than 1 and 2 get a maximum of 0.
        if (pwmType == kHardwarePwm) maximum = 255;
        if (pwmType == kSharedResolutionPwm) maximum = sharedMaximum;
        // A pin counts as rising when its first point's y is below its last point's; a pin with no
        // points counts as not rising.
        const bool rising =
            record->points && record->pointCount > 0 && record->points[0].y < record->points[record->pointCount - 1].y;
        table->AddByte(static_cast<uint8_t>(253 - pin));
        table->AddByte(static_cast<uint8_t>(record->xResolution));
        table->AddByte(maximum);
        table->AddByte(rising ? 1 : 0);
    }
    table->Write(file);
}

bool WriteRunTimeCurveIndexTable(I_ModuleStatInfoMgr* project, C_TextModeFile& file, const std::string& configFolder,
                                 std::string& message) {
    // The index and delta tables differ only in their name and the function that builds their
    // bytes.
    return WriteColorFlyTable(project, file, configFolder, message, kIndexTableName, BuildRunTimeCurveIndexData);
}

bool WriteRunTimeCurveDeltaTable(I_ModuleStatInfoMgr* project, C_TextModeFile& file, const std::string& configFolder,
                                 std::string& message) {
    return WriteColorFlyTable(project, file, configFolder, message, kDeltaTableName, BuildRunTimeCurveDeltaData);
}
