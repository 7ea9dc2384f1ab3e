/*
 * Supplies the helpers behind serial-LED frame building and the frame builder itself. Colour lists
 * are re-laid in LED order through a sorted index lookup. BuildFrames first refreshes the colour
 * maps of the mode, then walks that mode's phases in time order. It emits a key frame per phase
 * and blended fade frames between faded phases, and gives up with ok 0 once the frame limit is
 * passed.
 */
#include "ledpwm/SerialLedFrames.h"

#include <algorithm>
#include <cmath>

namespace {

// Column in the high byte and row in the low byte, so keys sort by column, then row.
uint32_t PositionKey(uint8_t column, uint8_t row) { return (uint32_t{column} << 8) | row; }

}  // namespace

C_ColorLookup::C_ColorLookup(const std::vector<S_ColorEntry>& list) : m_list(list), m_sorted(list.size()) {
    for (uint32_t i = 0; i < m_sorted.size(); ++i) m_sorted[i] = i;
    // The stable sort keeps list order among entries at one position, which is how Find reaches
    // the first of them.
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [&](uint32_t a, uint32_t b) {
        return PositionKey(list[a].column, list[a].row) < PositionKey(list[b].column, list[b].row);
    });
}

const S_ColorEntry* C_ColorLookup::Find(uint8_t column, uint8_t row) const {
    const uint32_t key = PositionKey(column, row);
    auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), key, [&](uint32_t index, uint32_t k) {
        return PositionKey(m_list[index].column, m_list[index].row) < k;
    });
    if (it == m_sorted.end() || PositionKey(m_list[*it].column, m_list[*it].row) != key) return nullptr;
    return &m_list[*it];
}

std::vector<S_ColorEntry> ReorderColorList(const std::vector<S_ColorEntry>& old, const LedOrder& order) {
    const C_ColorLookup lookup(old);
    std::vector<S_ColorEntry> list;
    list.reserve(order.size());
    for (const S_LedOrderEntry& o : order) {
        // Zero-initialised, so an LED with no old entry gets a zero flag, colour and second value.
        S_ColorEntry e{};
        e.column = o.column;
        e.row = o.row;
        if (const S_ColorEntry* match = lookup.Find(o.column, o.row)) {
            e.flag = match->flag;
            e.colour = match->colour;
            e.second = match->second;
        }
        list.push_back(e);
    }
    return list;
}

uint32_t BlendColour(uint32_t a, uint32_t b, double f) {
    uint32_t colour = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double from = (a >> shift) & 0xFF;
        const double to = (b >> shift) & 0xFF;
        // Example: from 0 to 255 at f = 0.5 gives 127.5, truncated to 127. The clamp keeps an f
        // outside 0..1 within one byte.
        const double v = std::trunc(from + (to - from) * f);
        colour |= static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)) << shift;
    }
    return colour;
}

const std::vector<S_ColorEntry>& C_VXLWizardInfo::FrameList(const S_ColorPhase& phase, const S_LedMode& mode) {
    // Order source 0 selects list2 (the grouped-scan list); any other value selects list1.
    return mode.orderSource == 0 ? phase.list2 : phase.list1;
}

void C_VXLWizardInfo::BuildColorMaps(uint32_t modeId) {
    for (S_ColorPhase& phase : m_colorPhases) {
        // A modeId of 0 rebuilds the phases of every mode.
        if (modeId != 0 && phase.modeId != modeId) continue;
        const S_LedMode* mode = FindLedMode(phase.modeId);
        const uint32_t ledCount = mode ? mode->ledCount : 0;
        LedOrder order;
        if (ledCount > 0 && ::BuildGroupedScanOrder(order, ledCount))
            phase.list2 = ReorderColorList(phase.list2, order);
        else phase.list2.clear();
        if (const S_LedOrderBlock* block = FindOrderBlock(phase.modeId))
            phase.list1 = ReorderColorList(phase.list1, block->entries);
    }
    // The stable sort keeps phases with equal times in their previous order.
    std::stable_sort(m_colorPhases.begin(), m_colorPhases.end(),
                     [](const S_ColorPhase& a, const S_ColorPhase& b) { return a.time < b.time; });
}

const std::vector<S_LedFrame>& C_VXLWizardInfo::BuildFrames(uint32_t modeId, uint8_t frameRate, uint32_t* frameCount,
                                                            int* ok, uint64_t maxFrames) {
    m_frames.clear();
    if (frameCount) *frameCount = 0;
    if (ok) *ok = 1;
    // Without a source the answer is empty with ok still 1. The mode and frame rate are recorded
    // before the zero checks that set ok to 0.
    if (!m_source) return m_frames;
    int rate = m_source->GetSampleRate();
    if (rate <= 0) rate = 8000;
    m_buildModeId = static_cast<int32_t>(modeId);
    m_buildSampleFreq = frameRate;
    if (modeId == 0 || frameRate == 0) {
        if (ok) *ok = 0;
        return m_frames;
    }
    const S_LedMode* mode = FindLedMode(modeId);
    // An unknown mode, an order source above 1 or zero LEDs gives no frames, yet ok stays 1.
    if (!mode || mode->orderSource > 1 || mode->ledCount == 0) return m_frames;
    BuildColorMaps(modeId);

    // A frame rate above the sample rate still steps one sample at a time.
    const uint64_t step = std::max(1, rate / frameRate);
    std::vector<const S_ColorPhase*> phases;
    for (const S_ColorPhase& p : m_colorPhases)
        if (p.modeId == modeId) phases.push_back(&p);

    // The limit is checked between phases as well as inside fades.
    for (size_t k = 0; k < phases.size() && m_frames.size() <= maxFrames; ++k) {
        const S_ColorPhase& r = *phases[k];
        const std::vector<S_ColorEntry>& from = FrameList(r, *mode);
        m_frames.push_back({r.time, from});
        // Fades happen only when the fade flag is exactly 1 and a next phase exists.
        if (k + 1 >= phases.size() || r.fade != 1) continue;
        const S_ColorPhase& r2 = *phases[k + 1];
        const std::vector<S_ColorEntry>& to = FrameList(r2, *mode);
        const double span = static_cast<double>(r2.time - r.time);
        double p = 0;
        for (uint64_t t = uint64_t{r.time} + step; t < r2.time; t += step) {
            const double f = static_cast<double>(t - r.time) / span;
            if (f - p < kMinFadeStep) {
                // The fraction only grows: go on two grid steps before the first one that can
                // give a frame, so a long fade costs one look per frame, not one per step.
                const double need = std::floor((p + kMinFadeStep) * span / static_cast<double>(step)) - 2;
                // Example: span 1,000,000 and step 266 give need = floor(14.74) - 2 = 12. The loop
                // jumps to 3192, then steps on until 3990, where f = 0.00399 first reaches the
                // minimum.
                const uint64_t skipTo = r.time + static_cast<uint64_t>(std::max(need, 0.0)) * step;
                if (skipTo > t) t = skipTo;
                continue;
            }
            p = f;
            S_LedFrame frame;
            frame.position = static_cast<uint32_t>(t);
            const size_t n = std::min(from.size(), to.size());
            frame.colours.reserve(n);
            bool paired = true;
            for (size_t i = 0; i < n && paired; ++i) {
                // One LED position that differs between the two lists drops the whole fade frame.
                // Only the first min(from, to) LEDs are blended.
                if (from[i].column != to[i].column || from[i].row != to[i].row) {
                    paired = false;
                    break;
                }
                S_ColorEntry e{};
                e.column = from[i].column;
                e.row = from[i].row;
                e.flag = 1;
                e.colour = BlendColour(from[i].colour, to[i].colour, f);
                frame.colours.push_back(e);
            }
            if (paired) m_frames.push_back(std::move(frame));
            if (m_frames.size() > maxFrames) break;
        }
    }
    // Passing the limit discards all frames, not just the excess.
    if (m_frames.size() > maxFrames) {
        m_frames.clear();
        if (ok) *ok = 0;
    }
    if (frameCount) *frameCount = static_cast<uint32_t>(m_frames.size());
    return m_frames;
}
