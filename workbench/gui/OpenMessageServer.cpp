#include "OpenMessageServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kFolderName = "Soundbench_OpenMessage";
constexpr qint64 kMaxLine = 64 * 1024;

}  // namespace

OpenMessageServer::OpenMessageServer(std::function<int(const QString&)> answer, QObject* parent)
    : QObject(parent), m_answer(std::move(answer)) {}

OpenMessageServer::~OpenMessageServer() {
    if (m_server) m_server->close();
}

QString OpenMessageServer::FolderIn(const QString& runtimeFolder) {
    return runtimeFolder + QLatin1Char('/') + QLatin1String(kFolderName);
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

QString OpenMessageServer::SocketPath() const { return m_server ? m_server->fullServerName() : QString(); }
