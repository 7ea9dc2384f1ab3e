// What buildstall and browsestall share to time the workbench window's event loop: an application
// that times every event delivery and keeps the long ones, the workbench started from the command
// line, the wait for the shown window to settle, and the report of the deliveries inside one long
// turn.
#pragma once

#include "interfaces/ProjectFileKeys.h"
#include "platform/ProfileFile.h"
#include "workbench/AppState.h"
#include "workbench/gui/MainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaEnum>
#include <QString>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <vector>

namespace stalltiming {

// A turn of the event loop longer than this is a stall.
constexpr double kStallMs = 50.0;
// An event delivery taking this long or more is noted.
constexpr qint64 kNotedEventNs = 2'000'000;
// How long the shown window is left to settle before the measuring (over the frame's relayout delay).
constexpr qint64 kSettleMs = 4 * MainFrame::kRelayoutDelayMs;

// One event delivery that took long enough to note.
struct S_Delivery {
    qint64 begin = 0;  // ns on the application's clock
    qint64 spent = 0;
    int depth = 0;  // 0 for an event the loop delivers, more for one sent while handling another
    QString what;
};

// Times every event delivery and keeps the long ones.
class TimedApplication : public QApplication {
public:
    TimedApplication(int& argc, char** argv) : QApplication(argc, argv) { m_clock.start(); }

    bool notify(QObject* receiver, QEvent* event) override {
        const int depth = m_depth++;
        const qint64 begin = m_clock.nsecsElapsed();
        const int type = event->type();
        // Named before it is handled: the receiver may be gone after.
        const char* receiverClass = receiver->metaObject()->className();
        const QString receiverName = receiver->objectName();
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const qint64 spent = m_clock.nsecsElapsed() - begin;
        if (spent >= kNotedEventNs) {
            const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            QString what = QStringLiteral("%1 to %2 \"%3\"")
                               .arg(name ? QString::fromLatin1(name) : QString::number(type),
                                    QString::fromLatin1(receiverClass), receiverName);
            if (depth == 0 && m_stateNamer) what += QStringLiteral(" (") + m_stateNamer() + QStringLiteral(")");
            m_deliveries.push_back({begin, spent, depth, what});
        }
        return result;
    }

    qint64 Now() const { return m_clock.nsecsElapsed(); }
    const std::vector<S_Delivery>& Deliveries() const { return m_deliveries; }
    // When set, what it names (the panes' state, say) follows each noted delivery of the loop's own.
    std::function<QString()> m_stateNamer;

private:
    QElapsedTimer m_clock;
    int m_depth = 0;
    std::vector<S_Delivery> m_deliveries;
};

// The workbench as the program in BIN_FOLDER starts, its frame hosting the plug-ins (not shown
// yet), and the project file PROJECT.sbp with the chip it names.
struct S_Workbench {
    S_Workbench(const char* binFolder, const char* sbp)
        : frame(Started(app, binFolder), S_ConsoleOptions{}), project(QString::fromLocal8Bit(sbp)) {
        frame.CreateHost();
        device =
            QString::fromStdString(GetProfileString(sbp, projectfile::kInfoSection, projectfile::kDevice, "", 260));
    }

    AppState app;
    MainFrame frame;
    QString project;
    QString device;

private:
    static AppState& Started(AppState& app, const char* binFolder) {
        app.SetProgramPath(QString::fromLocal8Bit(binFolder) + "/soundbench");
        app.LoadProgramSettings();
        return app;
    }
};

// Shows the frame and turns the event loop until its window is exposed and kSettleMs have passed
// (its first paint, the deferred layout after its first size), at most 10 * kSettleMs.
inline void ShowSettled(MainFrame& frame) {
    frame.show();
    QElapsedTimer settling;
    settling.start();
    while ((!frame.windowHandle() || !frame.windowHandle()->isExposed() || settling.elapsed() < kSettleMs) &&
           settling.elapsed() < 10 * kSettleMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The noted deliveries within the turn from begin to end (ns), on standard error, nested by depth.
inline void PrintDeliveries(const TimedApplication& application, qint64 begin, qint64 end) {
    for (const S_Delivery& delivery : application.Deliveries()) {
        if (delivery.begin < begin || delivery.begin + delivery.spent > end) continue;
        std::fprintf(stderr, "  %*s%.1f ms %s\n", 2 * delivery.depth, "", static_cast<double>(delivery.spent) / 1e6,
                     delivery.what.toLocal8Bit().constData());
    }
}

}  // namespace stalltiming
