/*
 * Moves a job's LED/PWM pin settings between a JSON object, a fixed array of per-pin curves with
 * two PWM frequencies, and a pin map reached through a module-information model. ReadJson walks
 * the JSON with C_MemberReader, which never throws and records the path of each wrong-typed member
 * and each refused setting of a converting pin; ReadCurve fills one curve per array entry.
 * WriteJson writes the same shape back, reusing the entries it finds. StoreToPinMap and
 * LoadFromPinMap copy converting pins and the frequencies into and out of the pin map, and
 * StoreToPinMap hands on the refusals of the last ReadJson, so ReadJson should run first.
 */
#include "VexilonPinUtil.h"

#include <json/json.h>

#include <algorithm>
#include <cstdint>

#include "VexilonPinMapInfoMgr.h"

namespace {

constexpr int kPins = kVexilonPinCount;

// Typed member access that never lets the JSON library throw: a null or missing member gives the
// default, and so does a member of the wrong type, whose name (with the path to it) is noted.
class C_MemberReader {
public:
    // The reader only appends to the two lists it is given, which belong to its owner and must
    // outlive it; its path prefix starts empty.
    C_MemberReader(std::vector<std::string>& bad, std::vector<std::string>& refused) : m_bad(bad), m_refused(refused) {}

    // JsonCpp's isInt also accepts a whole-valued double, so 7.0 reads as 7, while 7.5, a string
    // or a value beyond int32 is noted as bad and gives def.
    int32_t Int(const Json::Value& o, const char* key, int32_t def) {
        const Json::Value& m = o[key];
        if (m.isNull()) return def;
        if (!m.isInt()) return Fail(key, def);
        return m.asInt();
    }
    // An integer a converting pin needs in [least, most]: any other value, or one of another
    // type, is refused with its path and its JSON text (and gives def). A missing member gives
    // def, or is refused when the pin must have it.
    int32_t Needed(const Json::Value& o, const char* key, int32_t def, S_PinSettingRange range, bool required) {
        const int64_t least = range.least, most = range.most;
        const Json::Value& m = o[key];
        // A missing required member is refused but still falls through to return def below, so the
        // curve gets 0 for it.
        if (m.isNull() && required)
            m_refused.push_back(m_path + key + " is missing (a converting pin takes " + std::to_string(least) + " to " +
                                std::to_string(most) + ")");
        if (m.isNull()) return def;
        // The JSON text is built only for a present member, on one line, so it can be quoted in a
        // refusal such as "WIOCurve[2].PinIdx = 31.7 is no integer".
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        writer["precision"] = 15;  // a number as a person writes it: 31.7, not 31.699999999999999
        const std::string text = Json::writeString(writer, m);
        if (!m.isInt64()) {
            m_refused.push_back(m_path + key + " = " + text + " is no integer");
            return def;
        }
        // The comparison is done in 64 bits, so a value such as 70000 against a 0 to 255 range is
        // refused instead of being cut down to a smaller type.
        if (m.asInt64() < least || m.asInt64() > most) {
            m_refused.push_back(m_path + key + " = " + text + " is outside " + std::to_string(least) + " to " +
                                std::to_string(most));
            return def;
        }
        return m.asInt();
    }
    int64_t Int64(const Json::Value& o, const char* key, int64_t def) {
        const Json::Value& m = o[key];
        if (m.isNull()) return def;
        if (!m.isInt64()) return Fail(key, def);
        return m.asInt64();
    }
    // An integer also counts as a boolean: 0 reads as false and 2 as true; a double or a string is
    // bad and gives def.
    bool Bool(const Json::Value& o, const char* key, bool def) {
        const Json::Value& m = o[key];
        if (m.isNull()) return def;
        if (!m.isBool() && !m.isInt()) return Fail(key, def);
        return m.asBool();
    }
    std::string Text(const Json::Value& o, const char* key) {
        const Json::Value& m = o[key];
        if (m.isNull()) return "";
        if (!m.isString()) return Fail(key, std::string());
        return m.asString();
    }
    // The member as an array (an empty one when missing or of another type).
    const Json::Value& Array(const Json::Value& o, const char* key) {
        static const Json::Value empty(Json::arrayValue);
        const Json::Value& m = o[key];
        if (m.isNull()) return empty;
        if (!m.isArray()) return Fail(key, empty);
        return m;
    }
    // Whether v is an object; a value of another type is noted under name.
    bool Object(const Json::Value& v, const std::string& name) {
        // A missing (null) value is not noted; only a present value of another type is.
        if (!v.isNull() && !v.isObject()) m_bad.push_back(m_path + name);
        return v.isObject();
    }
    // Names the members read next as inside path.
    void Enter(std::string path) { m_path = std::move(path); }

private:
    template <typename T>
    T Fail(const char* key, T value) {
        m_bad.push_back(m_path + key);
        return value;
    }
    // This non-template overload wins for Json::Value, so the reference to the static empty array
    // is returned rather than a copy that would die with the call.
    const Json::Value& Fail(const char* key, const Json::Value& value) {
        m_bad.push_back(m_path + key);
        return value;
    }

    std::vector<std::string>& m_bad;
    std::vector<std::string>& m_refused;
    std::string m_path;
};

// Every setter of c is called for each entry, so values from an earlier read do not survive; each
// name noted starts with "WIOCurve[index].".
void ReadCurve(C_MemberReader& r, const Json::Value& e, int index, VexilonCurve& c) {
    const std::string pin = "WIOCurve[" + std::to_string(index) + "]";
    // Static so the reference o may point at it after the conditional.
    static const Json::Value empty(Json::objectValue);
    // An entry of another type reads as a pin object without members.
    const Json::Value& o = r.Object(e, pin) ? e : empty;
    r.Enter(pin + ".");
    // CuvEnable is read first because, through converts, it decides which reader the later
    // settings go through.
    c.SetEnable(r.Bool(o, "CuvEnable", false) ? 1 : 0);
    // A converting pin's settings take what a project's pin map takes, and it must have its
    // resolutions (without them it would convert with 0); a pin that does not convert is not
    // checked.
    const bool converts = c.GetEnable() != 0;
    // A converting pin's setting goes through Needed (integer and range check, refusal, 0 on
    // failure), any other pin's through Int (type check only): PortIdx 70000 is stored as is on a
    // disabled pin but refused, leaving 0, on an enabled one.
    auto setting = [&](const Json::Value& in, const char* key, S_PinSettingRange range, bool required = false) {
        return converts ? r.Needed(in, key, 0, range, required) : r.Int(in, key, 0);
    };
    c.SetPortIdx(setting(o, "PortIdx", kPinPorts));
    c.SetPinIdx(setting(o, "PinIdx", kPinPortPins));
    c.SetPWMType(setting(o, "PWMType", kPinPwmTypes));
    c.SetLvlRes(setting(o, "LvlRes", kPinResolutions, true));
    c.SetSmplFreq(setting(o, "SmplFreq", kPinResolutions, true));
    // For a pin that does not convert no range check runs, so only the low byte survives the cast:
    // 300 is stored as 44.
    c.SetStopValue(static_cast<uint8_t>(setting(o, "StopValue", kPinLevels)));
    c.SetKeepValue(static_cast<uint8_t>(setting(o, "KeepValue", kPinLevels)));
    c.SetOtpAlias(r.Text(o, "OtpAlias").c_str());
    c.SetMultiPin(r.Int64(o, "MultiPin", 0));
    const Json::Value& points = r.Array(o, "AdjCtp");
    const int count = static_cast<int>(points.size());
    // Sizing first drops points left from an earlier read, and gives a missing or wrong-typed
    // AdjCtp zero points.
    c.SetPointCount(count);
    for (int j = 0; j < count; ++j) {
        const std::string point = pin + ".AdjCtp[" + std::to_string(j) + "]";
        const Json::Value& p = points[static_cast<Json::ArrayIndex>(j)];
        // The path is cleared because point already carries the pin prefix; with the prefix still
        // set, Object would note "WIOCurve[0].WIOCurve[0].AdjCtp[0]".
        r.Enter("");
        const Json::Value& q = r.Object(p, point) ? p : empty;
        r.Enter(point + ".");
        // The sample is read in its own statement so its refusal is listed before the level's; the
        // evaluation order of the call's arguments below is unspecified.
        const int32_t sample = setting(q, "CtpSmp", kPinPointSamples);
        c.SetPoint(j, sample, setting(q, "CtpLev", kPinLevels));
    }
    // Clearing the path keeps this pin's prefix off names noted by the caller's next Object check.
    r.Enter("");
}

}  // namespace

void VexilonCurve::SetPointCount(int32_t n) {
    // A negative n becomes 0; m_pointCount is kept, but GetPointCount reports the array size
    // instead.
    m_pointCount = std::max(n, 0);
    m_samples.resize(static_cast<size_t>(m_pointCount));
    m_levels.resize(static_cast<size_t>(m_pointCount));
}

void VexilonCurve::SetPoint(int32_t index, int32_t sample, int32_t level) {
    if (index < 0) return;
    size_t i = static_cast<size_t>(index);
    // Growing past the current size also raises the count: after SetPointCount(2), SetPoint(4,
    // ...) leaves five points, the third and fourth zero.
    if (m_samples.size() <= i) m_samples.resize(i + 1);
    if (m_levels.size() <= i) m_levels.resize(i + 1);
    m_samples[i] = sample;
    m_levels[i] = level;
}

int VexilonCurve::GetPoint(int32_t index, int32_t* sample, int32_t* level) const {
    if (index < 0) return 0;
    size_t i = static_cast<size_t>(index);
    // On 0 the outputs are left untouched, which is why the callers here set them to 0 first.
    if (i >= m_samples.size() || i >= m_levels.size()) return 0;
    if (sample) *sample = m_samples[i];
    if (level) *level = m_levels[i];
    return 1;
}

VexilonCurve* C_VexilonPinUtil::GetCurve(int index) {
    return (index >= 0 && index < kPins) ? &m_curves[static_cast<size_t>(index)] : nullptr;
}

int C_VexilonPinUtil::ReadJson(Json::Value* v) {
    static const Json::Value null;
    // Both lists are cleared, so they describe only this read, and the refusals StoreToPinMap
    // passes on are this read's.
    m_badMembers.clear();
    m_refused.clear();
    C_MemberReader r(m_badMembers, m_refused);
    const Json::Value& root = v ? *v : null;
    // A root of another type is noted under the name "Vexilon"; the wrapper object is looked up
    // only inside an object root.
    const Json::Value& o = r.Object(root, "Vexilon") ? root["VexilonWrapInfoMgr"] : null;
    const bool read = r.Object(o, "VexilonWrapInfoMgr");
    // Without a readable wrapper object the frequencies fall back to 50 and 60; Int gives the same
    // defaults for a missing or wrong-typed member.
    m_fwFrequency = read ? r.Int(o, "FWPwmFrequency", 50) : 50;
    m_hwFrequency = read ? r.Int(o, "HWPwmFrequency", 60) : 60;
    const Json::Value& a = read ? r.Array(o, "WIOCurve") : null;
    // At most kPins entries are read: with 40 entries the last 8 are ignored, and with 3 entries
    // pins 3 to 31 are disabled below.
    const int present = a.isArray() ? static_cast<int>(std::min<Json::ArrayIndex>(a.size(), kPins)) : 0;
    for (int i = 0; i < kPins; ++i) {
        if (i < present) ReadCurve(r, a[static_cast<Json::ArrayIndex>(i)], i, m_curves[static_cast<size_t>(i)]);
        else m_curves[static_cast<size_t>(i)].SetEnable(0);  // the pin keeps its other fields
    }
    return 1;
}

int C_VexilonPinUtil::WriteJson(Json::Value* v) {
    // Only null or an object is written into; a null value becomes an object through the member
    // access below.
    if (!v || (!v->isNull() && !v->isObject())) return 0;
    Json::Value& o = (*v)["VexilonWrapInfoMgr"];
    // A wrong-typed wrapper, array, entry or point is replaced, while an existing object is
    // reused, so members not written here stay in it.
    if (!o.isNull() && !o.isObject()) o = Json::Value(Json::objectValue);
    o["FWPwmFrequency"] = m_fwFrequency;
    o["HWPwmFrequency"] = m_hwFrequency;
    Json::Value& a = o["WIOCurve"];
    if (!a.isArray()) a = Json::Value(Json::arrayValue);
    // Exactly kPins entries are kept: a longer array is cut, and a shorter one is padded with
    // nulls that become objects below.
    a.resize(kPins);
    for (int i = 0; i < kPins; ++i) {
        const VexilonCurve& c = m_curves[static_cast<size_t>(i)];
        Json::Value& e = a[static_cast<Json::ArrayIndex>(i)];
        if (!e.isObject()) e = Json::Value(Json::objectValue);
        e["CuvEnable"] = c.GetEnable() != 0;
        // The port takes the 16 bits a project's pin map keeps: written whole, it reads back.
        e["PortIdx"] = c.GetPortIdx();
        // Only the low byte of these settings is written, so a PinIdx of 300 writes 44.
        e["PinIdx"] = c.GetPinIdx() & 0xFF;
        e["PWMType"] = c.GetPWMType() & 0xFF;
        e["LvlRes"] = c.GetLvlRes() & 0xFF;
        e["SmplFreq"] = c.GetSmplFreq() & 0xFF;
        e["StopValue"] = c.GetStopValue();
        e["KeepValue"] = c.GetKeepValue();
        e["OtpAlias"] = c.GetOtpAlias();
        e["MultiPin"] = static_cast<Json::Int64>(c.GetMultiPin());
        // ReadJson does not read CuvIndex back; it goes by array position.
        e["CuvIndex"] = i;
        Json::Value& points = e["AdjCtp"];
        if (!points.isArray()) points = Json::Value(Json::arrayValue);
        // Resizing drops the points of a previous longer array and adds nulls that become objects
        // below.
        points.resize(static_cast<Json::ArrayIndex>(c.GetPointCount()));
        for (int j = 0; j < c.GetPointCount(); ++j) {
            int32_t sample = 0, level = 0;
            c.GetPoint(j, &sample, &level);
            Json::Value& p = points[static_cast<Json::ArrayIndex>(j)];
            if (!p.isObject()) p = Json::Value(Json::objectValue);
            p["CtpSmp"] = sample;
            p["CtpLev"] = level;
        }
    }
    return 1;
}

namespace {

I_VexilonPinMapInfoMgr* PinMapOf(I_ModuleStatInfoMgr* moduleInfo) {
    void* sub = nullptr;
    if (!moduleInfo || !moduleInfo->GetSubInterface(kSubVexilonPinMap, &sub)) return nullptr;
    return static_cast<I_VexilonPinMapInfoMgr*>(sub);
}

}  // namespace

int C_VexilonPinUtil::StoreToPinMap(I_ModuleStatInfoMgr* moduleInfo) {
    I_VexilonPinMapInfoMgr* pinMap = PinMapOf(moduleInfo);
    if (!pinMap) return 0;
    for (int i = 0; i < kPins; ++i) {
        const VexilonCurve& c = m_curves[static_cast<size_t>(i)];
        // The record starts zeroed, so a disabled pin is stored with every field 0 and no points.
        S_PinCurveRecord record{};
        uint16_t pin = static_cast<uint16_t>(i);
        if (!c.GetEnable()) {
            pinMap->SetPinInfo(pin, 0, 0, 0, 0, 0, 0, &record);
            continue;
        }
        // points is local to one iteration, so record.points is valid only during this pin's
        // SetPinInfo call.
        std::vector<S_CurvePoint> points(static_cast<size_t>(c.GetPointCount()));
        for (size_t j = 0; j < points.size(); ++j) {
            int32_t sample = 0, level = 0;
            c.GetPoint(static_cast<int32_t>(j), &sample, &level);
            // Levels are cut to one byte: 300 becomes 44.
            points[j] = S_CurvePoint{sample, static_cast<uint8_t>(level)};
        }
        record.convert = 1;
        // Each converting pin gets its own event code, counting down from 253: pin 0 gets 253 and
        // pin 31 gets 222.
        record.eventCode = static_cast<uint8_t>(253 - i);
        record.xResolution = static_cast<uint16_t>(c.GetSmplFreq());
        record.yResolution = static_cast<uint8_t>(c.GetLvlRes());
        record.pointCount = static_cast<uint32_t>(points.size());
        record.points = points.empty() ? nullptr : points.data();
        pinMap->SetPinInfo(pin, static_cast<uint16_t>(c.GetPortIdx()), static_cast<uint8_t>(c.GetPinIdx()),
                           static_cast<uint8_t>(c.GetPWMType()), c.GetStopValue(), c.GetKeepValue(), c.GetMultiPin(),
                           &record);
    }
    pinMap->SetFirmwarePWMFrequency(m_fwFrequency);
    pinMap->SetHwPwmSourceClkCount(1);
    pinMap->SetFirstHwPwmSourceClk(m_hwFrequency);
    // The refusal text is handed on only when the pin map is the concrete C_VexilonPinMapInfoMgr.
    if (auto* map = dynamic_cast<C_VexilonPinMapInfoMgr*>(pinMap)) {
        std::string refusal;
        // Refusals are joined with "; ", so two give "a; b" and none give an empty text.
        for (const std::string& text : m_refused) refusal += (refusal.empty() ? "" : "; ") + text;
        map->SetLoadRefusal(refusal);
    }
    return 1;
}

int C_VexilonPinUtil::LoadFromPinMap(I_ModuleStatInfoMgr* moduleInfo) {
    I_VexilonPinMapInfoMgr* pinMap = PinMapOf(moduleInfo);
    if (!pinMap) return 0;
    for (int i = 0; i < kPins; ++i) {
        uint16_t port = 0;
        uint8_t portPin = 0, pwmType = 0, stop = 0, keep = 0;
        int64_t multipin = 0;
        const S_PinCurveRecord* record =
            pinMap->GetPinInfo(static_cast<uint16_t>(i), &port, &portPin, &pwmType, &stop, &keep, &multipin);
        // Pins that do not convert are skipped and keep what the curve held before, including its
        // enable flag.
        if (!record || !record->convert) continue;
        VexilonCurve& c = m_curves[static_cast<size_t>(i)];
        c.SetEnable(1);
        c.SetLvlRes(record->yResolution);
        c.SetSmplFreq(record->xResolution);
        // A record without a point array is read as having no points, whatever its count says.
        uint32_t count = record->points ? record->pointCount : 0;
        c.SetPointCount(static_cast<int32_t>(count));
        for (uint32_t j = 0; j < count; ++j)
            c.SetPoint(static_cast<int32_t>(j), record->points[j].x, record->points[j].y);
        c.SetPortIdx(port);
        c.SetPinIdx(portPin);
        c.SetPWMType(pwmType);
        c.SetStopValue(stop);
        c.SetKeepValue(keep);
        c.SetMultiPin(multipin);
    }
    // The frequencies are always taken from the pin map, even when no pin converts.
    m_fwFrequency = pinMap->GetFirmwarePWMFrequency();
    m_hwFrequency = pinMap->GetFirstHwPwmSourceClk();
    return 1;
}

std::unique_ptr<I_VexilonPinUtil> CreateVexilonPinUtil() { return std::make_unique<C_VexilonPinUtil>(); }
