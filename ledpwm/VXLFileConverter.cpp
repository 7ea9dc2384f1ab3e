/*
 * Turns a light-curve resource into an event wave. Convert first has BuildEvents copy the source
 * sound and its events into a local output sound. GeneratePwmEvents then adds the pin events:
 * ConvertPins runs GeneratePinEvents for each pin, and BuildLevelMaps supplies the transfer map,
 * quantisation table and per-sample marks. Convert then adds serial-LED events and silence data
 * and saves. Method 2 writes pin levels into a scratch sound first, then rewrites them as toggle
 * events on a SampleAlign grid. Only std::bad_alloc is turned into result 1, so a
 * std::runtime_error from the toggle step reaches the caller.
 */
#include "ledpwm/VXLFileConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/registry/WavFileFormat.h"
#include "ledpwm/ColorMixer.h"
#include "ledpwm/PinMapMethodSource.h"
#include "ledpwm/PwmEventGen.h"
#include "ledpwm/SldFile.h"
#include "ledpwm/UnitCurve.h"
#include "ledpwm/WizardInfo.h"
#include "platform/MessageBox.h"

namespace {

// The convert method that renders pin levels into a scratch sound and writes them as toggle events
// on a grid of SampleAlign samples.
constexpr int kMethodMipsFirst = 2;
// The methods that write pin levels as they are (1, and 3 alike): they keep the source's events
// as one list and mark a run with pin events by event 255. A method value of no known kind
// (one a hand-edited settings file holds) takes neither road.
bool WritesLevelsDirectly(int method) { return method == 1 || method == 3; }
// A pin event's main index is 253 minus the pin, so pin 0 gives 253 and pin 3 gives 250;
// ConvertPins inverts this to find a record's pin.
constexpr int kPinEventBase = 253;  // 253 - pin
constexpr int kMarkerEvent = 255;   // any pin event was generated / multipin bytes (255 - i)
constexpr int kEndEvent = 254;
// AppendEndEvent uses this bound to skip the source's own events when looking for the last pin
// event.
constexpr int kFirstPwmEvent = 208;  // events at or above this one belong to the PWM engine
// Serial-LED events: one start at sample 0, one end at the `.sld` writer's last sample, and one
// frame event per frame position it reports.
constexpr int kSerialLedStart = 203;
constexpr int kSerialLedEnd = 202;
constexpr int kSerialLedFrame = 201;
constexpr const char* kPwmEventError = "Error occurs when generating PWM signal events";

// Answers 0 when the sound or its info is missing, so callers guard every sampleCount - 1 with a
// sampleCount > 0 test.
uint32_t SampleCountOf(I_WavData* sound) {
    I_WavInfo* info = sound ? sound->GetWavInfo() : nullptr;
    return info ? info->GetSampleCount() : 0;
}

// The path with its extension (if any, in the last component) replaced by ".sld".
std::string SldPathFor(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    const size_t stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? dot : path.size();
    return path.substr(0, stem) + ".sld";
}

// A pin whose only curve is the level-0 base curve over the whole sound has nothing to say.
bool OnlyBaseCurve(C_VXLPwmPinCtrlCurve* pin, uint32_t sampleCount) {
    // The zero test keeps sampleCount - 1 from wrapping below.
    if (pin->GetCount() != 1 || sampleCount == 0) return false;
    C_VXLUnitCtrlCurve* curve = pin->GetAt(0);
    if (!curve || curve->GetKind() != C_VXLUnitCtrlCurve::kLevel) return false;
    return static_cast<C_VXLLevelCtrlCurve*>(curve)->GetLevel() == 0 && curve->GetStart() == 0 &&
           curve->GetEnd() == sampleCount - 1;
}

}  // namespace

int C_VXLFileConverter::Convert(I_WavData* source, C_VXLCtrlCurveAgent* agent, int formatId, const char* outputPath,
                                S_PinCurveRecord* records, int silenceThreshold, int minSilenceLength,
                                I_VexilonPinMapInfoMgr* pinMap, C_VXLWizardInfo* wizardInfo) {
    // wizardInfo is the one pointer allowed to be null; it only decides whether serial LEDs are
    // written.
    if (!source || !agent || !outputPath || !records || !pinMap) return 2;
    try {
        C_WavData output;
        // All events, pin events included, exist before the serial-LED events are added below.
        if (int rc = BuildEvents(source, agent, records, &output, pinMap); rc != 0) return rc;

        I_VexilonSerialLEDMgr* serial = pinMap->GetSerialLEDMgr();
        if (wizardInfo && wizardInfo->HasEnabledLedMode() && serial && serial->GetEnable()) {
            const std::string sldPath = SldPathFor(outputPath);
            S_SerialLedResult frames;
            // A failing `.sld` write returns its own result, and the event wave is then not saved.
            if (int rc = wizardInfo->WriteSerialLedFile(pinMap, sldPath.c_str(), &frames); rc != 0) return rc;
            I_ActionEventMgr* events = output.GetActionEventMgr();
            if (!events->AddEventBySamplePos(kSerialLedStart, 0, "", 0) ||
                !events->AddEventBySamplePos(kSerialLedEnd, frames.lastSample, "", 0))
                return 1;
            for (uint32_t position : frames.framePositions)
                if (!events->AddEventBySamplePos(kSerialLedFrame, position, "", 0)) return 1;
        }

        // Silence regions already on the source win over detection: they are merged into segments
        // and set on the output both ways. Detection runs only for a positive minimum length, with
        // a negative threshold clamped to 0.
        if (source->GetSilenceRegionCount() > 0) {
            I_SilenceSegmentList* merged = source->GetSilenceSegmentsFromRegions();
            output.SetSilenceSegments(merged);
            output.SetSilenceRegionsFromSegments(merged);
        } else if (minSilenceLength > 0) {
            output.DetectSilence(static_cast<uint32_t>(std::max(silenceThreshold, 0)),
                                 static_cast<uint32_t>(minSilenceLength));
        }

        // The wrapper lives on this stack frame, so it is detached right after SaveAs, whether or
        // not the save worked. Otherwise the write parameters would keep a pointer to a dead
        // object.
        PinMapMethodSource method(pinMap);
        output.GetWriteParam()->SetExtraObject(&method);
        C_WavFileFormat::InstallFormatWriter();
        // A zero answer from SaveAs becomes result 5.
        const int saved = output.SaveAs(static_cast<E_ResType>(formatId), outputPath);
        output.GetWriteParam()->SetExtraObject(nullptr);
        if (!saved) return 5;

        // Only after a successful save are the three gains left in the output's write parameters
        // copied back into the source's.
        if (I_WriteWavParam* params = source->GetWriteParam()) {
            params->SetGain1(output.GetWriteParam()->GetGain1());
            params->SetGain2(output.GetWriteParam()->GetGain2());
            params->SetGain3(output.GetWriteParam()->GetGain3());
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

int C_VXLFileConverter::BuildEvents(I_WavData* source, C_VXLCtrlCurveAgent* agent, S_PinCurveRecord* records,
                                    C_WavData* output, I_VexilonPinMapInfoMgr* pinMap) {
    // The output starts as a copy of the source; pin events are added on top of that copy.
    if (!output->CopyFrom(source)) return 1;
    I_ActionEventMgr* from = source->GetActionEventMgr();
    I_ActionEventMgr* to = output->GetActionEventMgr();
    // A source without an event list still gets its pin events; only the copy step is skipped.
    if (from && from->GetEventList()) {
        I_CUList<I_ActionEvent>* list = from->GetEventList();
        const int method = pinMap->GetVXLConvertMethod();
        // The direct-level methods take the list in one append. Other methods re-add each event by
        // sample position with its main index, name and sub index, skipping null entries.
        if (WritesLevelsDirectly(method)) {
            if (!to->AppendEvents(list)) return 1;
        } else {
            for (int i = 0; i < list->GetCount(); ++i) {
                I_ActionEvent* e = list->GetAt(i);
                if (!e) continue;
                if (!to->AddEventBySamplePos(e->GetMainIndex(), e->GetSamplePos(), e->GetName(), e->GetSubIndex()))
                    return 1;
            }
        }
    }
    return GeneratePwmEvents(output, agent, records, pinMap);
}

namespace {

// Method 2: the pins' level changes (in scratch) as toggle events on the unit's grid, each pin
// held at its last level to the sound's end.
void WriteToggleEvents(I_WavData& scratch, I_ActionEventMgr* events, const S_PinCurveRecord* records,
                       const uint64_t* pinMask, int32_t unit, uint32_t sampleCount) {
    // The table works on the SampleAlign grid; GeneratePwmEvents has already refused a unit below
    // 1.
    C_VXLMipsPwmTable table(unit);
    bool seen[C_VXLCtrlCurveAgent::kPinCount] = {};
    int32_t level[C_VXLCtrlCurveAgent::kPinCount] = {};
    I_CUList<I_ActionEvent>* pinEvents = scratch.GetActionEventMgr()->GetEventList();
    for (int i = 0; i < pinEvents->GetCount(); ++i) {
        I_ActionEvent* e = pinEvents->GetAt(i);
        // Only main indexes that map to a pin in range count; for example, event 250 becomes pin
        // 3. Its level range is yResolution + 1 steps, and its mask is cut to 32 bits.
        const int pin = kPinEventBase - e->GetMainIndex();
        if (pin < 0 || pin >= static_cast<int>(C_VXLCtrlCurveAgent::kPinCount)) continue;
        table.AddLevel(pin, static_cast<int32_t>(e->GetSamplePos()), e->GetSubIndex(), records[pin].yResolution + 1,
                       static_cast<uint32_t>(pinMask[pin]));
        seen[pin] = true;
        level[pin] = e->GetSubIndex();
    }
    // Each pin that changed gets its last level again at the final sample, so its toggling runs to
    // the sound's end; pins without events add nothing.
    for (int pin = 0; pin < static_cast<int>(C_VXLCtrlCurveAgent::kPinCount); ++pin)
        if (seen[pin] && sampleCount > 0)
            table.AddLevel(pin, static_cast<int32_t>(sampleCount - 1), level[pin], records[pin].yResolution + 1,
                           static_cast<uint32_t>(pinMask[pin]));
    if (!table.WriteEvents(events)) throw std::runtime_error(kPwmEventError);
}

// The marker events that open the pin events: one for the direct-level methods, else one per
// byte of the pins' combined multipin mask (two at most). 0, 1 or 2 as Convert.
int AddPinMarkers(I_ActionEventMgr* events, int method, uint64_t combined) {
    // The direct-level methods always get exactly one marker, 255 with sub index 0 at sample 0,
    // whatever the masks hold.
    if (WritesLevelsDirectly(method)) return events->AddEventBySamplePos(kMarkerEvent, 0, "", 0) ? 0 : 1;
    uint64_t rest = combined;
    // One marker per byte of the combined mask while bits remain: 0x0102 adds 255 with sub index
    // 2, then 254 with sub index 1. A bit in a third byte ends the loop with the message and
    // result 2, and markers already added stay.
    for (int i = 0; rest != 0; ++i, rest >>= 8) {
        if (i == 2) {
            char text[160];
            std::snprintf(text, sizeof text,
                          " For MIPS-First PWM, only first 16 pins can be used. DEBUG : Multipin Value "
                          "0x%llX(%s:%d).",
                          static_cast<unsigned long long>(combined), "VXLFileConverter", 358);
            platform::ShowMessageBox(nullptr, text, "", platform::MB_OK | platform::MB_ICONERROR);
            return 2;
        }
        if (!events->AddEventBySamplePos(kMarkerEvent - i, 0, "", static_cast<int>(rest & 0xFF))) return 1;
    }
    return 0;
}

// The end event: added at the last sample, or the last pin event there turned into it.
int AppendEndEvent(I_ActionEventMgr* events, uint32_t sampleCount) {
    I_CUList<I_ActionEvent>* list = events->GetEventList();
    // Only the last event in list order at or above 208 is looked at. If it lies before the last
    // sample, a separate end event goes at the last sample. If it sits on the last sample, it is
    // rewritten as the end event with sub index 0, unless it is the 255 marker. With no such
    // event, nothing is added.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        I_ActionEvent* e = list->GetAt(i);
        if (!e || e->GetMainIndex() < kFirstPwmEvent) continue;
        if (e->GetSamplePos() < sampleCount - 1) {
            if (!events->AddEventBySamplePos(kEndEvent, sampleCount - 1, "", 0)) return 1;
        } else if (e->GetMainIndex() != kMarkerEvent) {
            e->SetMainIndex(kEndEvent);
            e->SetSubIndex(0);
        }
        break;
    }
    return 0;
}

}  // namespace

int C_VXLFileConverter::ConvertPins(I_WavData* target, C_VXLCtrlCurveAgent* agent, const S_PinCurveRecord* records,
                                    I_VexilonPinMapInfoMgr* pinMap, int32_t unit, uint32_t sampleCount,
                                    uint64_t* pinMask) {
    const bool mipsFirst = pinMap->GetVXLConvertMethod() == kMethodMipsFirst;
    uint8_t lastLevel[C_VXLCtrlCurveAgent::kPinCount] = {};
    for (uint32_t pin = 0; pin < C_VXLCtrlCurveAgent::kPinCount; ++pin) {
        const S_PinCurveRecord& record = records[pin];
        // Skipped pins are those whose record does not convert, that have no curves, or whose
        // record flag is 0; their masks stay 0.
        if (!record.convert || !agent->HasCurves(pin) || agent->GetPinRecordFlag(pin) == 0) continue;
        C_VXLPwmPinCtrlCurve* curve = agent->GetPinCurve(pin);
        if (OnlyBaseCurve(curve, sampleCount)) continue;
        // The colour mixer has already changed the group curves in GeneratePwmEvents, so the pin
        // is rendered again before its levels are read.
        if (pinMap->GetWavLenColorLEDMixEn()) curve->RenderAll();
        // Method 2 fixes the skip window to one grid period per level step less one. With
        // yResolution 3 and unit 10 it is 39; otherwise 0 lets GeneratePinEvents derive it from
        // the rate.
        const int step = mipsFirst ? (record.yResolution + 1) * unit - 1 : 0;
        if (int rc = GeneratePinEvents(target, curve, &record, &lastLevel[pin], step); rc != 0) return rc;
        // The mask is looked up by the pin the record's event code names (event code 250 gives pin
        // 3), and only for pins that reached event generation.
        pinMask[pin] = GetMultiPinMask(pinMap, static_cast<uint32_t>(kPinEventBase - record.eventCode));
    }
    return 0;
}

int C_VXLFileConverter::GeneratePwmEvents(C_WavData* output, C_VXLCtrlCurveAgent* agent, S_PinCurveRecord* records,
                                          I_VexilonPinMapInfoMgr* pinMap) {
    const int method = pinMap->GetVXLConvertMethod();
    const bool mipsFirst = method == kMethodMipsFirst;
    // The unit matters only for method 2 and stays 0 for other methods.
    const int32_t unit = mipsFirst ? pinMap->GetSampleAlign() : 0;
    // The toggle grid divides by the unit: without a positive one there is no grid.
    if (mipsFirst && unit < 1)
        throw std::runtime_error("The MIPS-First PWM time unit \"SampleAlign\" is " + std::to_string(unit) +
                                 "; it must be 1 or more.");

    // Method 2 renders the level changes into a scratch sound first.
    C_WavData scratch;
    // Method 2 writes pin events into a 16-bit mono scratch sound at the output's rate, so only
    // the toggle events reach the output.
    I_WavData* target = output;
    if (mipsFirst) {
        I_WavInfo* info = output->GetWavInfo();
        scratch.SetFormat(info->GetSampleRate(), 0, 1, 16, 16, 1);
        target = &scratch;
    }
    if (pinMap->GetWavLenColorLEDMixEn()) {
        C_VXLColorMixer mixer;
        mixer.LoadFromPinMap(pinMap);
        mixer.ApplyToGroups(agent->GetGroupCurve().GetGroupVector());
    }

    I_ActionEventMgr* events = output->GetActionEventMgr();
    // Comparing with this count tells whether any pin or toggle event was added, which decides the
    // markers.
    const int eventsBefore = events->GetEventList()->GetCount();
    const uint32_t sampleCount = SampleCountOf(output);
    uint64_t pinMask[C_VXLCtrlCurveAgent::kPinCount] = {};
    if (int rc = ConvertPins(target, agent, records, pinMap, unit, sampleCount, pinMask); rc != 0) return rc;
    uint64_t combined = 0;
    for (uint64_t mask : pinMask) combined |= mask;

    if (mipsFirst) WriteToggleEvents(scratch, events, records, pinMask, unit, sampleCount);
    // Markers follow only if events were added. Methods other than the direct-level ones also need
    // a non-zero combined mask.
    if (events->GetEventList()->GetCount() != eventsBefore && (WritesLevelsDirectly(method) || combined != 0))
        if (int rc = AddPinMarkers(events, method, combined); rc != 0) return rc;
    // The end event needs the setting to be exactly 1 and a sound with samples, which keeps
    // sampleCount - 1 from wrapping.
    if (pinMap->GetAppendVXLEndEvent() == 1 && sampleCount > 0) return AppendEndEvent(events, sampleCount);
    return 0;
}

int C_VXLFileConverter::GeneratePinEvents(I_WavData* target, C_VXLPwmPinCtrlCurve* pinCurve,
                                          const S_PinCurveRecord* record, uint8_t* lastLevel, int stepOverride) {
    // The zero checks also guard the rate / xResolution division below.
    if (!record || record->xResolution == 0 || record->yResolution == 0) return 2;
    if (!target || !pinCurve) return 2;
    const uint16_t* levels = pinCurve->GetLevels();
    const uint32_t count = pinCurve->GetSampleCount();
    // A pin with no rendered levels is not an error; it simply adds no events.
    if (!levels || count == 0) return 0;
    const uint32_t rate = pinCurve->GetLevelData().GetWavInfo()->GetSampleRate();
    // Minimum spacing between kept changes: a rate of 8000 with xResolution 100 allows one change
    // per 80 samples.
    int step = static_cast<int>(rate / record->xResolution);
    if (stepOverride != 0) step = stepOverride;

    uint8_t curveMap[256];
    uint8_t levelTable[256];
    std::vector<uint8_t> marks;
    try {
        marks.resize(count);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    BuildLevelMaps(record, pinCurve, count, curveMap, levelTable, marks.data());

    I_ActionEventMgr* events = target->GetActionEventMgr();
    // Inside image curves, a jump larger than a fifth of the level maximum is emitted even within
    // the window; with a maximum of 255 the bound is 51.
    const int threshold = record->levelMaximum / 5;
    const bool inverted = pinCurve->GetPinColor() == 1;
    int last = -1;
    int prev3 = -1;
    int n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Levels above 255 are clamped before the transfer map. A pin colour of 1 mirrors the
        // mapped level before quantisation.
        int m = curveMap[std::min<uint16_t>(levels[i], 255)];
        if (inverted) m = 255 - m;
        const int g = levelTable[m];
        const uint8_t mark = marks[i];
        bool big = false;
        if (mark == 3) {
            big = prev3 != -1 && std::abs(prev3 - g) > threshold;
            prev3 = g;
        } else {
            prev3 = -1;
        }
        // A change is dropped while the countdown runs, unless the sample is a boundary (1), lies
        // inside a flash (2) or is a large image jump. An unchanged level is never emitted, and
        // when the countdown has run out it restarts it. The first sample always emits, because
        // last starts at -1.
        if ((n > 0 && mark != 1 && mark != 2 && !big) || g == last) {
            n = n > 0 ? n - 1 : step;
            continue;
        }
        // The event carries the record's event code as main index and the quantised level as sub
        // index.
        if (!events->AddEventBySamplePos(record->eventCode, i, "", g)) return 1;
        last = g;
        if (lastLevel) *lastLevel = static_cast<uint8_t>(g);
        n = step;
    }
    return 0;
}

void C_VXLFileConverter::BuildLevelMaps(const S_PinCurveRecord* record, C_VXLPwmPinCtrlCurve* pinCurve,
                                        uint32_t sampleCount, uint8_t* curveMap, uint8_t* levelTable, uint8_t* marks) {
    // Transfer curve: input level 0 .. 255 -> output level through the record's points. A curve of
    // fewer than two points draws no line: such a pin passes its levels through unchanged.
    std::vector<tagVXLCurveCtrlPoint> points;
    // Only the low 16 bits of the point count are used.
    const uint32_t pointCount = record->pointCount & 0xFFFF;
    if (record->points && pointCount >= 2) points.assign(record->points, record->points + pointCount);
    else points = {{0, 0}, {255, 255}};
    uint16_t rendered[256];
    // The curve is rendered over the 256 input levels, and each output is clamped to 255.
    vxl::RenderSpline(points, 0, 256, false, rendered);
    for (int k = 0; k < 256; ++k) curveMap[k] = static_cast<uint8_t>(std::min<uint16_t>(rendered[k], 255));

    // Quantisation: yResolution + 1 steps spread over 0 .. 255, each scaled to the level maximum.
    std::fill_n(levelTable, 256, uint8_t{0});
    // Example: yResolution 2 with a level maximum of 100 maps inputs 0..63 to 0, 64..191 to 50
    // (128 · 100/255 rounded down after adding 0.5) and 192..255 to 100.
    const int steps = record->yResolution;
    const double a = steps ? 255.0 / steps : 255.0;
    const double b = record->levelMaximum / 255.0;
    double e = 0;
    int lower = 0;
    for (int k = 0; k <= steps; ++k) {
        const int c = static_cast<int>(std::trunc(e + 0.5));
        const int upper = std::min(static_cast<int>(std::trunc(e + a / 2)), 255);
        const auto value = static_cast<uint8_t>(std::trunc(c * b + 0.5));
        for (int x = lower; x <= upper; ++x) levelTable[x] = value;
        e += a;
        lower = upper + 1;
    }

    // Marks: 1 where a curve begins or the one before ended, 2 inside flashes, 3 inside images.
    if (sampleCount == 0) return;
    std::fill_n(marks, sampleCount, uint8_t{0});
    marks[0] = 1;
    // Curves are marked in list order, so a later curve's interior fill (0 for kinds other than
    // flash and image) can overwrite an earlier curve's boundary marks.
    for (int i = 0; i < pinCurve->GetCount(); ++i) {
        C_VXLUnitCtrlCurve* curve = pinCurve->GetAt(i);
        if (!curve) continue;
        const uint32_t start = curve->GetStart();
        const uint32_t end = curve->GetEnd();
        if (start < sampleCount) marks[start] = 1;
        // The sample after a curve's end is marked as a boundary only when it still lies inside
        // the sound; starts beyond the sound are ignored.
        if (end < sampleCount - 1) marks[end + 1] = 1;
        // Only the samples after the start, up to the end clipped to the last sample, get the
        // interior mark.
        if (end > start && start + 1 < sampleCount) {
            uint8_t inside = 0;
            if (curve->GetKind() == C_VXLUnitCtrlCurve::kFlash) inside = 2;
            if (curve->GetKind() == C_VXLUnitCtrlCurve::kImage) inside = 3;
            const uint32_t last = std::min(end, sampleCount - 1);
            std::fill(marks + start + 1, marks + last + 1, inside);
        }
    }
}

uint64_t C_VXLFileConverter::GetMultiPinMask(I_VexilonPinMapInfoMgr* pinMap, uint32_t pin) {
    // Pin numbers outside the agent's pin count answer 0 without asking the pin map.
    if (!pinMap || pin >= C_VXLCtrlCurveAgent::kPinCount) return 0;
    uint16_t port = 0;
    uint8_t portPin = 0, pwmType = 0, stopValue = 0, keepLevel = 0;
    int64_t multipin = 0;
    const S_PinCurveRecord* record =
        pinMap->GetPinInfo(static_cast<uint16_t>(pin), &port, &portPin, &pwmType, &stopValue, &keepLevel, &multipin);
    if (!record || !record->convert) return 0;
    // The signed value is shifted as unsigned, dropping its low byte: 0x0300 gives 0x03.
    return static_cast<uint64_t>(multipin) >> 8;
}
