// xshot WINDOW-ID OUT.png: grabs a window of the X display ($DISPLAY) by its id (decimal or 0x hex,
// as xwininfo prints it) with QScreen::grabWindow and writes it as a PNG. Exit 0 when written,
// 1 when the grab or the write failed, 2 for a bad command line.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xshot WINDOW-ID OUT.png\n");
        return 2;
    }
    bool ok = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    if (!ok) {
        std::fprintf(stderr, "xshot: not a window id: %s\n", argv[1]);
        return 2;
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "xshot: no screen\n");
        return 1;
    }
    const QPixmap shot = screen->grabWindow(window);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "xshot: cannot grab window %s into %s\n", argv[1], argv[2]);
        return 1;
    }
    std::printf("wrote %s (%dx%d)\n", argv[2], shot.width(), shot.height());
    return 0;
}
