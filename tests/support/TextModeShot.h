// The wave-table page's text mode as the X server shows it: the window is grabbed until the
// editor's part of the picture holds the block keywords' pure red and the line numbers' digits
// (teal, lightness about 110, on the margins' white paper left of the text: 16 + 12 + 12 pixels;
// the rows below the last line hold nothing that dark), and that grab is kept as
// SCREENSHOT_DIR/<file>. For the Xvfb tests (the includer defines SCREENSHOT_DIR).
#pragma once

#include "DesktopCheck.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace testing_support {

// How many pixels of `area` in `image` `match` takes.
inline int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& match) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixelColor(x, y))) ++count;
    return count;
}

// `widget`'s rectangle in the pixels of `shot`, a grab of `window`.
inline QRect PixelsOf(const QWidget& window, const QImage& shot, const QWidget& widget) {
    const qreal scale = shot.width() / static_cast<qreal>(window.width());
    const QRect area(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    return QRect(QPoint(int(area.left() * scale), int(area.top() * scale)),
                 QSize(int(area.width() * scale), int(area.height() * scale)));
}

// `editorPixels`, when given, gets the editor's rectangle in the picture's pixels.
inline void CheckTextModeShot(QWidget& window, QWidget& editor, const char* file, QRect* editorPixels = nullptr) {
    int red = 0, digits = 0;
    const auto count = [&](const QImage& shot) {
        const QRect pixels = PixelsOf(window, shot, editor);
        red = CountPixels(shot, pixels, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
        const QRect margin(pixels.left(), pixels.top(), int(38 * shot.width() / static_cast<qreal>(window.width())),
                           pixels.height());
        digits = CountPixels(shot, margin, [](QColor c) { return c.lightness() < 160; });
        return red > 20 && digits > 200;
    };
    const QImage shot = desktop_check::GrabUntil(window, count, "the text mode's keywords and line numbers");
    ASSERT_FALSE(shot.isNull());
    std::filesystem::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR) + QLatin1Char('/') + QString::fromUtf8(file)));
    EXPECT_GT(red, 20);
    EXPECT_GT(digits, 200);
    if (editorPixels) *editorPixels = PixelsOf(window, shot, editor);
}

}  // namespace testing_support
