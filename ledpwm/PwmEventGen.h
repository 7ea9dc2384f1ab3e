// C_VXLMipsPwmTable (toggle events of the MIPS-First PWM method).
//
// The toggle table of the "MIPS-First PWM" conversion: instead of one event per level change,
// every pin's level is turned into high/low toggles on a fixed grid of `unit` samples. A level L
// of `levels` steps over one period P = unit x levels is high for L / levels of the period. The
// toggles of all pins are collected by position as 32-bit masks (bit k: pin k toggles) and
// written as events 251 - k (the start state at position 0) and 247 - k (byte k of a mask).
//
//   C_VXLMipsPwmTable table(4);
//   table.AddLevel(0, 0, 2, 4, 0x1);        // pin 0 starts at level 2 of 4
//   table.AddLevel(0, 99, 2, 4, 0x1);       // ... held until sample 99
//   bool ok = table.WriteEvents(sound.GetActionEventMgr());
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "audio/model/ActionEvent.h"

class C_VXLMipsPwmTable {
public:
    static constexpr int kPinCount = 32;

    // unit: the grid in samples; must be at least 1.
    explicit C_VXLMipsPwmTable(int32_t unit) : m_unit(unit > 0 ? unit : 1) {}

    // The pin holds `level` (of `levels` steps) from `position` on: the toggles of the time since
    // its previous level are added. Pins outside 0 .. 31 are ignored.
    void AddLevel(int pin, int32_t position, int32_t level, int32_t levels, uint32_t mask);
    // ORs mask into the toggles at position.
    void AddToggle(int32_t position, uint32_t mask);
    // Writes the table into the event manager in position order; false at the first event that
    // cannot be added.
    bool WriteEvents(I_ActionEventMgr* events) const;

    const std::map<int32_t, uint32_t>& GetToggles() const { return m_toggles; }
    uint32_t GetStartMask() const { return m_startMask; }
    bool IsUsed() const { return m_used; }

private:
    struct S_PinState {
        int32_t lastLevel = -1;
        int32_t lastPosition = -1;
        uint8_t high = 0;
    };

    int32_t m_unit;
    std::array<S_PinState, kPinCount> m_pins{};
    uint32_t m_startMask = 0;
    bool m_used = false;
    std::map<int32_t, uint32_t> m_toggles;
};
