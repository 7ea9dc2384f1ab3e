/*
 * Paints small icons at run time instead of loading them. Each icon is a filled square or circle
 * on a 24 x 24 pixmap, with a darker outline and a centred bold white character. Draw renders one
 * Picture. TreeImage serves the fixed strip through a per-index cache, while ButtonImage and
 * PageIcon paint a new icon on every call.
 */
#include "PageIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace wavetable {
namespace {

constexpr int kSide = 24;

// One picture of the strip: a coloured shape and a letter.
struct Picture {
    QColor fill;
    bool round;
    const char* letter;
};
constexpr int kPictures = 7;
const Picture kStrip[kPictures] = {
    {QColor(0, 0, 0, 0), false, ""},     // 0: unused
    {QColor(70, 110, 200), false, "I"},  // 1: instruments
    {QColor(200, 120, 40), false, "D"},  // 2: drums
    {QColor(40, 160, 70), true, "~"},    // 3: sample found
    {QColor(200, 50, 50), true, "?"},    // 4: sample missing
    {QColor(210, 180, 60), false, "/"},  // 5: resource directory
    {QColor(120, 120, 120), true, "G"},  // 6: global setting
};

QIcon Draw(const Picture& picture) {
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(picture.fill);
    // The outline is the fill colour darkened by darker(140), which divides its brightness by 1.4.
    painter.setPen(picture.fill.darker(140));
    // A 3 px inset on each side gives an 18 x 18 box (24 - 6) centred in the pixmap, and the
    // letter is centred in the same box.
    const QRectF box(3, 3, kSide - 6, kSide - 6);
    if (picture.round) painter.drawEllipse(box);
    else painter.drawRoundedRect(box, 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, QString::fromLatin1(picture.letter));
    return QIcon(pixmap);
}

}  // namespace

QIcon TreeImage(int index) {
    // Index 0 and any index outside 1 to 6 give a null icon, so strip entry 0 is never drawn.
    if (index <= 0 || index >= kPictures) return {};
    // Drawn once: a tree of thousands of items sets them again whenever the page is shown.
    static QIcon drawn[kPictures];
    // Each slot is painted on its first request and the same icon is returned afterwards.
    if (drawn[index].isNull()) drawn[index] = Draw(kStrip[index]);
    return drawn[index];
}

QIcon ButtonImage(ButtonIcon which) {
    switch (which) {
    case ButtonIcon::Import: return Draw({QColor(40, 140, 200), false, "<"});
    case ButtonIcon::Export: return Draw({QColor(40, 140, 200), false, ">"});
    case ButtonIcon::TextMode: return Draw({QColor(90, 90, 90), false, "T"});
    case ButtonIcon::UiMode: return Draw({QColor(90, 90, 90), false, "U"});
    case ButtonIcon::Add: return Draw({QColor(40, 160, 70), true, "+"});
    case ButtonIcon::Delete: return Draw({QColor(200, 50, 50), true, "x"});
    case ButtonIcon::MoveUp: return Draw({QColor(70, 110, 200), true, "^"});
    case ButtonIcon::MoveDown: return Draw({QColor(70, 110, 200), true, "v"});
    }
    // Reached only for a value that is none of the enumerators, such as an integer cast to
    // ButtonIcon.
    return {};
}

QIcon PageIcon() { return Draw({QColor(70, 110, 200), true, "W"}); }

}  // namespace wavetable
