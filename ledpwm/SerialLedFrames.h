// C_ColorLookup and C_VXLWizardInfo::BuildFrames (serial-LED frames).
//
// Serial-LED frames: the colour phases of an LED mode turned into timed frames, one colour per LED
// of the chain. A phase gives a key frame at its time; a phase with the fade flag gives
// intermediate frames on the frame-rate grid until the next phase, each channel moved linearly,
// but only where the fade has moved on by at least 1/255 since the last frame it gave.
// C_VXLWizardInfo::BuildColorMaps and C_VXLWizardInfo::BuildFrames (WizardInfo.h) do the work;
// the helpers here are theirs.
#pragma once

#include <cstdint>
#include <vector>

#include "ledpwm/WizardInfo.h"

// Smallest change of the fade fraction that earns an intermediate frame.
inline constexpr double kMinFadeStep = 0.00392156862745098;

// Finds the entries of a colour list by column and row in logarithmic time; of several entries
// at one position the first in list order is found. The list must outlive the lookup.
class C_ColorLookup {
public:
    explicit C_ColorLookup(const std::vector<S_ColorEntry>& list);
    // The first entry at (column, row), or null.
    const S_ColorEntry* Find(uint8_t column, uint8_t row) const;

private:
    const std::vector<S_ColorEntry>& m_list;
    std::vector<uint32_t> m_sorted;  // indices into m_list by (column, row), then list order
};

// A colour list rebuilt in the order of the LED order: one entry per order entry, flag, colour
// and second value taken from the first old entry with the same column and row, else zeros.
std::vector<S_ColorEntry> ReorderColorList(const std::vector<S_ColorEntry>& old, const LedOrder& order);

// The colour of channel bytes 0 to 2 at fraction f of the way from a to b (byte 3 is 0).
uint32_t BlendColour(uint32_t a, uint32_t b, double f);
