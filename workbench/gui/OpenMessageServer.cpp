#include "OpenMessageServer.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <signal.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr const char* kFolderName = "Soundbench_OpenMessage";
constexpr qint64 kMaxLine = 64 * 1024;
constexpr qsizetype kAnswerBytes = 2;  // "1\n" or "0\n"
constexpr qsizetype kPidDigits = 10;   // the most a socket's name (a process id) may have

// What is left of the deadline for one wait; 0 once it has passed, never "forever".
int Remaining(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
}

// Removes the sockets that workbenches which are gone left in the folder (a killed workbench
// cannot remove its own); clients would otherwise be refused by each of them again and again.
void RemoveStaleSockets(const QString& folder) {
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(name.toLongLong(&number));
        if (!number || pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        const QByteArray path = (folder + QLatin1Char('/') + name).toLocal8Bit();
        struct stat info {};
        if (::lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path.constData());
    }
}

}  // namespace

OpenMessageServer::OpenMessageServer(std::function<int(const QString&)> answer, QObject* parent)
    : QObject(parent), m_answer(std::move(answer)) {}

OpenMessageServer::~OpenMessageServer() {
    if (m_server) m_server->close();
}

QString OpenMessageServer::FolderIn(const QString& runtimeFolder) {
    const QString folder = runtimeFolder + QLatin1Char('/') + QLatin1String(kFolderName);
    if (folder.toLocal8Bit().size() + 1 + kPidDigits < qsizetype(sizeof(sockaddr_un::sun_path))) return folder;
    // A socket's path holds at most 107 bytes: under a runtime folder too long for that, the
    // sockets go to a folder of this user in /tmp named after the runtime folder, the same for
    // every workbench started with it.
    const QByteArray digest =
        QCryptographicHash::hash(runtimeFolder.toLocal8Bit(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("/tmp/%1-%2-%3").arg(QLatin1String(kFolderName)).arg(::getuid()).arg(QLatin1String(digest));
}

bool OpenMessageServer::IsPrivateFolder(const QString& folder) {
    struct stat info {};
    if (::lstat(folder.toLocal8Bit().constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool OpenMessageServer::Start(const QString& runtimeFolder, QString* error) {
    const QString folder = FolderIn(runtimeFolder);
    const QByteArray path = folder.toLocal8Bit();
    ::mkdir(path.constData(), 0700);  // an existing folder is checked as it is, never changed
    if (!IsPrivateFolder(folder)) {
        if (error) *error = QStringLiteral("The folder %1 is not private to this user.").arg(folder);
        return false;
    }
    RemoveStaleSockets(folder);
    m_server = new QLocalServer(this);
    const QString name = folder + QStringLiteral("/%1").arg(::getpid());
    QLocalServer::removeServer(name);  // a socket left by an earlier process of the same id
    if (!m_server->listen(name)) {
        if (error) *error = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // A client that never finishes its line does not keep its connection.
            QTimer::singleShot(m_clientTimeoutMs, socket, [socket] { socket->abort(); });
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxLine) socket->abort();
                    return;
                }
                const QString path = QString::fromUtf8(socket->readLine(kMaxLine)).trimmed();
                socket->write(m_answer(path) == 1 ? "1\n" : "0\n");
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

qint64 OpenMessageServer::FindWorkbenchWith(const QString& runtimeFolder, const QString& projectPath, int timeoutMs) {
    const QString folder = FolderIn(runtimeFolder);
    if (projectPath.isEmpty() || !IsPrivateFolder(folder)) return 0;
    // One deadline for the whole question: a peer that answers a byte at a time, or never, holds
    // the asking workbench's start no longer than that, however many there are.
    const QDeadlineTimer deadline(timeoutMs);
    for (const QString& name :
         QDir(folder).entryList(QDir::System | QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot)) {
        if (deadline.hasExpired()) break;
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number || pid <= 0 || pid == ::getpid()) continue;
        QLocalSocket socket;
        socket.connectToServer(folder + QLatin1Char('/') + name);
        if (!socket.waitForConnected(Remaining(deadline))) continue;
        socket.write(projectPath.toUtf8() + '\n');
        if (!socket.waitForBytesWritten(Remaining(deadline))) continue;
        // The answer is "1\n" or "0\n": no more of a peer's bytes are read.
        QByteArray answer;
        while (answer.size() < kAnswerBytes && !answer.contains('\n')) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(Remaining(deadline))) break;
            answer += socket.read(kAnswerBytes - answer.size());
        }
        if (answer == "1\n") return pid;
    }
    return 0;
}

QString OpenMessageServer::SocketPath() const { return m_server ? m_server->fullServerName() : QString(); }
