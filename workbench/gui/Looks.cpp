#include "Looks.h"

#include "workbench/FrameCommands.h"
#include "workbench/Preferences.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

struct S_Look {
    int id;
    const char* style;
    unsigned window;     // 0xRRGGBB of the window background; 0: the style's own palette
    unsigned highlight;  // selection colour
    bool dark;
};
constexpr S_Look kLooks[] = {
    {209, "Windows", 0, 0, false},
    {210, "Windows", 0xF0EEE8, 0x316AC5, false},
    {211, "Windows", 0xECE9D8, 0x316AC5, false},
    {212, "Fusion", 0xE3EFFF, 0x3D6DB5, false},
    {213, "Fusion", 0xEEEDE5, 0x3399FF, false},
    {214, "Fusion", 0, 0, false},
    {215, "Fusion", 0xDBE7F5, 0x2B579A, false},
    {216, "Fusion", 0x353535, 0x2A82DA, true},
    {217, "Fusion", 0xE9EDF1, 0x6D8199, false},
    {218, "Fusion", 0xDDEBEF, 0x3A8FB7, false},
    {219, "Fusion", 0xF0F0F0, 0x0078D7, false},
};

QPalette PaletteOf(const S_Look& look, const QPalette& base) {
    if (!look.window) return base;
    QPalette palette = base;
    const QColor window(QRgb(look.window));
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::Highlight, QColor(QRgb(look.highlight)));
    if (look.dark) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, Qt::white);
        palette.setColor(QPalette::Base, QColor(0x25, 0x25, 0x25));
        palette.setColor(QPalette::AlternateBase, window);
    }
    return palette;
}

}  // namespace

bool ApplyLook(int id) {
    for (const S_Look& look : kLooks) {
        if (look.id != id) continue;
        QStyle* style = QStyleFactory::create(QString::fromUtf8(look.style));
        if (!style) return false;
        QApplication::setStyle(style);
        QApplication::setPalette(PaletteOf(look, style->standardPalette()));
        return true;
    }
    return false;
}

int StoredLook() {
    const int id =
        Preferences().Value(Preferences::kSettings, QStringLiteral("ApplicationLook"), kCmdLookDefault).toInt();
    return id >= kCmdLookFirst && id <= kCmdLookLast ? id : kCmdLookDefault;
}

void StoreLook(int id) {
    Preferences preferences;
    preferences.SetValue(Preferences::kSettings, QStringLiteral("ApplicationLook"), id);
    preferences.Sync();
}
