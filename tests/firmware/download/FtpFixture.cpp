#include "FtpFixture.h"

#include "common/IntelHex.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int boundSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

bool canConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}
} // namespace

FtpFixture::~FtpFixture() {
    stop();
    if (m_stallFd >= 0)
        ::close(m_stallFd);
}

int FtpFixture::freePort() {
    int port = 0;
    const int fd = boundSocket(port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

bool FtpFixture::start(const QMap<QString, QByteArray>& files, QString* why) {
    auto fail = [why](const QString& t) {
        if (why)
            *why = t;
        return false;
    };
    if (!m_root.isValid() || !QDir(m_root.path()).mkpath("Z6/firmware"))
        return fail("no temporary folder");
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(firmwareDir() + "/" + it.key());
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size())
            return fail("cannot write fixture " + it.key());
    }
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(python, {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(m_port), "-d",
                                m_root.path()});
        if (!m_server.waitForStarted(5000))
            return fail("pyftpdlib does not start: " + m_server.errorString());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && m_server.state() == QProcess::Running) {
            if (canConnect(m_port))
                return true;
            m_server.waitForFinished(50);
        }
        m_server.kill();
        m_server.waitForFinished(2000);
    }
    return fail("pyftpdlib did not listen: " + QString::fromLocal8Bit(m_server.readAll()));
}

void FtpFixture::stop() {
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(2000);
        }
    }
}

QString FtpFixture::address() const {
    return QString("ftp://127.0.0.1:%1").arg(m_port);
}
QString FtpFixture::firmwareDir() const {
    return m_root.path() + "/Z6/firmware";
}

int FtpFixture::startStall() {
    m_stallFd = boundSocket(m_stallPort);
    if (m_stallFd < 0 || ::listen(m_stallFd, 8) != 0)
        return -1;
    return m_stallPort;
}

QString FtpFixture::stallAddress() const {
    return QString("ftp://127.0.0.1:%1").arg(m_stallPort);
}

QByteArray FtpFixture::sampleHex(quint8 fill) {
    return Hex::record(0, 0x0000, QByteArray(16, char(fill))) +
           Hex::record(0, 0x0010, QByteArray(16, char(fill + 1))) + Hex::eof();
}
