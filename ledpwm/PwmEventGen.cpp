/*
 * Turns per-pin level changes into PWM toggles collected by position. AddLevel is called for each
 * pin in rising position order. Each call emits the toggles for the interval since that pin's
 * previous call, using the level held then, and stores the new level. A call at position 0 only
 * seeds the pin's start. Because the toggles sit in an ordered map, WriteEvents emits them sorted
 * by position.
 */
#include "ledpwm/PwmEventGen.h"

#include <cmath>

namespace {

// A position moved to the nearest point of the grid.
int32_t ToGrid(double position, int32_t unit) { return static_cast<int32_t>(std::trunc(position / unit + 0.5)) * unit; }

}  // namespace

void C_VXLMipsPwmTable::AddLevel(int pin, int32_t position, int32_t level, int32_t levels, uint32_t mask) {
    if (pin < 0 || pin >= kPinCount) return;
    S_PinState& state = m_pins[pin];
    if (position == 0) {
        state.lastPosition = 0;
        state.lastLevel = level;
        return;
    }
    m_used = true;
    const int32_t grid = ToGrid(position, m_unit);
    const int32_t f = state.lastLevel;
    int32_t g = state.lastPosition;
    // A previous position of 0 means the pin was seeded at the start, so it joins the start mask.
    if (g == 0) m_startMask |= mask;

    if (f == 0) {
        if (state.high) {
            AddToggle(g, mask);
            state.high = 0;
        }
    } else if (f == levels - 1) {
        if (!state.high) {
            AddToggle(g, mask);
            state.high = 1;
        }
    } else if (levels > 0) {
        // Example: unit 4, levels 4 and level 2 give period 16 and duty 0.5. From 0 to 32 the
        // toggles are rise 0, fall 8, rise 16, fall 24.
        const int64_t period = static_cast<int64_t>(m_unit) * levels;
        const double duty = static_cast<double>(f) / levels;
        while (g < grid) {
            const bool rise = !state.high;
            if (g + period <= grid) {
                const int32_t fall = static_cast<int32_t>(std::trunc(duty * period + g));
                if (rise) AddToggle(g, mask);
                AddToggle(fall, mask);
                state.high = 0;
                g += static_cast<int32_t>(period);
            } else {
                // In the partial last period the fall is scaled to the remaining length and
                // snapped to the grid. It is dropped when it lands on either end.
                int32_t fall = static_cast<int32_t>(std::trunc(duty * (grid - g) + g));
                fall = ToGrid(fall, m_unit);
                if (fall != g && fall != grid) {
                    if (rise) AddToggle(g, mask);
                    AddToggle(fall, mask);
                    state.high = 0;
                }
                break;
            }
        }
    }
    state.lastPosition = grid;
    state.lastLevel = level;
}

void C_VXLMipsPwmTable::AddToggle(int32_t position, uint32_t mask) { m_toggles[position] |= mask; }

bool C_VXLMipsPwmTable::WriteEvents(I_ActionEventMgr* events) const {
    if (!events) return false;
    for (const auto& [position, mask] : m_toggles) {
        for (int k = 0; k < 4; ++k) {
            const uint32_t byte = (mask >> (8 * k)) & 0xFF;
            if (position == 0) {
                // At position 0, start bytes are written in order until the first zero byte of the
                // start mask; the later bytes are skipped even if nonzero.
                if (((m_startMask >> (8 * k)) & 0xFF) == 0) break;
                if (!events->AddEventBySamplePos(251 - k, 0, "", static_cast<int>(byte))) return false;
            } else if (byte != 0) {
                if (!events->AddEventBySamplePos(247 - k, static_cast<uint32_t>(position), "", static_cast<int>(byte)))
                    return false;
            }
        }
    }
    return true;
}
