/*
 * Supplies the icons of the main window's commands and of the host view's pages. Each entry in
 * kIcons pairs a command id with a freedesktop theme name and a drawing function. CommandIcon asks
 * the theme first and falls back to the drawing, which Drawn renders at four sizes and gives a
 * light rim through WithRim. ToolBarIcon maps a strip index to a command id through kStrip.
 * PageIcon uses the drawn page pictures for indices 1 and 2, and the style's standard pixmaps for
 * the rest.
 */
#include "ToolBarIcons.h"

#include "workbench/BuildSession.h"
#include "workbench/FrameCommands.h"
#include "workbench/ProjectService.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <functional>

namespace {

// Drawn on a 32 x 32 grid, scaled to whatever size the bar asks for.
using Drawing = void (*)(QPainter&);

// Fixed colours shared by every drawing, whatever the bar's palette. The dark ink stays visible on
// a dark bar only because of the rim that WithRim adds.
const QColor kInk(60, 60, 70);
const QColor kPaper(250, 250, 245);
const QColor kFolder(230, 185, 80);
const QColor kBlue(50, 110, 200);
const QColor kGreen(40, 150, 70);
const QColor kRed(200, 50, 45);

// Round caps and joins keep short strokes from turning into squares once the drawing is scaled
// down to 16 pixels.
void Pen(QPainter& p, const QColor& colour, qreal width = 2) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// A sheet with a folded corner; `x`, `y` its top left.
void Sheet(QPainter& p, qreal x, qreal y, qreal w = 18, qreal h = 24) {
    // The outline runs along the top to 6 short of the right edge, cuts diagonally to the right
    // side, then goes down, across and back up. With the defaults, Sheet(p, 5, 3) spans x 5 to 23
    // and y 3 to 27.
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + w - 6, y);
    path.lineTo(x + w, y + 6);
    path.lineTo(x + w, y + h);
    path.lineTo(x, y + h);
    path.closeSubpath();
    Pen(p, kInk, 1.5);
    p.setBrush(kPaper);
    p.drawPath(path);
    // These two lines draw the fold's inner edges inside the cut corner.
    p.drawLine(QPointF(x + w - 6, y), QPointF(x + w - 6, y + 6));
    p.drawLine(QPointF(x + w - 6, y + 6), QPointF(x + w, y + 6));
}

void Folder(QPainter& p, bool open) {
    Pen(p, kInk, 1.5);
    // The back panel with its tab is drawn first, 10% darker, so the front panel painted after it
    // covers its lower part.
    p.setBrush(kFolder.darker(110));
    p.drawPolygon(QPolygonF({{3, 8}, {12, 8}, {15, 11}, {29, 11}, {29, 26}, {3, 26}}));
    p.setBrush(kFolder);
    // Open, the front is a quadrilateral leaning right out to x 31; closed, it is a rectangle over
    // the back's lower half.
    if (open) p.drawPolygon(QPolygonF({{3, 26}, {8, 15}, {31, 15}, {27, 26}}));
    else p.drawRect(QRectF(3, 14, 26, 12));
}

void Floppy(QPainter& p) {
    Pen(p, kInk, 1.5);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
    p.setBrush(kPaper);
    // After the body come the paper label at the top edge and the grey shutter at the bottom edge.
    p.drawRect(QRectF(9, 4, 14, 9));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(8, 18, 16, 10));
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
    Pen(p, colour, 3);
    p.drawLine(from, to);
    // The line runs from the tip back toward `from`. setAngle keeps the start point, so both
    // 7-unit wings start at the tip, turned 35 degrees to either side of the shaft.
    const QLineF line(to, from);
    QLineF wing = line;
    wing.setLength(7);
    wing.setAngle(line.angle() + 35);
    p.drawLine(wing);
    wing.setAngle(line.angle() - 35);
    p.drawLine(wing);
}

void Magnifier(QPainter& p, qreal x, qreal y, qreal r) {
    Pen(p, kInk, 3);
    p.setBrush(QColor(210, 230, 250));
    p.drawEllipse(QPointF(x, y), r, r);
    Pen(p, kInk, 4);
    // The handle starts at 0.7 r along the diagonal, about where it meets the circle, and reaches
    // 1.9 r. For Magnifier(p, 13, 13, 8) it runs from (18.6, 18.6) to (28.2, 28.2).
    p.drawLine(QPointF(x + r * 0.7, y + r * 0.7), QPointF(x + r * 1.9, y + r * 1.9));
}

void Pencil(QPainter& p) {
    Pen(p, kInk, 1.2);
    p.setBrush(QColor(240, 200, 60));
    // The Save As drawing lays this over the floppy's lower right, with the point at (17, 30).
    p.drawPolygon(QPolygonF({{30, 12}, {33, 15}, {21, 29}, {17, 30}, {18, 26}}));
}

void Cross(QPainter& p, QRectF box, const QColor& colour, qreal width = 4) {
    Pen(p, colour, width);
    // Corner to corner in both directions, so the box's size sets the cross's size.
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

void Turn(QPainter& p, bool back) {
    // A half circle with an arrow head at its end: undo turns left, redo right.
    Pen(p, kBlue, 3);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (back) {
        path.moveTo(24, 26);
        // Undo uses a circle of centre (17, 17) and radius 9. arcTo first adds a line from (24,
        // 26) to its bottom, then sweeps 270 degrees counterclockwise to the left side at (8, 17),
        // where the arrow's tip lands at (8, 16).
        path.arcTo(QRectF(8, 8, 18, 18), -90, 270);
        p.drawPath(path);
        Arrow(p, {14, 10}, {8, 16}, kBlue);
    } else {
        path.moveTo(8, 26);
        // The mirror image uses a circle of centre (15, 17). The sweep goes clockwise from the
        // bottom, over the top, to the right side at (24, 17), next to the arrow's tip at (24,
        // 16).
        path.arcTo(QRectF(6, 8, 18, 18), 270, -270);
        p.drawPath(path);
        Arrow(p, {18, 10}, {24, 16}, kBlue);
    }
}

// One command's entry: the id that CommandIcon and kStrip look for, and the drawing used when the
// theme lacks that name.
struct S_Icon {
    int id;
    const char* theme;  // the freedesktop name a desktop theme knows it by
    Drawing draw;
};

// Every tool-bar command, in the bar's order.
const S_Icon kIcons[] = {
    {kCmdNewProject, "document-new",
     [](QPainter& p) {
         Sheet(p, 5, 3);
         // A green plus at the sheet's lower right, centred on (24, 25).
         Pen(p, kGreen, 3);
         p.drawLine(QPointF(24, 20), QPointF(24, 30));
         p.drawLine(QPointF(19, 25), QPointF(29, 25));
     }},
    {kCmdOpenProject, "document-open", [](QPainter& p) { Folder(p, true); }},
    {kCmdImportProject, "document-import",
     [](QPainter& p) {
         // The sheet is shifted right so the downward arrow along x 6 fits to its left.
         Sheet(p, 10, 6);
         Arrow(p, {6, 3}, {6, 19}, kGreen);
     }},
    {kCmdCloseProject, "document-close",
     [](QPainter& p) {
         Sheet(p, 4, 3);
         // A red cross over the sheet's lower right corner.
         Cross(p, QRectF(18, 18, 10, 10), kRed, 3.5);
     }},
    {kCmdSaveProject, "document-save", [](QPainter& p) { Floppy(p); }},
    {kCmdSaveProjectAs, "document-save-as",
     [](QPainter& p) {
         Floppy(p);
         Pencil(p);
     }},
    {kCmdDuplicateProject, "document-duplicate",
     [](QPainter& p) {
         // The second, lower-right sheet is drawn after the first, so it covers part of it.
         Sheet(p, 3, 2, 16, 20);
         Sheet(p, 12, 9, 16, 20);
     }},
    {kCmdProjectFolder, "folder-open", [](QPainter& p) { Folder(p, false); }},
    {kCmdExit, "application-exit",
     [](QPainter& p) {
         Pen(p, kInk, 2);
         p.setBrush(QColor(180, 140, 100));
         p.drawRect(QRectF(4, 3, 14, 26));
         Arrow(p, {14, 16}, {30, 16}, kRed);
     }},
    {kCmdUndo, "edit-undo", [](QPainter& p) { Turn(p, true); }},
    {kCmdRedo, "edit-redo", [](QPainter& p) { Turn(p, false); }},
    {kCmdCut, "edit-cut",
     [](QPainter& p) {
         Pen(p, kInk, 2.5);
         p.drawLine(QPointF(9, 3), QPointF(21, 21));
         p.drawLine(QPointF(23, 3), QPointF(11, 21));
         p.setBrush(Qt::NoBrush);
         Pen(p, kRed, 2.5);
         p.drawEllipse(QPointF(9, 25), 4.5, 4.5);
         p.drawEllipse(QPointF(23, 25), 4.5, 4.5);
     }},
    {kCmdCopy, "edit-copy",
     [](QPainter& p) {
         Sheet(p, 3, 2, 16, 20);
         Sheet(p, 12, 9, 16, 20);
         Pen(p, kInk, 1);
         // Text lines at y 17, 21 and 25, on the front sheet.
         for (int y = 17; y <= 25; y += 4) p.drawLine(QPointF(15, y), QPointF(25, y));
     }},
    {kCmdPaste, "edit-paste",
     [](QPainter& p) {
         Pen(p, kInk, 1.5);
         p.setBrush(QColor(180, 130, 80));
         // First the board, then the clip over its top edge, then a sheet over its lower right.
         p.drawRoundedRect(QRectF(4, 5, 20, 25), 2, 2);
         p.setBrush(QColor(170, 170, 170));
         p.drawRect(QRectF(9, 2, 10, 6));
         Sheet(p, 14, 12, 15, 18);
     }},
    {kCmdDelete, "edit-delete", [](QPainter& p) { Cross(p, QRectF(7, 7, 18, 18), kRed, 5); }},
    {kCmdSelectAll, "edit-select-all",
     [](QPainter& p) {
         // A dashed pen is set directly, since Pen only makes solid lines.
         p.setPen(QPen(kInk, 2, Qt::DashLine));
         p.setBrush(QColor(200, 220, 250));
         p.drawRect(QRectF(4, 4, 24, 24));
         Pen(p, kInk, 1);
         // Four text lines, at y 10, 14, 18 and 22.
         for (int y = 10; y <= 22; y += 4) p.drawLine(QPointF(8, y), QPointF(24, y));
     }},
    {kCmdFind, "edit-find", [](QPainter& p) { Magnifier(p, 13, 13, 8); }},
    {kCmdReplace, "edit-find-replace",
     [](QPainter& p) {
         Magnifier(p, 10, 10, 6.5);
         // Two arrows pointing in opposite directions, green to the right and blue to the left.
         Arrow(p, {17, 27}, {30, 27}, kGreen);
         Arrow(p, {30, 20}, {17, 20}, kBlue);
     }},
    {kCmdVexilonSettings, "preferences-other",
     [](QPainter& p) {
         // A light-emitting diode: a dome on two legs, with rays.
         Pen(p, kInk, 1.5);
         p.setBrush(QColor(250, 90, 60));
         QPainterPath dome;
         dome.moveTo(9, 20);
         dome.lineTo(9, 11);
         // The arc starts at 180 degrees, the point (9, 11), and sweeps 180 degrees clockwise over
         // the top to (23, 11). That rounds the dome between its two straight sides.
         dome.arcTo(QRectF(9, 4, 14, 14), 180, -180);
         dome.lineTo(23, 20);
         dome.closeSubpath();
         p.drawPath(dome);
         p.drawLine(QPointF(13, 20), QPointF(13, 30));
         p.drawLine(QPointF(19, 20), QPointF(19, 30));
         Pen(p, QColor(240, 170, 30), 2);
         p.drawLine(QPointF(26, 6), QPointF(30, 3));
         p.drawLine(QPointF(27, 12), QPointF(31, 12));
     }},
    {kCmdChangeChip, "media-flash",
     [](QPainter& p) {
         // A chip: a dark body with pins on two sides.
         Pen(p, kInk, 1.5);
         // y takes 8, 13, 18 and 23: four pins on each side, drawn before the body so the body
         // covers their inner ends.
         for (int y = 8; y <= 24; y += 5) {
             p.drawLine(QPointF(3, y), QPointF(8, y));
             p.drawLine(QPointF(24, y), QPointF(29, y));
         }
         p.setBrush(QColor(50, 55, 65));
         p.drawRoundedRect(QRectF(8, 4, 16, 24), 2, 2);
         p.setBrush(QColor(200, 200, 200));
         // A small light dot near the body's top-left corner.
         p.drawEllipse(QPointF(12, 8), 1.5, 1.5);
     }},
    {BuildSession::kCmdBuild, "system-run",
     [](QPainter& p) {
         Pen(p, kInk, 1.5);
         p.setBrush(kGreen);
         p.drawPolygon(QPolygonF({{8, 4}, {28, 16}, {8, 28}}));
     }},
    {BuildSession::kCmdRebuild, "view-refresh",
     [](QPainter& p) {
         Pen(p, kGreen, 3);
         p.setBrush(Qt::NoBrush);
         // drawArc counts in sixteenths of a degree. The arc starts at 30 degrees and spans 280,
         // which leaves an 80-degree gap on the right side for the arrow head at the top.
         p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 280 * 16);
         Arrow(p, {20, 4}, {25, 9}, kGreen);
     }},
    {BuildSession::kCmdStopBuild, "process-stop",
     [](QPainter& p) {
         Pen(p, kInk, 1.5);
         p.setBrush(kRed);
         p.drawRoundedRect(QRectF(6, 6, 20, 20), 3, 3);
     }},
    {kCmdUserGuide, "help-contents",
     [](QPainter& p) {
         Pen(p, kInk, 1.5);
         p.setBrush(kBlue);
         p.drawRoundedRect(QRectF(5, 3, 22, 26), 2, 2);
         p.setBrush(kPaper);
         p.drawRect(QRectF(5, 25, 22, 4));
         QFont font = p.font();
         font.setPixelSize(18);
         font.setBold(true);
         p.setFont(font);
         p.setPen(Qt::white);
         // The text box stops 4 units above the sheet's bottom, keeping the "?" clear of the paper
         // strip.
         p.drawText(QRectF(5, 3, 22, 22), Qt::AlignCenter, QStringLiteral("?"));
     }},
    {kCmdAbout, "help-about",
     [](QPainter& p) {
         Pen(p, kInk, 1.5);
         p.setBrush(kBlue);
         p.drawEllipse(QRectF(3, 3, 26, 26));
         QFont font = p.font();
         font.setPixelSize(20);
         font.setBold(true);
         // A serif family, where the font provides one.
         font.setFamily(QStringLiteral("serif"));
         p.setFont(font);
         p.setPen(Qt::white);
         p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("i"));
     }},
};

// The strip indices the dialogs name.
constexpr int kStrip[] = {kCmdNewProject,          kCmdOpenProject,           kCmdSaveProject,
                          kCmdCloseProject,        kCmdProjectFolder,         kCmdDuplicateProject,
                          BuildSession::kCmdBuild, BuildSession::kCmdRebuild, BuildSession::kCmdStopBuild,
                          kCmdChangeChip,          kCmdVexilonSettings,       kCmdAbout};

// The first two pictures of the host view's page strip, in colour: a style's own pictures for
// them (a loudspeaker, a disc) are grey and read as disabled on the tab that is current.
void SpeakerPage(QPainter& p) {
    Pen(p, kInk, 1.5);
    p.setBrush(kBlue);
    // A speaker body with its cone opening to the left, drawn in blue so it keeps its colour on
    // the current tab.
    p.drawPolygon(QPolygonF({{4, 12}, {10, 12}, {17, 5}, {17, 27}, {10, 20}, {4, 20}}));
    Pen(p, kGreen, 2.5);
    p.setBrush(Qt::NoBrush);
    // Two arcs, from -50 to 50 degrees, facing right as sound waves.
    p.drawArc(QRectF(13, 10, 10, 12), -50 * 16, 100 * 16);
    p.drawArc(QRectF(12, 5, 18, 22), -50 * 16, 100 * 16);
}

void WaveTablePage(QPainter& p) {
    // Three piano keys under a wave.
    Pen(p, kInk, 1.2);
    p.setBrush(kPaper);
    // White keys at x 4, 12 and 20. The two black keys at x 9 and 17 straddle the white keys'
    // boundaries at 12 and 20.
    for (int key = 0; key < 3; ++key) p.drawRect(QRectF(4 + key * 8, 16, 8, 13));
    p.setBrush(kInk);
    for (int key = 1; key < 3; ++key) p.drawRect(QRectF(key * 8 + 1, 16, 5, 7));
    Pen(p, kBlue, 4);
    p.setBrush(Qt::NoBrush);
    QPainterPath wave;
    wave.moveTo(3, 9);
    // One full period of the wave: up from y 9, back down to 9 at x 16, then down and back up to 9
    // at x 29.
    wave.cubicTo(8, 0, 11, 0, 16, 9);
    wave.cubicTo(21, 18, 24, 18, 29, 9);
    p.drawPath(wave);
}

// Index 0 is null, so page 0 takes its picture from kPages like the pages past 2.
constexpr Drawing kDrawnPages[] = {nullptr, SpeakerPage, WaveTablePage};

// The page strip of the host view beyond the drawn pictures.
constexpr QStyle::StandardPixmap kPages[] = {
    QStyle::SP_FileDialogDetailedView,
    QStyle::SP_MediaVolume,
    QStyle::SP_DriveCDIcon,
    QStyle::SP_DirHomeIcon,
    QStyle::SP_DesktopIcon,
    QStyle::SP_DriveNetIcon,
    QStyle::SP_FileLinkIcon,
    QStyle::SP_DirLinkIcon,
};

// A faint light rim one pixel round the drawing: lost on a light bar, it keeps the dark strokes
// (the ink, a chip's body) readable on the bar of a dark look.
QImage WithRim(const QImage& drawing) {
    QImage out(drawing.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QColor rim(255, 255, 255, 110);
    for (int y = 0; y < drawing.height(); ++y)
        for (int x = 0; x < drawing.width(); ++x) {
            // Only pixels at least half opaque count, so antialiased edges do not widen the rim.
            if (qAlpha(drawing.pixel(x, y)) < 128) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (out.rect().contains(x + dx, y + dy)) out.setPixelColor(x + dx, y + dy, rim);
        }
    QPainter painter(&out);
    painter.drawImage(0, 0, drawing);
    return out;
}

QIcon Drawn(Drawing draw) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The scale maps the 32-unit grid onto the image: at 24 pixels the factor is 0.75, so a
        // point at 16 lands on 12.
        painter.scale(size / 32.0, size / 32.0);
        draw(painter);
        // The painter is ended before WithRim reads the image.
        painter.end();
        // One pixmap per size, so the icon can hand out the nearest match for the size the bar
        // asks for.
        icon.addPixmap(QPixmap::fromImage(WithRim(image)));
    }
    return icon;
}

}  // namespace

QIcon PageIcon(int image) {
    // A negative index gives a null icon.
    if (image < 0) return {};
    if (image < static_cast<int>(std::size(kDrawnPages)) && kDrawnPages[image]) return Drawn(kDrawnPages[image]);
    // The index is taken modulo 8. Page 3 gives kPages[3], while page 10 gives kPages[2], so the
    // same picture can repeat on later tabs.
    return QApplication::style()->standardIcon(kPages[static_cast<size_t>(image) % std::size(kPages)]);
}

QIcon CommandIcon(int id) {
    for (const S_Icon& icon : kIcons)
        if (icon.id == id) return QIcon::fromTheme(QString::fromLatin1(icon.theme), Drawn(icon.draw));
    // A command id not in kIcons gives a null icon.
    return {};
}

QIcon ToolBarIcon(int image) {
    // Indices run 0 to 11 in kStrip's order: for example, 6 gives Build and 11 gives About.
    // Anything outside that range gives a null icon.
    if (image < 0 || image >= static_cast<int>(std::size(kStrip))) return {};
    return CommandIcon(kStrip[image]);
}
