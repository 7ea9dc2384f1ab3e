#include "ledpwm/ColorMixer.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

#include "common/CUDllFile.h"
#include "common/CUString.h"
#include "common/ItemProperty.h"

namespace {

constexpr const char* kRangeKeys[3] = {"RedRange", "GreenRange", "BlueRange"};

// trunc(v) within the range of T; NaN gives T's lowest value, which no check lets through.
template <class T>
T TruncSaturated(double v) {
    if (std::isnan(v)) return std::numeric_limits<T>::lowest();
    double t = std::trunc(v);
    if (t <= static_cast<double>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
    if (t >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

// level = L / lumen x 255, clamped to [0, 255] and truncated. A lumen of 0 (a dim LED at the
// edge of the visible range) gives the limit of that quotient: full drive for any light asked of it.
uint32_t DriveLevel(double luminance, int64_t lumen) {
    double v = lumen == 0 ? (luminance > 0 ? 255.0 : 0.0) : luminance / static_cast<double>(lumen) * 255.0;
    if (!(v > 0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint32_t>(v);
}

}  // namespace

// ---- converter ----

void C_VXLColorConverter::Setup(const std::array<int32_t, 3>& waveLengths, const std::array<int64_t, 3>& lumens) {
    m_waveLength = waveLengths;
    m_lumen = lumens;
    m_valid = 1;
    for (int i = 0; i < 3; ++i) {
        const vxl::cie::S_Chromaticity* c = vxl::cie::SpectralLocus(waveLengths[i]);
        if (!c) {
            m_valid = 0;
            m_xyz[i] = {};
        } else {
            m_xyz[i] = *c;
        }
    }
}

uint32_t C_VXLColorConverter::Convert(uint32_t color) const {
    if (!m_valid) {
        char text[160];
        std::snprintf(text, sizeof text, "Range of wave length is incorrect. Please check [R:%d nm, G:%d nm, B:%d nm]",
                      m_waveLength[0], m_waveLength[1], m_waveLength[2]);
        throw std::runtime_error(text);
    }
    const double r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    const double X = 0.6343706 * r + 0.1852204 * g + 0.144629 * b;
    const double Y = 0.3109496 * r + 0.5915984 * g + 0.097452 * b;
    const double Z = -0.0011817 * r + 0.0555518 * g + 0.7708399 * b;
    const double sum = X + Y + Z;
    const double x = sum != 0 ? X / sum : 0.0;
    const double y = sum != 0 ? Y / sum : 0.0;

    // M L = (0, 0, Y): the mixture's chromaticity equals (x, y) and its luminance Y.
    double m[3][3];
    for (int i = 0; i < 3; ++i) {
        m[0][i] = (m_xyz[i].x - x) / m_xyz[i].y;
        m[1][i] = (m_xyz[i].y - y) / m_xyz[i].y;
        m[2][i] = 1.0;
    }
    // Only the last column of the inverse is needed: inverse[i][2] = cofactor[2][i] / det.
    const double cof2[3] = {m[0][1] * m[1][2] - m[0][2] * m[1][1], m[0][2] * m[1][0] - m[0][0] * m[1][2],
                            m[0][0] * m[1][1] - m[0][1] * m[1][0]};
    const double det = cof2[0] + cof2[1] + cof2[2];  // expansion along the row of ones
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const double L = det != 0 ? cof2[i] / det * Y : 0.0;
        out |= DriveLevel(L, m_lumen[i]) << (8 * i);
    }
    return out;
}

// ---- mixer ----

C_VXLColorMixer::C_VXLColorMixer() { LoadColorRanges(); }

C_VXLColorMixer::C_VXLColorMixer(const std::string& configFolder) { LoadColorRanges(configFolder); }

void C_VXLColorMixer::LoadColorRanges() { LoadColorRanges(GetModuleFolder(1)); }

void C_VXLColorMixer::LoadColorRanges(const std::string& configFolder) {
    m_range = kDefaultRanges;
    m_prepared = false;
    std::string path = configFolder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += "ChipProperty.cfg";
    if (!FileExists(path)) return;
    C_ItemProperty item(path.c_str(), "ColorMixing");
    for (int i = 0; i < 3; ++i) {
        int count = 0;
        const int* values = item.GetIntList(kRangeKeys[i], &count);
        if (values && count >= 2) m_range[i] = {values[0], values[1]};
    }
}

int C_VXLColorMixer::LoadFromPinMap(I_VexilonPinMapInfoMgr* pinMap) {
    if (!pinMap) return 0;
    pinMap->GetLEDWaveLength(&m_waveLength[0], &m_waveLength[1], &m_waveLength[2]);
    pinMap->GetLEDMaxLumen(&m_maxLumen[0], &m_maxLumen[1], &m_maxLumen[2]);
    m_paramSource = pinMap->GetColorLEDParamSource();
    pinMap->GetColorLEDBigY(m_bigY.data());
    pinMap->GetColorLEDComp(m_comp.data());
    m_prepared = false;
    return 1;
}

const C_VXLColorConverter& C_VXLColorMixer::PrepareConverter() {
    std::array<int32_t, 3> w{};
    std::array<int64_t, 3> lumen{};
    for (int i = 0; i < 3; ++i) {
        // Compensation moves a wavelength towards one end of the chip's range: red towards its
        // maximum for c >= 0, green and blue towards their minimum (the other end for c < 0).
        const double wl = m_waveLength[i], c = m_comp[i];
        const double lo = m_range[i].minimum, hi = m_range[i].maximum;
        double v;
        if (i == 0) v = c >= 0 ? wl + c * (hi - wl) : wl + c * (wl - lo);
        else v = c >= 0 ? wl - c * (wl - lo) : wl - c * (hi - wl);
        w[i] = TruncSaturated<int32_t>(v);

        if (m_paramSource == 1) {
            lumen[i] = TruncSaturated<int64_t>(m_bigY[i]);
        } else {
            // Below 390 nm (and past the locus) the efficiency is taken as 0: the table's first
            // value already gives a lumen of 0 for any usual maximum.
            const double eff = vxl::cie::LuminousEfficiency(w[i]).value_or(0.0);
            lumen[i] = TruncSaturated<int64_t>(eff * m_maxLumen[i]);
        }
    }
    m_converter.Setup(w, lumen);
    m_prepared = true;
    return m_converter;
}

uint32_t C_VXLColorMixer::ConvertColor(uint32_t color) {
    if (!m_prepared) PrepareConverter();
    return m_converter.Convert(color);
}

int C_VXLColorMixer::ApplyToGroups(const VXLGroupVector* groups) {
    if (!groups) return 0;
    for (const C_VXLGroupUnitCtrlCurve* g : *groups)
        if (!g) return 0;
    const C_VXLColorConverter& converter = PrepareConverter();
    for (C_VXLGroupUnitCtrlCurve* g : *groups) {
        const int kind = g->GetKind();
        if (kind != C_VXLGroupUnitCtrlCurve::kColorFlyer && kind != C_VXLGroupUnitCtrlCurve::kColorEnvelop) continue;
        auto* group = static_cast<C_VXLGroupColorFlyerCtrlCurve*>(g);
        std::vector<S_VXLColorPoint> points = group->Points();
        for (S_VXLColorPoint& p : points) p.color = converter.Convert(p.color);
        group->SetPoints(std::move(points));
    }
    return 1;
}
