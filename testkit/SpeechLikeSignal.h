// A deterministic speech-like test signal for codec round trips: a glottal pulse train with a
// wandering pitch, shaped by two moving formant resonators, in syllables with short pauses, plus a
// little breath noise. Also the signal-to-noise measure the codec tests assert on.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace speech_like {

// `count` unsigned samples of `bits` bits (midpoint 2^(bits-1)) at `rate` Hz, peaking near half
// of full scale.
inline std::vector<uint16_t> Make(uint32_t count, uint32_t rate = 16000, int bits = 12) {
    const double pi = 3.14159265358979323846;
    std::vector<double> v(count);
    double phase = 0.0;
    uint32_t noise = 12345;
    // Two-pole resonators: y = x + a1 y1 + a2 y2.
    double f1y1 = 0, f1y2 = 0, f2y1 = 0, f2y2 = 0;
    double peak = 1e-9;
    for (uint32_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double pitch = 120.0 + 25.0 * std::sin(2 * pi * 0.7 * t) + 10.0 * std::sin(2 * pi * 3.1 * t);
        phase += pitch / rate;
        double excitation = 0.0;
        if (phase >= 1.0) {
            phase -= 1.0;
            excitation = 1.0;
        }
        noise = noise * 1664525u + 1013904223u;
        excitation += 0.02 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5);
        auto resonate = [&](double x, double freq, double bw, double& y1, double& y2) {
            const double r = std::exp(-pi * bw / rate);
            const double y = x + 2 * r * std::cos(2 * pi * freq / rate) * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            return y;
        };
        const double f1 = 500.0 + 250.0 * std::sin(2 * pi * 1.3 * t);
        const double f2 = 1500.0 + 500.0 * std::sin(2 * pi * 0.9 * t + 1.0);
        const double y = resonate(excitation, f1, 80.0, f1y1, f1y2) + 0.5 * resonate(excitation, f2, 120.0, f2y1, f2y2);
        // Syllables of 250 ms, each with 50 ms of near silence at its end.
        const double inSyllable = std::fmod(t, 0.25);
        const double envelope = inSyllable < 0.2 ? std::sin(pi * inSyllable / 0.2) : 0.0;
        v[i] = y * envelope;
        peak = std::max(peak, std::fabs(v[i]));
    }
    const double half = std::ldexp(1.0, bits - 1);
    std::vector<uint16_t> out(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<uint16_t>(std::lround(half + 0.5 * (half - 1) * v[i] / peak));
    return out;
}

// Signal-to-noise ratio in dB of `decoded` against `original` (both around `half`), over the
// first `count` samples.
inline double SnrDb(const std::vector<uint16_t>& original, const uint16_t* decoded, size_t count, int half) {
    double signal = 0.0, error = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double s = static_cast<double>(original[i]) - half;
        const double e = static_cast<double>(original[i]) - static_cast<double>(decoded[i]);
        signal += s * s;
        error += e * e;
    }
    if (error == 0.0) return 200.0;
    return 10.0 * std::log10(signal / error);
}

}  // namespace speech_like
