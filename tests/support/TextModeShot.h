// The wave-table page's text mode as the X server shows it: the window is grabbed and kept as
// SCREENSHOT_DIR/<file>, and the editor's part of the picture must hold the block keywords'
// pure red and the line numbers' digits (teal, lightness about 110, on the margins' white paper
// left of the text: 16 + 12 + 12 pixels; the rows below the last line hold nothing that dark).
// For the Xvfb tests (the includer defines SCREENSHOT_DIR).
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QScreen>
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

// `editorPixels`, when given, gets the editor's rectangle in the picture's pixels.
inline void CheckTextModeShot(QWidget& window, QWidget& editor, const char* file, QRect* editorPixels = nullptr) {
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    std::filesystem::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QStringLiteral(SCREENSHOT_DIR) + QLatin1Char('/') + QString::fromUtf8(file)));

    const qreal scale = shot.width() / static_cast<qreal>(window.width());
    const QRect area(editor.mapTo(&window, QPoint(0, 0)), editor.size());
    const QRect pixels(QPoint(int(area.left() * scale), int(area.top() * scale)),
                       QSize(int(area.width() * scale), int(area.height() * scale)));
    const int red =
        CountPixels(shot, pixels, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
    EXPECT_GT(red, 20);
    const QRect margin(pixels.left(), pixels.top(), int(38 * scale), pixels.height());
    const int digits = CountPixels(shot, margin, [](QColor c) { return c.lightness() < 160; });
    EXPECT_GT(digits, 200);
    if (editorPixels) *editorPixels = pixels;
}

}  // namespace testing_support
