#pragma once
// A real FTP server for the download tests: Debian's pyftpdlib serving a temporary folder
// on 127.0.0.1 at a free port, the folder holding /Z6/firmware/ with the files a test puts
// there. Also the two faults a real server cannot be asked for: a port where nothing
// listens, and a socket that accepts connections and never says a word.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class FtpFixture {
public:
    ~FtpFixture();
    // Starts the server over `files` (name -> contents); false with a reason on failure.
    bool start(const QMap<QString, QByteArray>& files, QString* why = nullptr);
    void stop();
    QString address() const; // "ftp://127.0.0.1:<port>"
    QString firmwareDir() const;

    // A port on 127.0.0.1 with nothing listening.
    static int freePort();
    // A socket that takes connections into its backlog and never answers; -1 on failure.
    int startStall();
    QString stallAddress() const;

    // Intel HEX text of a small image: two data records and the end-of-file record.
    static QByteArray sampleHex(quint8 fill);

private:
    QTemporaryDir m_root;
    QProcess m_server;
    int m_port = 0;
    int m_stallFd = -1;
    int m_stallPort = 0;
};
