// The serial port service over the real QSerialPort path, against the simulated radio
// on a pseudo-terminal: write, flush, look-ahead, the wait primitive, baud changes seen
// by the radio, and a cut line; each case holds an operation and talks through its line.
// Without an operation held the line reaches nothing.

#include "app/Globals.h"
#include "radio/RadioGuard.h"
#include "radio/SerialPortService.h"

#include "PtyRadio.h"
#include "common/RadioAtWork.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class TestSerialPortService : public QObject {
    Q_OBJECT
    PtyRadio* m_radio = nullptr;
    SerialPortService& port = SerialPortService::instance();
    std::unique_ptr<RadioGuard> m_operation;
    RadioLine& line = RadioGuard::HeldLine();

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
        m_operation = std::make_unique<RadioGuard>(QStringLiteral("Port test"));
        QVERIFY(m_operation->held());
    }
    void cleanup() {
        m_operation.reset();
        port.Close();
        delete m_radio;
        m_radio = nullptr;
    }

    void writeAndWaitForReply() {
        line.Write(QByteArray("PING0;"));
        QVERIFY(line.WaitForTerminator(';', 1000));
        QCOMPARE(line.LookAhead(), QByteArray("PONG;")); // look-ahead leaves the data
        QCOMPARE(line.Read(1), QByteArray("P"));
        QCOMPARE(line.ReadAll(), QByteArray("ONG;"));
        QCOMPARE(line.ReadAll(), QByteArray());
        QCOMPARE(m_radio->receivedBytes(), QByteArray("PING0;"));
    }

    void waitReturnsWhenDataArrivesNotAtTimeout() {
        QElapsedTimer t;
        t.start();
        line.Write(QByteArray("PING50;"));
        QVERIFY(line.WaitForTerminator(';', 2000));
        const qint64 ms = t.elapsed();
        QVERIFY2(ms >= 45 && ms < 400, qPrintable(QString::number(ms)));
    }

    void waitTimesOutWhenNothingComes() {
        QElapsedTimer t;
        t.start();
        QVERIFY(!line.WaitForData(120));
        QVERIFY(t.elapsed() >= 115);
        QVERIFY(!line.WaitForTerminator(';', 50));
    }

    void flushDropsReceivedButSendsWritten() {
        line.Write(QByteArray("PING0;"));
        QVERIFY(line.WaitForTerminator(';', 1000));
        line.Flush();
        QCOMPARE(line.BytesAvailable(), qint64(0));
        line.Write(QByteArray("PING0;"));
        line.Flush(); // written text still goes out
        QVERIFY(m_radio->waitForReceived("PING0;PING0;", 1000));
    }

    void radioIgnoresBytesAtAnotherRate() {
        QVERIFY(line.SetBaudRate(19200));
        QVERIFY(line.Reset());
        line.Write(QByteArray("PING0;"));
        QVERIFY(!line.WaitForData(150));
        const auto log = m_radio->receivedLog();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.last().baudSeen, 19200);
        QVERIFY(!log.last().accepted);
        QVERIFY(line.SetBaudRate(38400));
        QVERIFY(line.Reset());
        line.Write(QByteArray("PING0;"));
        QVERIFY(line.WaitForTerminator(';', 1000));
    }

    void cutLineEndsTheWaitWithAnError() {
        line.Write(QByteArray("PING500;"));
        QTimer::singleShot(50, [this] { m_radio->hangup(); });
        QElapsedTimer t;
        t.start();
        QVERIFY(!line.WaitForTerminator(';', 3000));
        QVERIFY2(t.elapsed() < 2500, "a cut line must not wait out the whole time-out");
        QVERIFY(port.LineLost());
    }

    // A stray exchange, made while no operation holds the line, must not reach the port:
    // every exchange function does nothing, says so in the verbose log, and the radio sees
    // no byte. The same calls work again once an operation holds the line.
    void exchangeWithoutOperationReachesNothing() {
        line.Write(QByteArray("PING0;"));
        QVERIFY(line.WaitForTerminator(';', 1000)); // a reply waits unread in the port
        const QByteArray before = m_radio->receivedBytes();
        const qint64 written = port.BytesWritten();
        m_operation.reset();
        QVERIFY(!RadioLine::Held());
        QStringList log;
        struct Log : StatusSink {
            QStringList* lines;
            void SetStatus() override { *lines << Globals::m_StatusMsg; }
            void ShowLogEnd() override {}
        } sink;
        sink.lines = &log;
        Globals::setStatusSink(&sink);
        Globals::m_Verbose = true;
        QByteArray got;
        const QList<QPair<const char*, std::function<bool()>>> calls{
            {"Write", [&] { return line.Write(QByteArray("PING0;")); }},
            {"XmitWait", [&] { return line.XmitWait(100); }},
            {"Flush", [&] { return line.Flush(); }},
            {"DrainUntilQuiet", [&] { return line.DrainUntilQuiet(5, 20); }},
            {"ReadUntil",
             [&] { return line.ReadUntil(got, 50, [](const QByteArray& b) { return !b.isEmpty(); }); }},
            {"ReadThrough", [&] { return line.ReadThrough(got, ';', 50); }},
            {"ReadByte", [&] { return !line.ReadByte(50).isEmpty(); }},
            {"ReadByteWithin", [&] { return !line.ReadByteWithin(50).isEmpty(); }},
            {"LookAhead", [&] { return !line.LookAhead().isEmpty(); }},
            {"Read", [&] { return !line.Read(1).isEmpty(); }},
            {"ReadAll", [&] { return !line.ReadAll().isEmpty(); }},
            {"BytesAvailable", [&] { return line.BytesAvailable() > 0; }},
            {"WaitForData", [&] { return line.WaitForData(20); }},
            {"WaitForTerminator", [&] { return line.WaitForTerminator(';', 20); }},
            {"ReadUntilQuiet", [&] { return line.ReadUntilQuiet(got, 20, 10, 50); }},
            {"Pause", [&] { return line.Pause(1); }},
            {"SetBaudRate", [&] { return line.SetBaudRate(19200); }},
            {"Reset", [&] { return line.Reset(); }},
            {"Request under a held guard",
             [&] {
                 RadioRequest r;
                 r.command = "PING0;";
                 r.underHeldGuard = true;
                 return RadioLine::Request(r, nullptr, [](const RadioReply&) {});
             }},
        };
        for (const auto& [name, call] : calls) {
            log.clear();
            QVERIFY2(!call(), name);
            QVERIFY2(log.size() == 1 && log.first().contains(QLatin1String("no operation holds the line")),
                     name);
        }
        Globals::m_Verbose = false;
        Globals::setStatusSink(nullptr);
        QVERIFY(got.isEmpty());
        QCOMPARE(port.BytesWritten(), written); // not one byte more handed to the line
        QCOMPARE(m_radio->receivedBytes(), before);
        QCOMPARE(port.BaudRate(), 38400);
        // The reply left in the port is still there for the next operation.
        m_operation = std::make_unique<RadioGuard>(QStringLiteral("Port test"));
        QCOMPARE(line.ReadAll(), QByteArray("PONG;"));
    }

    // One wait scale, applied in one place, reaches every way of waiting for the radio: the
    // answer time-outs of the reads and of the callback request, and the fixed pauses
    // (and the intervals that timer-driven engines take from ScaledMs).
    void oneScaleForEveryWait_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("a tenth") << 0.1;
        QTest::newRow("a quarter") << 0.25;
    }
    void oneScaleForEveryWait() {
        QFETCH(double, scale);
        SerialPortService::SetWaitScaleForTests(scale);
        const int nominal = 2000;
        const int expected = int(nominal * scale);
        QCOMPARE(RadioLine::ScaledMs(nominal), expected);
        QCOMPARE(line.AnswerTimeoutMs(nominal), expected);
        QCOMPARE(line.AnswerTimeoutMs(500, 0), qMax(int(500 * scale), 100)); // never below the margin
        auto lasted = [](const std::function<void()>& wait) {
            QElapsedTimer t;
            t.start();
            wait();
            return int(t.elapsed());
        };
        QByteArray got;
        const QList<QPair<const char*, std::function<void()>>> waits{
            {"ScaledPause", [&] { line.ScaledPause(nominal); }},
            {"ReadUntil",
             [&] { line.ReadUntil(got, nominal, [](const QByteArray& b) { return !b.isEmpty(); }); }},
            {"ReadThrough", [&] { line.ReadThrough(got, ';', nominal); }},
            {"ReadByte", [&] { line.ReadByte(nominal); }},
            {"Request",
             [&] {
                 m_operation.reset(); // a request is an operation of its own
                 RadioRequest r;
                 r.timeoutMs = nominal; // only listens: the radio says nothing
                 bool ended = false;
                 QVERIFY(RadioLine::Request(r, nullptr, [&](const RadioReply& reply) {
                     QCOMPARE(reply.status, RadioReply::TimedOut);
                     ended = true;
                 }));
                 QTRY_VERIFY_WITH_TIMEOUT(ended, nominal * 2);
                 m_operation = std::make_unique<RadioGuard>(QStringLiteral("Port test"));
             }},
        };
        // A wait never ends before its scaled time. It ends well short of the time it would
        // have taken without the scale: a loaded machine may add hundreds of milliseconds to
        // any wait, so the bound lies halfway between the scaled and the nominal time, far
        // above what load adds and far below a wait that missed the scale.
        const int bound = expected + (nominal - expected) / 2;
        for (const auto& [name, wait] : waits) {
            const int ms = lasted(wait);
            QVERIFY2(ms >= expected - 2 && ms < bound,
                     qPrintable(QStringLiteral("%1 waited %2 ms, not %3 (at most %4)")
                                    .arg(QLatin1String(name))
                                    .arg(ms)
                                    .arg(expected)
                                    .arg(bound)));
        }
        QVERIFY(got.isEmpty());
        SerialPortService::SetWaitScaleForTests(-1.0);
    }

    // A shortened wait sees the simulated radio's state: a radio whose thread is held back
    // (a loaded machine) still answers it, and one whose answer is not due yet ends it
    // before that answer is sent.
    void shortenedWaitSeesTheRadioAtWork() {
        SerialPortService::SetWaitScaleForTests(0.01);
        SerialPortService::SetAnswerMarginForTests(0);
        RadioAtWork atWork(*m_radio);
        std::atomic<bool> heldBack{false};
        std::thread holder([&] {
            m_radio->withRadio([&](SimRadio&) {
                heldBack = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            });
        });
        while (!heldBack)
            std::this_thread::yield();
        line.Write(QByteArray("PING0;"));
        QByteArray got;
        const bool answered = line.ReadThrough(got, ';', 2000); // 20 ms
        holder.join();
        QVERIFY(answered);
        QCOMPARE(got, QByteArray("PONG;"));

        line.Write(QByteArray("PING400;"));
        got.clear();
        QVERIFY(!line.ReadThrough(got, ';', 2000));
        QCOMPARE(m_radio->sentBytes(), QByteArray("PONG;")); // the second was not sent yet
        SerialPortService::SetAnswerMarginForTests(-1);
        SerialPortService::SetWaitScaleForTests(-1.0);
    }

    void openFailsOnMissingDevice() {
        port.Close();
        port.SetPort(QStringLiteral("/dev/does-not-exist-z6"));
        QVERIFY(!port.Open());
        QVERIFY(!port.LastError().isEmpty());
        QVERIFY(!line.WaitForData(10));
    }
};

QTEST_GUILESS_MAIN(TestSerialPortService)
#include "tst_serialportservice.moc"
