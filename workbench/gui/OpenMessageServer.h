// OpenMessageServer: another program asks a running workbench whether it has a project open
// ("Soundbench_OpenMessage"). Each workbench listens on a local socket named after its process in
// the folder "Soundbench_OpenMessage" of the user's runtime folder (where a socket's path there
// would pass its 107 bytes, in a folder of this user in /tmp: FolderIn); a client connects, writes
// one UTF-8 line with a project path and reads "1" (that project is open here, letter case
// ignored) or "0", each followed by a line feed. Only the user reaches it: the folder must be the
// user's own and closed to everybody else (0700), or the server does not listen. Sockets left there
// by workbenches that are gone are removed when a server starts, and a client that sends no
// complete line within a few seconds is dropped.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

class OpenMessageServer : public QObject {
public:
    // `answer` gives 1 or 0 for a path.
    explicit OpenMessageServer(std::function<int(const QString&)> answer, QObject* parent = nullptr);
    ~OpenMessageServer() override;
    // Listens in FolderIn(runtimeFolder) (made 0700 when missing); false with the reason when the
    // folder is not private or the socket cannot be made.
    bool Start(const QString& runtimeFolder, QString* error = nullptr);
    QString SocketPath() const;
    // How long a client may take to send its line before it is dropped (5 seconds unless set).
    void SetClientTimeout(int milliseconds) { m_clientTimeoutMs = milliseconds; }
    // <runtimeFolder>/Soundbench_OpenMessage, or the folder in /tmp named after it when a socket's
    // path there would be too long.
    static QString FolderIn(const QString& runtimeFolder);
    // Asks every other workbench listening in the folder whether it has the project open; the
    // process id of the first that answers 1, else 0. `timeoutMs` is the deadline of the whole
    // question, all peers together; of each peer at most its two answer bytes are read.
    static qint64 FindWorkbenchWith(const QString& runtimeFolder, const QString& projectPath, int timeoutMs = 2000);
    // True when the folder belongs to this user and nobody else may write into or list it.
    static bool IsPrivateFolder(const QString& folder);

private:
    std::function<int(const QString&)> m_answer;
    QLocalServer* m_server = nullptr;
    int m_clientTimeoutMs = 5000;
};
