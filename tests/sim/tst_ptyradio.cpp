// The simulated radio's line: what reaches the radio, what it answers, and every way it can misbehave.
// These tests use QSerialPort directly, as the program does, and nothing of the program itself.

#include "PtyRadio.h"
#include "SimRadio.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSerialPort>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

using Faults = PtyRadio::Faults;
Q_DECLARE_METATYPE(Faults)

namespace {

// Echoes any command starting with "A" (A1; -> A1;), so each reply is easy to pick out.
bool echoHandler(SimRadio&, const QByteArray& command, SimOutput& out) {
    out.send(command);
    return true;
}

// Reads until `expected` bytes arrived or `ms` passed.
QByteArray readFor(QSerialPort& port, int expected, int ms) {
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < expected && timer.elapsed() < ms) {
        if (port.bytesAvailable() || port.waitForReadyRead(int(std::max<qint64>(1, ms - timer.elapsed()))))
            got += port.readAll();
        if (port.error() == QSerialPort::ResourceError || port.error() == QSerialPort::ReadError)
            break;
    }
    return got;
}

} // namespace

class TestPtyRadio : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dispatch_data();
    void dispatch();
    void rawReceiverComesFirst();
    void serialNumberInEeprom();

    void roundTrip();
    void rawLineBeforeTheProgramSetsIt();
    void reopen();
    void lockedNumberIsPassedOver();
    void programPrintsPathFirst();
    void unknownCommandOverTheLine();
    void wrongRateIsIgnored_data();
    void wrongRateIsIgnored();
    void rateSwitch();

    void replyFaults_data();
    void replyFaults();
    void delays_data();
    void delays();
    void chunkDelays();
    void splitReply();
    void silent();
    void hangupAfterBytes();
    void hangupNow();
    void pacing_data();
    void pacing();
    void pacingKeepsTheNominalRate_data();
    void pacingKeepsTheNominalRate();

private:
    bool openPort(int baud = 38400);
    std::unique_ptr<SimRadio> m_radio;
    std::unique_ptr<PtyRadio> m_line;
    std::unique_ptr<QSerialPort> m_port;
};

void TestPtyRadio::init() {
    // A bare radio: these tests are about the line, whatever the command families answer.
    m_radio = std::make_unique<SimRadio>(SimRadio::Setup::Bare);
    m_line = std::make_unique<PtyRadio>(m_radio.get());
    m_line->withRadio([](SimRadio& radio) {
        radio.registerCommand("A", echoHandler);
        // 384 bytes: a tenth of a second at 38400 bit/s.
        radio.registerCommand("BIG", [](SimRadio&, const QByteArray&, SimOutput& out) {
            out.send(QByteArray(383, 'x') + ';');
            return true;
        });
        // 3840 bytes: a second at 38400 bit/s.
        radio.registerCommand("HUGE", [](SimRadio&, const QByteArray&, SimOutput& out) {
            out.send(QByteArray(3839, 'x') + ';');
            return true;
        });
        // Answers at the old rate, then the radio changes to 9600 as a rate command does.
        radio.registerCommand("SW", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
            out.send(command);
            r.baud = 9600;
            return true;
        });
    });
    QVERIFY(m_line->start());
    QVERIFY(!m_line->slavePath().isEmpty());
}

void TestPtyRadio::cleanup() {
    if (m_port)
        m_port->close();
    m_port.reset();
    m_line.reset();
    m_radio.reset();
}

bool TestPtyRadio::openPort(int baud) {
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(m_line->slavePath());
    m_port->setBaudRate(baud);
    return m_port->open(QIODevice::ReadWrite);
}

// ---- The command parser, without a line ----

void TestPtyRadio::dispatch_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("longest prefix wins") << QByteArray("RVM;") << QByteArray("long;");
    QTest::newRow("shorter prefix") << QByteArray("RVD;") << QByteArray("short;");
    QTest::newRow("letters without regard to case") << QByteArray("rvm;") << QByteArray("long;");
    QTest::newRow("declined falls back to shorter") << QByteArray("RVX;") << QByteArray("short;");
    QTest::newRow("unknown") << QByteArray("ZZ;") << QByteArray("?;");
    QTest::newRow("empty command") << QByteArray(";") << QByteArray("?;");
    QTest::newRow("two commands") << QByteArray("RVM;RVD;") << QByteArray("long;short;");
    QTest::newRow("incomplete command waits") << QByteArray("RVM") << QByteArray();
}

void TestPtyRadio::dispatch() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    SimRadio radio(SimRadio::Setup::Bare);
    radio.registerCommand("RV", [](SimRadio&, const QByteArray&, SimOutput& out) {
        out.send("short;");
        return true;
    });
    radio.registerCommand("rvm", [](SimRadio&, const QByteArray&, SimOutput& out) {
        out.send("long;");
        return true;
    });
    radio.registerCommand("RVX", [](SimRadio&, const QByteArray&, SimOutput&) { return false; });
    SimOutput out;
    for (char c : input)
        radio.receive(quint8(c), out);
    QCOMPARE(out.allBytes(), expected);
}

void TestPtyRadio::rawReceiverComesFirst() {
    SimRadio radio(SimRadio::Setup::Bare);
    radio.registerCommand("A", echoHandler);
    // A block mode that swallows three bytes and then removes itself from inside its own call.
    int swallowed = 0;
    radio.setRawReceiver([&](SimRadio& r, quint8 byte, SimOutput& out) {
        if (byte == '.') {
            out.send(".");
            return true;
        }
        if (++swallowed == 3)
            r.clearRawReceiver();
        return swallowed <= 3;
    });
    // A device ahead of the radio keeps "#" bytes, whatever the radio is doing.
    radio.setInterceptor("hash", [](SimRadio&, quint8 byte, SimOutput& out) {
        if (byte != '#')
            return false;
        out.send("#");
        return true;
    });
    SimOutput out;
    for (char c : QByteArray(".x#yzA1;#"))
        radio.receive(quint8(c), out);
    QCOMPARE(out.allBytes(), QByteArray(".#A1;#"));
    QVERIFY(!radio.hasRawReceiver());
    radio.removeInterceptor("hash");
    out = {};
    for (char c : QByteArray("#A2;"))
        radio.receive(quint8(c), out);
    QCOMPARE(out.allBytes(), QByteArray("?;")); // the "#" now reaches the parser
}

void TestPtyRadio::serialNumberInEeprom() {
    SimRadio radio(SimRadio::Setup::Bare);
    radio.setSerialNumber(0x1234);
    QCOMPARE(radio.eeprom[131][250], quint8(0x12));
    QCOMPARE(radio.eeprom[131][251], quint8(0x34));
    radio.eeprom[131][250] = 0xff;
    QCOMPARE(radio.serialNumber(), 0xff34);
}

// ---- Over the line ----

void TestPtyRadio::roundTrip() {
    QVERIFY(openPort());
    m_port->write("A12;");
    QCOMPARE(readFor(*m_port, 4, 2000), QByteArray("A12;"));
    QCOMPARE(m_line->receivedBytes(), QByteArray("A12;"));
    const auto log = m_line->receivedLog();
    QCOMPARE(log.size(), 4);
    for (int i = 0; i < log.size(); ++i) {
        QVERIFY(log[i].accepted);
        QCOMPARE(log[i].baudSeen, 38400);
        if (i > 0)
            QVERIFY(log[i].usec >= log[i - 1].usec);
    }
    QCOMPARE(m_line->sentBytes(), QByteArray("A12;"));
    m_line->clearReceived();
    QVERIFY(m_line->receivedLog().isEmpty());
}

// Opened without any line settings, the terminal must already pass every byte unchanged both ways:
// no echo, no CR/NL translation, no control characters taken as signals or flow control.
void TestPtyRadio::rawLineBeforeTheProgramSetsIt() {
    m_line->withRadio([](SimRadio& radio) { radio.unknownReply.clear(); });
    const int fd = ::open(m_line->slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QCOMPARE(::write(fd, all.constData(), size_t(all.size())), ssize_t(all.size()));
    QVERIFY(m_line->waitForReceivedCount(256, 2000));
    QCOMPARE(m_line->receivedBytes(), all);

    m_line->sendUnsolicited(all);
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < all.size() + 1 && timer.elapsed() < 500) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buf[512];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
        }
    }
    ::close(fd);
    QCOMPARE(got, all);
    QCOMPARE(m_line->receivedBytes(), all); // nothing echoed back to the radio
}

void TestPtyRadio::reopen() {
    QVERIFY(openPort());
    m_port->write("A1;");
    QCOMPARE(readFor(*m_port, 3, 2000), QByteArray("A1;"));
    m_port->close();
    QVERIFY(openPort(38400));
    m_port->write("A2;");
    QCOMPARE(readFor(*m_port, 3, 2000), QByteArray("A2;"));
    QCOMPARE(m_line->receivedBytes(), QByteArray("A1;A2;"));
}

// Another program's serial lock on a number that is free again (it closed its port a moment
// ago, or it has ended and is not reaped yet) would keep that line from opening: the radio
// takes another number.
void TestPtyRadio::lockedNumberIsPassedOver() {
    int probeMaster = -1, probeSlave = -1;
    char name[256] = {};
    QCOMPARE(::openpty(&probeMaster, &probeSlave, name, nullptr, nullptr), 0);
    const QString lockedPath = QString::fromLocal8Bit(name);
    ::close(probeMaster);
    ::close(probeSlave);
    // The lock as QSerialPort takes it, in the first lock folder it can write.
    QString lockFile;
    for (const QString& folder :
         {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
          QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp")}) {
        const QFileInfo info(folder);
        if (info.isDir() && info.isReadable() && info.isWritable()) {
            lockFile = folder + QStringLiteral("/LCK..") + lockedPath.mid(5).replace(QLatin1Char('/'), '_');
            break;
        }
    }
    QVERIFY(!lockFile.isEmpty());
    QLockFile held(lockFile);
    QVERIFY(held.tryLock());
    PtyRadio line;
    QVERIFY2(line.start(), qPrintable(line.errorString()));
    QVERIFY(line.slavePath() != lockedPath);
    QSerialPort port;
    port.setPortName(line.slavePath());
    port.setBaudRate(38400);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    port.write("QQ;");
    QCOMPARE(readFor(port, 2, 2000), QByteArray("?;"));
}

void TestPtyRadio::programPrintsPathFirst() {
    QProcess sim;
    sim.start(QStringLiteral(Z6_BINARY_DIR "/sim/z6sim"), QStringList());
    QVERIFY2(sim.waitForStarted(5000), qPrintable(sim.errorString()));
    QVERIFY(sim.waitForReadyRead(5000));
    QVERIFY(sim.canReadLine() || sim.waitForReadyRead(2000));
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY2(path.startsWith(QStringLiteral("/dev/")), qPrintable(path));
    QSerialPort port;
    port.setPortName(path);
    port.setBaudRate(38400);
    QVERIFY(port.open(QIODevice::ReadWrite));
    port.write("QQ;");
    QCOMPARE(readFor(port, 2, 2000), QByteArray("?;"));
    port.close();
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
}

void TestPtyRadio::unknownCommandOverTheLine() {
    QVERIFY(openPort());
    m_port->write("QQ;");
    QCOMPARE(readFor(*m_port, 2, 2000), QByteArray("?;"));
}

void TestPtyRadio::wrongRateIsIgnored_data() {
    QTest::addColumn<int>("radioRate");
    QTest::addColumn<int>("portRate");
    QTest::newRow("radio 38400, port 19200") << 38400 << 19200;
    QTest::newRow("radio 38400, port 4800") << 38400 << 4800;
    QTest::newRow("radio 9600, port 38400") << 9600 << 38400;
    QTest::newRow("radio 4800, port 9600") << 4800 << 9600;
}

void TestPtyRadio::wrongRateIsIgnored() {
    QFETCH(int, radioRate);
    QFETCH(int, portRate);
    m_line->withRadio([&](SimRadio& r) { r.baud = radioRate; });
    QVERIFY(openPort(portRate));
    m_port->write("A1;");
    QVERIFY(readFor(*m_port, 1, 300).isEmpty());
    const auto log = m_line->receivedLog();
    QCOMPARE(log.size(), 3);
    for (const auto& rx : log) {
        QVERIFY(!rx.accepted);
        QCOMPARE(rx.baudSeen, portRate);
    }
    QVERIFY(m_line->receivedBytes().isEmpty());

    // Once the port is at the radio's rate the same command is answered.
    QVERIFY(m_port->setBaudRate(radioRate));
    m_port->write("A2;");
    QCOMPARE(readFor(*m_port, 3, 2000), QByteArray("A2;"));
}

void TestPtyRadio::rateSwitch() {
    QVERIFY(openPort(38400));
    m_port->write("SW;");
    QCOMPARE(readFor(*m_port, 3, 2000), QByteArray("SW;"));
    // The radio now listens at 9600 only: the old rate goes unanswered, and what it says at 9600
    // does not reach a port still at 38400.
    m_port->write("A1;");
    QVERIFY(readFor(*m_port, 1, 300).isEmpty());
    m_line->sendUnsolicited("lost;");
    QVERIFY(m_line->waitForIdle(1000));
    QVERIFY(readFor(*m_port, 1, 100).isEmpty());
    QVERIFY(m_port->setBaudRate(9600));
    m_port->write("A2;");
    QCOMPARE(readFor(*m_port, 3, 2000), QByteArray("A2;"));
    QCOMPARE(m_line->receivedBytes(), QByteArray("SW;A2;"));
}

void TestPtyRadio::replyFaults_data() {
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QByteArray>("expected"); // answer to "A1;A2;A3;"
    const char x = char('A' ^ 0x55);
    Faults f;
    QTest::newRow("none") << f << QByteArray("A1;A2;A3;");
    f = {};
    f.dropReplyN = 1;
    QTest::newRow("drop reply 1") << f << QByteArray("A1;A3;");
    f = {};
    f.dropReplyN = 0;
    f.dropReplyCount = 2;
    QTest::newRow("drop replies 0 and 1") << f << QByteArray("A3;");
    f = {};
    f.corruptReplyN = 1;
    QTest::newRow("corrupt reply 1") << f << QByteArray("A1;") + x + "2;A3;";
    f = {};
    f.corruptReplyN = 2;
    f.corruptReplyOffset = -1;
    QTest::newRow("corrupt terminator of reply 2") << f << QByteArray("A1;A2;A3") + char(';' ^ 0x55);
    f = {};
    f.corruptReplyN = 1;
    f.corruptReplyCount = 2;
    QTest::newRow("corrupt replies 1 and 2") << f << QByteArray("A1;") + x + "2;" + x + "3;";
    f = {};
    f.dropByteN = 3;
    QTest::newRow("drop output byte 3") << f << QByteArray("A1;2;A3;");
    f = {};
    f.corruptByteN = 0;
    QTest::newRow("corrupt output byte 0") << f << x + QByteArray("1;A2;A3;");
    f = {};
    f.dropRxByteN = 2;
    QTest::newRow("radio misses the first ';'") << f << QByteArray("A1A2;A3;");
    f = {};
    f.corruptRxByteN = 3;
    QTest::newRow("radio hears a damaged byte") << f << QByteArray("A1;?;A3;");
    f = {};
    f.unsolicited = "UN;";
    QTest::newRow("unsolicited after the next reply") << f << QByteArray("A1;UN;A2;A3;");
}

void TestPtyRadio::replyFaults() {
    QFETCH(Faults, faults);
    QFETCH(QByteArray, expected);
    QVERIFY(openPort());
    // A reply before the faults are set shows that the counting starts at setFaults().
    m_port->write("A0;");
    QCOMPARE(readFor(*m_port, 3, 2000), QByteArray("A0;"));
    m_line->setFaults(faults);
    m_port->write("A1;A2;A3;");
    QCOMPARE(readFor(*m_port, expected.size(), 2000), expected);
    QCOMPARE(readFor(*m_port, 1, 100), QByteArray()); // and nothing more
    QCOMPARE(m_line->receivedBytes(), QByteArray("A0;A1;A2;A3;"));
}

void TestPtyRadio::delays_data() {
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QByteArray>("early"); // what arrives first, and not before earlyMinMs
    QTest::addColumn<int>("earlyMinMs");
    QTest::addColumn<QByteArray>("late"); // the rest, not before lateMinMs
    QTest::addColumn<int>("lateMinMs");
    Faults f;
    f.delayReplyN = 1;
    f.delayMs = 300;
    QTest::newRow("delay reply 1") << f << QByteArray("A1;") << 0 << QByteArray("A2;") << 300;
    f = {};
    f.everyReplyDelayMs = 150;
    QTest::newRow("slow radio") << f << QByteArray("A1;") << 150 << QByteArray("A2;") << 300;
    f = {};
    f.delayByteN = 4;
    f.delayMs = 300;
    QTest::newRow("delay output byte 4") << f << QByteArray("A1;A") << 0 << QByteArray("2;") << 300;
}

void TestPtyRadio::delays() {
    QFETCH(Faults, faults);
    QFETCH(QByteArray, early);
    QFETCH(int, earlyMinMs);
    QFETCH(QByteArray, late);
    QFETCH(int, lateMinMs);
    QVERIFY(openPort());
    m_line->setFaults(faults);
    QElapsedTimer timer;
    timer.start();
    m_port->write("A1;A2;");
    QCOMPARE(readFor(*m_port, early.size(), 2000), early);
    const qint64 earlyMs = timer.elapsed();
    QVERIFY2(earlyMs >= earlyMinMs && earlyMs < earlyMinMs + 150, qPrintable(QString::number(earlyMs)));
    QCOMPARE(readFor(*m_port, late.size(), 2000), late);
    QVERIFY2(timer.elapsed() >= lateMinMs, qPrintable(QString::number(timer.elapsed())));
}

void TestPtyRadio::chunkDelays() {
    // A handler's own pauses count from the previous chunk, so a two-part answer keeps its gap.
    m_line->withRadio([](SimRadio& radio) {
        radio.registerCommand("TWO", [](SimRadio&, const QByteArray&, SimOutput& out) {
            out.send("one;", 100);
            out.send("two;", 200);
            return true;
        });
    });
    QVERIFY(openPort());
    QElapsedTimer timer;
    timer.start();
    m_port->write("TWO;");
    QCOMPARE(readFor(*m_port, 4, 2000), QByteArray("one;"));
    const qint64 first = timer.elapsed();
    QCOMPARE(readFor(*m_port, 4, 2000), QByteArray("two;"));
    const qint64 second = timer.elapsed();
    QVERIFY2(first >= 100 && first < 250, qPrintable(QString::number(first)));
    QVERIFY2(second - first >= 190, qPrintable(QString::number(second - first)));
}

void TestPtyRadio::splitReply() {
    QVERIFY(openPort());
    Faults f;
    f.splitReplies = true;
    f.splitGapMs = 150;
    m_line->setFaults(f);
    m_port->write("A1234;");
    QCOMPARE(readFor(*m_port, 3, 2000), QByteArray("A12"));
    QCOMPARE(readFor(*m_port, 3, 50), QByteArray()); // the second piece is still on its way
    QCOMPARE(readFor(*m_port, 3, 2000), QByteArray("34;"));
}

void TestPtyRadio::silent() {
    QVERIFY(openPort());
    Faults f;
    f.silent = true;
    m_line->setFaults(f);
    m_port->write("A1;");
    QVERIFY(m_line->waitForReceived("A1;", 2000));    // it still arrives...
    QCOMPARE(readFor(*m_port, 1, 300), QByteArray()); // ...but nothing answers
    m_line->setFaults({});
    m_port->write("A2;");
    QCOMPARE(readFor(*m_port, 3, 2000), QByteArray("A2;"));
}

void TestPtyRadio::hangupAfterBytes() {
    QVERIFY(openPort());
    Faults f;
    f.hangupAfterRxBytes = 3;
    m_line->setFaults(f);
    QElapsedTimer timer;
    timer.start();
    m_port->write("A1;A2;");
    // The answer to the third byte never goes out: the line is cut first; the reader fails at once.
    QCOMPARE(readFor(*m_port, 3, 3000), QByteArray());
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(m_line->isHungUp());
    QVERIFY(m_port->error() != QSerialPort::NoError || !m_port->isOpen());
    QCOMPARE(m_line->receivedBytes(), QByteArray("A1;"));
}

void TestPtyRadio::hangupNow() {
    QVERIFY(openPort());
    m_port->write("A1;");
    QCOMPARE(readFor(*m_port, 3, 2000), QByteArray("A1;"));
    m_line->hangup();
    QVERIFY(m_line->isHungUp());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!m_port->waitForReadyRead(3000) || m_port->read(1).isEmpty());
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(m_port->error() != QSerialPort::NoError || !m_port->isOpen());
}

void TestPtyRadio::pacing_data() {
    QTest::addColumn<bool>("paced");
    QTest::newRow("paced") << true;
    QTest::newRow("unpaced") << false;
}

void TestPtyRadio::pacing() {
    QFETCH(bool, paced);
    m_line->setPacing(paced);
    QVERIFY(openPort());

    // To the radio: 384 bytes take 383 byte times between the first and the last arrival.
    const QByteArray block = QByteArray(383, 'z') + ';';
    m_port->write(block);
    QVERIFY(m_line->waitForReceivedCount(384, 3000));
    const auto log = m_line->receivedLog();
    const qint64 inUs = log.last().usec - log.first().usec;
    QCOMPARE(readFor(*m_port, 2, 2000), QByteArray("?;"));

    // From the radio: 384 bytes.
    m_line->clearReceived();
    QElapsedTimer timer;
    timer.start();
    m_port->write("BIG;");
    QCOMPARE(readFor(*m_port, 384, 3000).size(), 384);
    const qint64 outMs = timer.elapsed();

    if (paced) {
        QVERIFY2(inUs >= 95'000 && inUs < 150'000, qPrintable(QString::number(inUs)));
        QVERIFY2(outMs >= 95 && outMs < 250, qPrintable(QString::number(outMs)));
    } else {
        QVERIFY2(inUs < 50'000, qPrintable(QString::number(inUs)));
        QVERIFY2(outMs < 60, qPrintable(QString::number(outMs)));
    }
}

void TestPtyRadio::pacingKeepsTheNominalRate_data() {
    QTest::addColumn<bool>("toRadio");
    QTest::newRow("to the radio") << true;
    QTest::newRow("from the radio") << false;
}

// A long burst takes its nominal time, not a byte time plus the thread's lateness per byte:
// 3840 bytes at 38400 bit/s are one second, each way.
void TestPtyRadio::pacingKeepsTheNominalRate() {
    QFETCH(bool, toRadio);
    m_line->setPacing(true);
    QVERIFY(openPort());
    const double byteMs = 10'000.0 / 38400;
    QElapsedTimer timer;
    double expectedMs = 0;
    if (toRadio) {
        QByteArray burst;
        for (int i = 0; i < 384; ++i)
            burst += "zzzzzzzzz;"; // each answered "?;", which the reader drops
        timer.start();
        m_port->write(burst);
        QVERIFY(m_line->waitForReceivedCount(3840, 3000));
        expectedMs = 3840 * byteMs;
        const auto log = m_line->receivedLog();
        const double spanMs = (log.last().usec - log.first().usec) / 1000.0;
        QVERIFY2(qAbs(spanMs - 3839 * byteMs) < 0.05 * expectedMs, qPrintable(QString::number(spanMs)));
    } else {
        timer.start();
        m_port->write("HUGE;");
        QCOMPARE(readFor(*m_port, 3840, 3000).size(), 3840);
        expectedMs = (5 + 3840) * byteMs;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    QVERIFY2(qAbs(ms - expectedMs) < 0.05 * expectedMs,
             qPrintable(QStringLiteral("%1 ms for %2 ms").arg(ms).arg(expectedMs)));
}

QTEST_GUILESS_MAIN(TestPtyRadio)
#include "tst_ptyradio.moc"
