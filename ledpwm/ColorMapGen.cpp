#include "ledpwm/ColorMapGen.h"

#include <cmath>

#include "common/QxLog.h"

namespace {

// The refusals with the line numbers their log lines have always carried.
struct S_Refusal {
    const char* text;
    int line;
};
constexpr S_Refusal kNoPoints{"Control points were not set.", 42};
constexpr S_Refusal kTooFewPoints{"Number of Color Control Point should be at least 2", 48};
constexpr S_Refusal kNoLevels{"Level of generated color map should be large than 0", 55};

int Refuse(const S_Refusal& r) {
    if (auto logger = GetGlobalLogger()) logger->LogAt("%s", 1, "ColorMapGen", r.line, r.text);
    return 0;
}

int ChannelLevel(const S_VXLColorPoint& p, int channel) {
    return channel >= 0 && channel <= 2 ? static_cast<int>((p.color >> (8 * channel)) & 0xFF) : 0;
}

}  // namespace

ColorMapGen::ColorMapGen(const S_VXLColorPoint* points, uint32_t count) {
    if (points) m_points.assign(points, points + count);
}

int ColorMapGen::GenerateChannelMap(int channel, uint8_t* out, int count) const {
    const size_t n = m_points.size();
    if (n == 0) return Refuse(kNoPoints);
    if (n < 2) return Refuse(kTooFewPoints);
    if (count <= 0) return Refuse(kNoLevels);
    if (!out) return 0;

    const S_VXLColorPoint& last = m_points[n - 1];
    // Unsigned as the course positions are. A course whose last point lies before its first is
    // at or after its last point everywhere, so it maps to the last level throughout.
    const uint32_t step = (last.position - m_points[0].position + 1) / static_cast<uint32_t>(count);
    uint64_t p = m_points[0].position;  // 64 bits: p never wraps back into the course
    size_t seg = 0;
    for (int i = 0; i < count; ++i, p += step) {
        // The segment [P, Q) holding p, searched forward from the previous one.
        while (seg + 1 < n && m_points[seg + 1].position <= p) ++seg;
        if (seg + 1 >= n) {
            out[i] = static_cast<uint8_t>(ChannelLevel(last, channel));
            continue;
        }
        const S_VXLColorPoint& a = m_points[seg];
        const S_VXLColorPoint& b = m_points[seg + 1];
        const int la = ChannelLevel(a, channel);
        if (p < a.position) {  // only when the points are out of order
            out[i] = static_cast<uint8_t>(la);
            continue;
        }
        const double t = (static_cast<double>(p) - a.position) / (static_cast<double>(b.position) - a.position);
        out[i] = static_cast<uint8_t>(std::trunc(t * (ChannelLevel(b, channel) - la) + la));
    }
    return 1;
}
