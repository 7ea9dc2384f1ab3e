// Arbitrary bytes written by a client to the open-message socket of a server in this process: a
// first line gets one answer, "1\n" exactly when the line (trimmed) is the open project's path in
// any letter case and "0\n" otherwise; bytes without a line end get no answer; the server neither
// crashes nor stops answering the next client.
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzReport.h"
#include "workbench/gui/OpenMessageServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const QString kOpenProject = QStringLiteral("/home/user/Sounds/Demo.sbp");

OpenMessageServer& Server() {
    static int argc = 1;
    static char name[] = "fuzz_openmessage";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    static OpenMessageServer* server = [] {
        auto* made = new OpenMessageServer(
            [](const QString& path) { return path.compare(kOpenProject, Qt::CaseInsensitive) == 0 ? 1 : 0; });
        QString error;
        if (!made->Start(QString::fromStdString(fuzz_files::Folder()), &error)) std::abort();
        return made;
    }();
    (void)app;
    return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OpenMessageServer& server = Server();
    QLocalSocket client;
    client.connectToServer(server.SocketPath());
    if (!client.waitForConnected(2000)) std::abort();
    client.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    client.flush();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype lineEnd = bytes.indexOf('\n');
    QElapsedTimer clock;
    clock.start();
    // Without a line end the server waits for more: give it a moment to (wrongly) answer.
    const qint64 wait = lineEnd < 0 ? 20 : 5000;
    while (clock.elapsed() < wait && !client.canReadLine() && client.state() == QLocalSocket::ConnectedState)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QByteArray reply = client.readAll();
    if (lineEnd < 0) {
        if (!reply.isEmpty()) std::abort();
        fuzz_report::Report("no line, no answer");
    } else {
        const bool open =
            QString::fromUtf8(bytes.left(lineEnd + 1)).trimmed().compare(kOpenProject, Qt::CaseInsensitive) == 0;
        if (reply != (open ? "1\n" : "0\n")) std::abort();
        fuzz_report::Report(open ? "answered 1" : "answered 0");
    }
    client.abort();
    QCoreApplication::processEvents();
    return 0;
}
