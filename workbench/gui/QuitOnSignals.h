// QuitOnSignals: SIGINT, SIGTERM and SIGHUP end the window's event loops as Exit does without its
// question, so the program's own clean-up runs before it ends: the pages remove their preview
// folders, the socket other programs ask on goes. The exit code is 128 + the signal, as the
// signal's own end gives. A second signal, while the first is being handled, ends the program at
// once as it would have.
//   QuitOnSignals quit;            // after the QApplication, before exec()
//   return application.exec();
#pragma once

#include <QObject>

class QSocketNotifier;

class QuitOnSignals : public QObject {
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    // The signals' default actions again.
    ~QuitOnSignals() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};
