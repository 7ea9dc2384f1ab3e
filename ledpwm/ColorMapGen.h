// ColorMapGen (colour maps).
//
// Colour maps: one colour channel of a colour course sampled into a level table. The colour
// envelope curves map sound amplitude through such a table (index = amplitude x 255 / 32768).
//
//   S_VXLColorPoint pts[] = {{0, 0x000000, 0}, {254, 0x0000FE, 0}};
//   ColorMapGen gen(pts, 2);
//   uint8_t map[255];
//   gen.GenerateChannelMap(0, map, 255);          // red: 0, 1, 2, ..., 254
//
// The course is linear between consecutive points; the fade flags play no part. Refusals (no
// points, a single point, no levels asked for) go to the process logger at level 1 under the
// source name "ColorMapGen".
#pragma once

#include <cstdint>
#include <vector>

#include "ledpwm/CurveTypes.h"

class ColorMapGen {
public:
    ColorMapGen() = default;
    // Keeps a copy of count points (none for a null array).
    ColorMapGen(const S_VXLColorPoint* points, uint32_t count);
    explicit ColorMapGen(std::vector<S_VXLColorPoint> points) : m_points(std::move(points)) {}

    // Fills count levels of one channel (0 red, 1 green, 2 blue; any other channel is all 0),
    // sampled every (last position - first position + 1) / count samples from the first point on;
    // positions at or after the last point take its level. 1, or 0 (logged) without points, with
    // a single point or for count <= 0; 0 also for a null out.
    int GenerateChannelMap(int channel, uint8_t* out, int count) const;

    uint32_t GetPointCount() const { return static_cast<uint32_t>(m_points.size()); }

private:
    std::vector<S_VXLColorPoint> m_points;
};
