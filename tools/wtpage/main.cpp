// wtpage <out.png> [instrument|drums|global]: shows the wave-table page over a small table of two
// instruments and a drum and saves a picture of it. Runs offscreen or under Xvfb.
#include "plugins/wavetable/gui/MainDlg.h"

#include "platform/SafeReplace.h"

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>

#include <cstdio>

using namespace wavetable;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: wtpage <out.png> [instrument|drums|global]\n");
        return 2;
    }
    // A FIFO, a device or a folder at the output's name is refused before the page is drawn.
    if (const std::string why = platform::ReplaceRefusal(argv[1]); !why.empty()) {
        std::fprintf(stderr, "wtpage: cannot write %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    QTemporaryDir folder;
    QWidget frame;
    frame.resize(900, 560);
    CMainDlg page(&frame, folder.filePath(QStringLiteral("wavetabler.so")));
    page.CreatePluginWindow();
    page.ShowPageMaximized();
    WaveTableDb& db = page.Database();
    for (int index : {0, 24}) {
        InstrumentEntry entry;
        entry.index = index;
        entry.envelope = {0.02, 0.5, 0.8, 0.3};
        entry.vibrato = {0.1, 0.2, 5};
        for (const char* title : {"piano_c3", "piano_c5"}) {
            WaveEntry sample;
            sample.title = QString::fromLatin1(title) + (index ? QStringLiteral("_soft") : QString());
            sample.key = title[7] == '3' ? 48 : 72;
            sample.lowPitch = sample.key - 12;
            sample.highPitch = sample.key + 11;
            entry.samples.push_back(sample);
        }
        db.instruments.push_back(entry);
    }
    DrumEntry kick;
    kick.index = 36;
    kick.enabled = 0;
    WaveEntry hit;
    hit.title = QStringLiteral("kick");
    hit.sampleRate = 22050;
    kick.samples.push_back(hit);
    db.drums.push_back(kick);
    page.Tree()->BuildTree();
    page.OnPluginNotify(kNotifyEnablePanes, 1);
    const QString view = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("instrument");
    if (view == QStringLiteral("drums")) page.OnPluginNotify(kNotifyDrumList, 0);
    else if (view == QStringLiteral("global")) page.OnPluginNotify(kNotifyGlobalPage, 0);
    else page.OnPluginNotify(kNotifyInstrumentPage, 0);
    frame.show();
    QApplication::processEvents();
    // The picture goes in through the safe replace: the old file stays until the new one is whole.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    platform::SafeReplace out(argv[1]);
    if (!frame.grab().save(&buffer, "PNG") || !out.Write(png.constData(), static_cast<size_t>(png.size())) ||
        !out.Commit()) {
        std::fprintf(stderr, "wtpage: cannot write %s: %s\n", argv[1], out.Error().c_str());
        return 1;
    }
    return 0;
}
