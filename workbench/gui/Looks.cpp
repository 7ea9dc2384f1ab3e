#include "Looks.h"

#include "workbench/FrameCommands.h"
#include "workbench/Preferences.h"

#include "interfaces/ReadableInk.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace {

// The selection is drawn in a colour of each look's own: its text needs less than body text.
constexpr double kSelectionContrast = 3.0;

// Disabled text on the light looks' tinted windows: dimmer than their black, still there.
constexpr QRgb kLightDisabledText = 0x8C8C8C;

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

// The dark look sets every role itself: the style's own light palette left in a role would draw
// light-look colours on the dark window (a disabled text as bright as an enabled one). Its base is
// lighter than the window so that the frames the style draws from the window's darker shade (check
// boxes in tables and lists) stand out from it.
void SetDarkRoles(QPalette& palette, const QColor& window) {
    struct S_Role {
        QPalette::ColorRole role;
        QRgb enabled;
        QRgb disabled;
    };
    static constexpr S_Role kDarkRoles[] = {
        {QPalette::WindowText, 0xF0F0F0, 0x8C8C8C},
        {QPalette::Text, 0xF0F0F0, 0x8C8C8C},
        {QPalette::ButtonText, 0xF0F0F0, 0x8C8C8C},
        {QPalette::Base, 0x424242, 0x3A3A3A},
        {QPalette::AlternateBase, 0x4A4A4A, 0x3A3A3A},
        {QPalette::ToolTipBase, 0x252525, 0x252525},
        {QPalette::ToolTipText, 0xF0F0F0, 0x8C8C8C},
        {QPalette::PlaceholderText, 0xA8A8A8, 0x7A7A7A},
        {QPalette::BrightText, 0xFF6B6B, 0xFF6B6B},
        {QPalette::Light, 0x5C5C5C, 0x353535},
        {QPalette::Midlight, 0x4A4A4A, 0x404040},
        {QPalette::Mid, 0x2A2A2A, 0x2A2A2A},
        {QPalette::Dark, 0x202020, 0x202020},
        {QPalette::Shadow, 0x101010, 0x101010},
        {QPalette::HighlightedText, 0xFFFFFF, 0xB0B0B0},
        {QPalette::Link, 0x7CB8FF, 0x7A8CA0},
        {QPalette::LinkVisited, 0xC09CFF, 0x8C80A0},
    };
    for (const S_Role& row : kDarkRoles) {
        palette.setColor(QPalette::Active, row.role, QColor(row.enabled));
        palette.setColor(QPalette::Inactive, row.role, QColor(row.enabled));
        palette.setColor(QPalette::Disabled, row.role, QColor(row.disabled));
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    palette.setColor(QPalette::Disabled, QPalette::Button, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, window.lighter(130));
}

QPalette PaletteOf(const S_Look& look, const QPalette& base) {
    if (!look.window) return base;
    QPalette palette = base;
    const QColor window(QRgb(look.window));
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    const QColor highlight(QRgb(look.highlight));
    palette.setColor(QPalette::Highlight, highlight);
    // The selected text stays white where it reads on the selection colour, else black.
    palette.setColor(QPalette::HighlightedText,
                     ContrastRatio(Qt::white, highlight) >= kSelectionContrast ? Qt::white : Qt::black);
    if (look.dark) {
        SetDarkRoles(palette, window);
    } else {
        // The style's disabled grey is made for its own lighter window: on a tinted one it fades away.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, QColor(kLightDisabledText));
    }
    return palette;
}

const S_Look* FindLook(int id) {
    for (const S_Look& look : kLooks)
        if (look.id == id) return &look;
    return nullptr;
}

}  // namespace

bool LookPalette(int id, QPalette* palette) {
    const S_Look* look = FindLook(id);
    if (look == nullptr) return false;
    std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromUtf8(look->style)));
    if (!style) return false;
    *palette = PaletteOf(*look, style->standardPalette());
    return true;
}

bool ApplyLook(int id) {
    const S_Look* look = FindLook(id);
    if (look == nullptr) return false;
    QStyle* style = QStyleFactory::create(QString::fromUtf8(look->style));
    if (!style) return false;
    QApplication::setStyle(style);
    QApplication::setPalette(PaletteOf(*look, style->standardPalette()));
    return true;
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
