// The resume from suspend on a private message bus of the test's own: the login manager's
// PrepareForSleep(false) is a resume, its PrepareForSleep(true) is not, and the same signal from a
// peer that is not the login manager is not heard. A bus that cannot be reached says why.
#include "GuiTestSupport.h"

#include "workbench/gui/ResumeWatch.h"

#include "SocketFolder.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A path as the value of a D-Bus address: the bytes an address may hold as they are, every other
// (a space, a comma, a semicolon) as %XX.
QString AddressValue(const std::string& path) {
    QString out;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-_/.\\*", c)) out += QLatin1Char(static_cast<char>(c));
        else out += QStringLiteral("%%%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// A dbus-daemon of the test on a socket in a scratch folder; stopped when the fixture goes.
class PrivateBus : public testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        const QString config = QString::fromStdString(dir_.file("bus.conf"));
        testing_support::WriteFileText(
            config.toStdString(),
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" +
                AddressValue(sockets_.file("bus")).toStdString() +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        daemon_.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address")});
        ASSERT_TRUE(daemon_.waitForStarted());
        ASSERT_TRUE(daemon_.waitForReadyRead(5000))
            << "the bus did not start: " << daemon_.readAllStandardError().toStdString();
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    void TearDown() override {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }
    QDBusConnection Connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }
    static void Announce(QDBusConnection& from, bool start) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QString::fromLatin1(ResumeWatch::kPath),
                                       QString::fromLatin1(ResumeWatch::kInterface), QStringLiteral("PrepareForSleep"));
        signal << start;
        ASSERT_TRUE(from.send(signal));
    }

    // What proves that `to` has handled everything the peers sent before: each peer sends a mark
    // with its name, which `to` appends to `marks_`. The bus delivers a peer's messages in the
    // order it sent them and the connection hands them on in that order.
    void ListenForMarks(QDBusConnection& to) {
        ASSERT_TRUE(to.connect(QString(), kMarkPath, kMarkInterface, QStringLiteral("Mark"), &marks_,
                               SLOT(appendPlainText(QString))));
    }
    bool AllMarked(const std::vector<std::pair<QDBusConnection*, QString>>& peers) {
        marks_.clear();
        for (const auto& [peer, name] : peers) {
            QDBusMessage mark = QDBusMessage::createSignal(kMarkPath, kMarkInterface, QStringLiteral("Mark"));
            mark << name;
            if (!peer->send(mark)) return false;
        }
        return QTest::qWaitFor(
            [&] { return marks_.toPlainText().split('\n', Qt::SkipEmptyParts).size() == int(peers.size()); }, 5000);
    }

    inline static const QString kMarkPath = QStringLiteral("/mark");
    inline static const QString kMarkInterface = QStringLiteral("test.Mark");
    testing_support::TempDir dir_;
    testing_support::SocketFolder sockets_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
    QPlainTextEdit marks_;
};

TEST_F(PrivateBus, OnlyTheLoginManagersResumeIsHeard) {
    QDBusConnection manager = Connect(QStringLiteral("manager"));
    ASSERT_TRUE(manager.isConnected());
    ASSERT_TRUE(manager.registerService(QString::fromLatin1(ResumeWatch::kService)));
    QDBusConnection stranger = Connect(QStringLiteral("stranger"));
    ASSERT_TRUE(stranger.isConnected());

    QDBusConnection frame = Connect(QStringLiteral("frame"));
    ResumeWatch watch(frame);
    ASSERT_TRUE(watch.IsWatching()) << watch.Reason().toStdString();
    EXPECT_TRUE(watch.Reason().isEmpty());
    int resumes = 0;
    QObject::connect(&watch, &ResumeWatch::resumed, [&] { ++resumes; });
    ListenForMarks(frame);

    Announce(stranger, false);  // not the login manager
    Announce(manager, true);    // going to sleep
    ASSERT_TRUE(AllMarked({{&stranger, QStringLiteral("stranger")}, {&manager, QStringLiteral("manager")}}));
    EXPECT_EQ(resumes, 0);
    Announce(manager, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return resumes == 1; }, 5000));
    ASSERT_TRUE(AllMarked({{&manager, QStringLiteral("manager")}}));
    EXPECT_EQ(resumes, 1);
}

TEST(ResumeWatchTest, ABusThatCannotBeReachedSaysWhy) {
    testing_support::TempDir dir;
    const QString address = QStringLiteral("unix:path=") + AddressValue(dir.file("none"));
    {
        ResumeWatch watch(QDBusConnection::connectToBus(address, QStringLiteral("nowhere")));
        EXPECT_FALSE(watch.IsWatching());
        EXPECT_TRUE(watch.Reason().startsWith("Resume from suspend is not heard: no system bus"))
            << watch.Reason().toStdString();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

}  // namespace
