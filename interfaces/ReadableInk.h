// Texts drawn in a colour of their own (a found file's green, a failed result's red, the pane's
// error and warning rows) stay readable on every application look: the host and the plug-in
// pages draw them through one rule.
//
//   item->setForeground(ReadableInk(QColor(0x00, 0x60, 0x00), view->palette().color(QPalette::Base)));
//   // on a white base the green itself; on a dark one a lighter green of the same hue
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// The relative luminance of a colour (sRGB), 0 for black to 1 for white.
inline double RelativeLuminance(const QColor& colour) {
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The contrast of two colours, 1 (the same) to 21 (black on white).
inline double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast a text keeps against its background on every look.
inline constexpr double kReadableContrast = 4.5;

// The ink itself where it reads well on the background; else the ink moved toward white (on a
// dark background) or black (on a light one) just far enough to read, so its hue still tells
// found from missing.
inline QColor ReadableInk(const QColor& ink, const QColor& background) {
    if (ContrastRatio(ink, background) >= kReadableContrast) return ink;
    const QColor toward = RelativeLuminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    constexpr int kSteps = 20;
    QColor mixed = ink;
    for (int step = 1; step <= kSteps; ++step) {
        const double t = static_cast<double>(step) / kSteps;
        mixed = QColor::fromRgbF(static_cast<float>(ink.redF() + (toward.redF() - ink.redF()) * t),
                                 static_cast<float>(ink.greenF() + (toward.greenF() - ink.greenF()) * t),
                                 static_cast<float>(ink.blueF() + (toward.blueF() - ink.blueF()) * t));
        if (ContrastRatio(mixed, background) >= kReadableContrast) break;
    }
    return mixed;
}
