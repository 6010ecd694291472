#pragma once
// A test domain controller of one test's own, for tests that change the
// domain or stop its controller: a copy of the fixture's DC (./setup copies
// it from the cache the fixture filled, so the copy is ready in seconds),
// started on a free loopback address, optionally given the GPO objects of a
// misbehaving domain (tests/directory-dc/fill-faults), and removed again at
// the end. The shared DC of the other Live tests is never touched.
#include "TestDomain.h"
#include "TestPaths.h"
#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <thread>

namespace privatedc {

class TestDc {
public:
    ~TestDc() {
        if (folder_.isEmpty()) return;
        if (frozen_) Freeze(false);
        QProcess p;
        p.start(Script(QStringLiteral("cleanup")), {folder_});
        p.waitForFinished(120000);
    }

    // Starts the copy (and fills it with the fault objects); false with the
    // reason when it cannot.
    bool Start(bool faults, QString* why) {
        folder_ =
            testpaths::TestDcDir(1) + QStringLiteral("-own-") + QString::number(QCoreApplication::applicationPid());
        QStringList args{folder_};
        if (!testpaths::TestDcCache().isEmpty()) args << testpaths::TestDcCache();
        if (!Run(QStringLiteral("setup"), args, why)) return false;
        if (faults && !Run(QStringLiteral("fill-faults"), {folder_}, why)) return false;
        values_ = testdomain::ReadEnvFile(testpaths::Tests(QStringLiteral("directory-dc/domain.env")));
        const QHash<QString, QString> state = testdomain::ReadEnvFile(folder_ + QStringLiteral("/state.env"));
        for (auto it = state.begin(); it != state.end(); ++it) values_.insert(it.key(), it.value());
        return !Value("DC_ADDRESS").isEmpty();
    }

    QString Value(const char* key) const { return values_.value(QLatin1String(key)); }

    // The test world as testdomain::Install makes it, for this DC.
    void Install() const {
        const QString world = testworld::World();
        const QString where = Value("DC_ADDRESS") + QLatin1Char(' ') + Value("LDAP_PORT");
        const QString fqdn = Value("DC_NAME").toLower() + QLatin1Char('.') + Value("DNS_DOMAIN");
        const QString line = QStringLiteral("%1 %2\n");
        testdomain::AppendFile(
            world + QStringLiteral("/hosts"),
            (line.arg(Value("DC_NAME"), where) + line.arg(fqdn, where) + line.arg(Value("DNS_DOMAIN"), where))
                .toUtf8());
        testdomain::AppendFile(world + QStringLiteral("/env"),
                               QStringLiteral("USERDNSDOMAIN=%1\nUSERDOMAIN=%2\nLOGONSERVER=\\\\%3\n")
                                   .arg(Value("REALM"), Value("NETBIOS_DOMAIN"), Value("DC_NAME"))
                                   .toUtf8());
        testworld::WriteFile(world + QStringLiteral("/directory.conf"),
                             QStringLiteral("mechanism=SIMPLE\nuser=%1\npassword-file=%2\n")
                                 .arg(Value("ADMIN_UPN"), Value("ADMIN_PASSWORD_FILE"))
                                 .toUtf8());
        for (const QString& name : {Value("DC_NAME"), Value("DNS_DOMAIN")})
            QFile::link(Value("SYSVOL"), testworld::AddMachine(name) + QStringLiteral("/shares/SYSVOL"));
    }

    // Stops the controller as a crash would: every process of its session
    // killed by the pid the setup recorded; returns once its LDAP port
    // refuses connections.
    bool Stop() const {
        QFile pidFile(folder_ + QStringLiteral("/testdc.pid"));
        if (!pidFile.open(QIODevice::ReadOnly)) return false;
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
        if (pid <= 1 || ::kill(-pid, SIGKILL) != 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Refused()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Stops (or lets go on again) every process of the controller's session,
    // as a hung server: connections are still taken by the system, and
    // nothing answers them.
    bool Freeze(bool on = true) {
        QFile pidFile(folder_ + QStringLiteral("/testdc.pid"));
        if (!pidFile.open(QIODevice::ReadOnly)) return false;
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
        if (pid <= 1 || ::kill(-pid, on ? SIGSTOP : SIGCONT) != 0) return false;
        frozen_ = on;
        return true;
    }

private:
    static QString Script(const QString& name) { return testpaths::Tests(QStringLiteral("directory-dc/") + name); }

    static bool Run(const QString& name, const QStringList& args, QString* why) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(Script(name), args);
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *why = name + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()).right(2000);
            return false;
        }
        return true;
    }

    // Whether a connection to the LDAP port is refused (nothing listens).
    bool Refused() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(Value("LDAP_PORT").toInt()));
        ::inet_pton(AF_INET, Value("DC_ADDRESS").toLatin1().constData(), &a.sin_addr);
        const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
        ::close(fd);
        return refused;
    }

    QString folder_;
    QHash<QString, QString> values_;
    bool frozen_ = false;
};

}  // namespace privatedc
