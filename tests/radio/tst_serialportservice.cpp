// The serial port service over the real QSerialPort path, against the simulated radio
// on a pseudo-terminal: write, flush, look-ahead, the wait primitive, baud changes seen
// by the radio, and a cut line.

#include "radio/SerialPortService.h"

#include "PtyRadio.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

class TestSerialPortService : public QObject {
    Q_OBJECT
    PtyRadio* m_radio = nullptr;
    SerialPortService& port = SerialPortService::instance();

    void openAt(int baud) {
        port.SetBaudRate(baud);
        port.SetPort(m_radio->slavePath());
        QVERIFY2(port.Open(), qPrintable(port.LastError()));
    }

private slots:
    void init() {
        m_radio = new PtyRadio;
        m_radio->withRadio([](SimRadio& r) {
            // A reply after a pause the radio chooses: "PING<ms>;" answers "PONG;" after <ms>.
            r.registerCommand("PING", [](SimRadio&, const QByteArray& cmd, SimOutput& out) {
                out.send("PONG;", cmd.mid(4, cmd.size() - 5).toInt());
                return true;
            });
        });
        QVERIFY(m_radio->start());
        openAt(38400);
    }
    void cleanup() {
        port.Close();
        delete m_radio;
        m_radio = nullptr;
    }

    void writeAndWaitForReply() {
        port.Write(QByteArray("PING0;"));
        QVERIFY(port.WaitForTerminator(';', 1000));
        QCOMPARE(port.LookAhead(), QByteArray("PONG;")); // look-ahead leaves the data
        QCOMPARE(port.Read(1), QByteArray("P"));
        QCOMPARE(port.ReadAll(), QByteArray("ONG;"));
        QCOMPARE(port.ReadAll(), QByteArray());
        QCOMPARE(m_radio->receivedBytes(), QByteArray("PING0;"));
    }

    void waitReturnsWhenDataArrivesNotAtTimeout() {
        QElapsedTimer t;
        t.start();
        port.Write(QByteArray("PING50;"));
        QVERIFY(port.WaitForTerminator(';', 2000));
        const qint64 ms = t.elapsed();
        QVERIFY2(ms >= 45 && ms < 400, qPrintable(QString::number(ms)));
    }

    void waitTimesOutWhenNothingComes() {
        QElapsedTimer t;
        t.start();
        QVERIFY(!port.WaitForData(120));
        QVERIFY(t.elapsed() >= 115);
        QVERIFY(!port.WaitForTerminator(';', 50));
    }

    void flushDropsReceivedButSendsWritten() {
        port.Write(QByteArray("PING0;"));
        QVERIFY(port.WaitForTerminator(';', 1000));
        port.Flush();
        QCOMPARE(port.BytesAvailable(), qint64(0));
        port.Write(QByteArray("PING0;"));
        port.Flush(); // written text still goes out
        QVERIFY(m_radio->waitForReceived("PING0;PING0;", 1000));
    }

    void radioIgnoresBytesAtAnotherRate() {
        port.SetBaudRate(19200);
        QVERIFY(port.Reset());
        port.Write(QByteArray("PING0;"));
        QVERIFY(!port.WaitForData(150));
        const auto log = m_radio->receivedLog();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.last().baudSeen, 19200);
        QVERIFY(!log.last().accepted);
        port.SetBaudRate(38400);
        QVERIFY(port.Reset());
        port.Write(QByteArray("PING0;"));
        QVERIFY(port.WaitForTerminator(';', 1000));
    }

    void cutLineEndsTheWaitWithAnError() {
        port.Write(QByteArray("PING500;"));
        QTimer::singleShot(50, [this] { m_radio->hangup(); });
        QElapsedTimer t;
        t.start();
        QVERIFY(!port.WaitForTerminator(';', 3000));
        QVERIFY2(t.elapsed() < 2500, "a cut line must not wait out the whole time-out");
        QVERIFY(port.LineLost());
    }

    void openFailsOnMissingDevice() {
        port.Close();
        port.SetPort(QStringLiteral("/dev/does-not-exist-z6"));
        QVERIFY(!port.Open());
        QVERIFY(!port.LastError().isEmpty());
        QVERIFY(!port.WaitForData(10));
    }
};

QTEST_GUILESS_MAIN(TestSerialPortService)
#include "tst_serialportservice.moc"
