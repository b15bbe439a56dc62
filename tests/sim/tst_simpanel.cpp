// The simulated radio's front panel, typed on z6sim's standard input: what the wizards ask
// the owner to do on the radio (TX TEST off to TX NORM, stop transmitting, a key) changes
// what the radio then tells the program.

#include "SimPanel.h"
#include "SimRadio.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QTest>

namespace {
// Tests the same mask that the end-to-end test looks for in the first data byte of the "IC" reply.
bool txTest(const SimRadio& r) {
    return r.rxcal.icon[0] & SimRadio::RxCal::IcTxTest;
}
} // namespace

// Covers the panel twice: the table calls SimPanel::run() on a radio of its own, with no process
// or line, and the last test types into a running z6sim and asks over the serial port. No state is
// kept between tests.
class TestSimPanel : public QObject {
    Q_OBJECT
private slots:
    void commands_data() {
        QTest::addColumn<bool>("txTestBefore");
        QTest::addColumn<bool>("tuningBefore");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("txTestAfter");
        QTest::addColumn<bool>("tuningAfter");
        QTest::addColumn<QString>("answerHas");
        QTest::newRow("TX TEST off") << true << false << "txtest off" << false << false << "TX NORM";
        // Outer spaces, capitals and the joined spelling must all be accepted.
        QTest::newRow("TX NORM") << true << false << "  TXNORM " << false << false << "TX NORM";
        QTest::newRow("TX TEST on") << false << false << "txtest on" << true << false << "TX TEST";
        QTest::newRow("TX TEST key held") << false << false << "hold 18" << true << false << "TX TEST";
        QTest::newRow("stop transmitting") << false << true << "rx" << false << false << "receiving";
        // Both flags start on and must stay on: asking for the status changes nothing.
        QTest::newRow("status") << true << true << "status" << true << true << "transmitting";
        // Starts with TX TEST on, so a bad argument taken as "off" would show up as a changed
        // flag.
        QTest::newRow("bad argument")
            << true << false << "txtest maybe" << true << false << "\"on\" or \"off\"";
        QTest::newRow("bad key") << false << false << "hold x" << false << false << "0 to 99";
        QTest::newRow("unknown") << false << false << "reboot" << false << false << "help";
        QTest::newRow("help") << false << false << "help" << false << false << "txtest on|off";
    }
    void commands() {
        QFETCH(bool, txTestBefore);
        QFETCH(bool, tuningBefore);
        QFETCH(QString, typed);
        QFETCH(bool, txTestAfter);
        QFETCH(bool, tuningAfter);
        QFETCH(QString, answerHas);
        SimRadio r;
        // The bit is only set here; rows that start with false rely on a new SimRadio having it
        // clear.
        if (txTestBefore)
            r.rxcal.icon[0] |= SimRadio::RxCal::IcTxTest;
        r.txcal.tuning = tuningBefore;
        r.txcal.ignoredStops = -1; // the program's "RX;" would not end it; the key does
        const QString answer = SimPanel::run(r, typed);
        QVERIFY2(answer.contains(answerHas), qPrintable(answer));
        QCOMPARE(txTest(r), txTestAfter);
        QCOMPARE(r.txcal.tuning, tuningAfter);
    }

    // Through z6sim's standard input: the radio's icon reply shows TX TEST, then TX NORM.
    void typedOnTheProgramsInput() {
        QProcess sim;
        sim.start(QStringLiteral(Z6_BINARY_DIR "/sim/z6sim"), QStringList());
        QVERIFY2(sim.waitForStarted(5000), qPrintable(sim.errorString()));
        QVERIFY(sim.canReadLine() || sim.waitForReadyRead(5000));
        const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QSerialPort port;
        port.setPortName(path);
        port.setBaudRate(38400);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        // Returns the first byte after "IC", or -1 if no 8-byte reply came within about 3 seconds.
        // Leftover input is dropped first so an older reply is not counted. The quint8 cast keeps
        // a byte such as 0x80 at 128; as a signed char it would be negative and look like a
        // failure.
        auto icon = [&port]() -> int {
            port.readAll();
            port.write("IC;");
            QByteArray reply;
            QElapsedTimer t;
            t.start();
            while (!reply.endsWith(';') && t.elapsed() < 3000)
                if (port.waitForReadyRead(100))
                    reply += port.readAll();
            return reply.size() == 8 && reply.startsWith("IC") ? quint8(reply.at(2)) : -1;
        };
        const int before = icon();
        // Must come before the mask test: -1 has every bit set.
        QVERIFY(before >= 0);
        QVERIFY(!(before & SimRadio::RxCal::IcTxTest));
        sim.write("txtest on\n");
        // Standard input and the serial line are separate channels with no order between them, so
        // the query is repeated until the change shows.
        QTRY_VERIFY(icon() & SimRadio::RxCal::IcTxTest);
        sim.write("txnorm\n");
        QTRY_VERIFY(!(icon() & SimRadio::RxCal::IcTxTest));
        QByteArray answers;
        // Each read empties the error channel, so the pieces are added up across retries; an
        // answer split between two reads is still found.
        QTRY_VERIFY((answers += sim.readAllStandardError()).contains("TX NORM"));
        port.close();
        // On Unix this sends SIGTERM, which z6sim is expected to turn into an exit with code 0.
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
    }
};

// No window is needed: QProcess and QSerialPort work with a core application.
QTEST_GUILESS_MAIN(TestSimPanel)
#include "tst_simpanel.moc"
