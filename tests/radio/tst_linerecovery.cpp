// How a cut line is found again, through the real serial path against a simulated radio
// whose line is cut and comes back on the same device path: the step that hit the cut
// sends nothing more, even when the line is back before it ends; the next step's first
// exchange (whatever it is) opens the line again once, says so, and ends the command the
// radio was cut off in; a line that stays away is reported once; nothing outside a held
// operation opens it again; the rate sensing over a cut line changes nothing it knows.

#include "common/LineCut.h"

#include "radio/RadioState.h"

#include <QTest>
#include <QTimer>

class TestLineRecovery : public QObject {
    Q_OBJECT
    RadioFixture f;
    LineCut* cut = nullptr;

    static RadioLine& line() { return RadioLine::instance(); }

    // The radio's line cut (its device path gone) and noticed by the program.
    void cutNow() {
        f.radio->hangup();
        QTRY_VERIFY(f.port.LineLost());
    }
    QStringList reopenFailures() const {
        return f.sink.lines.filter(QStringLiteral("cannot be opened again"));
    }

private slots:
    void init() {
        QVERIFY(f.start());
        RadioFixture::setMain();
        cut = new LineCut;
        QVERIFY(cut->throughLink(f));
    }
    void cleanup() {
        delete cut;
        cut = nullptr;
        f.stop();
    }

    // Each way an exchange begins finds the line again when its step begins after the cut.
    void firstExchangeOfTheNextStepReopens_data() {
        QTest::addColumn<int>("first"); // 0 write, 1 flush and read, 2 read alone, 3 callback request
        QTest::newRow("write") << 0;
        QTest::newRow("flush, then read") << 1;
        QTest::newRow("read") << 2;
        QTest::newRow("callback request") << 3;
    }
    void firstExchangeOfTheNextStepReopens() {
        QFETCH(int, first);
        QVERIFY(cut->holdFor(QStringLiteral("Tool")));
        cutNow();
        QVERIFY(LineCut::back(*f.radio));
        f.sink.lines.clear();
        RadioGuard::Step step(QStringLiteral("Press"));
        QVERIFY(step);
        QVERIFY(!f.port.LineLost()); // this step has not met the cut
        bool answered = false;
        switch (first) {
        case 0:
            line().Write(QByteArrayLiteral("RVM;"));
            QVERIFY(f.radio->waitForReceived("RVM;", 2000));
            answered = true;
            break;
        case 1: {
            line().Flush();
            line().Write(QByteArrayLiteral("RVM;"));
            QByteArray reply;
            answered = line().ReadThrough(reply, ';', 1000) && reply.startsWith("RVM");
            break;
        }
        case 2: {
            // Something the radio says by itself, a while after the line is back.
            const RealWaits real;
            QTimer::singleShot(300, [this] { f.radio->sendUnsolicited("RVM04.60;"); });
            QByteArray reply;
            answered = line().ReadThrough(reply, ';', 2000) && reply == "RVM04.60;";
            break;
        }
        case 3: {
            RadioRequest r;
            r.what = QStringLiteral("Poll");
            r.command = "RVM;";
            r.underHeldGuard = true;
            QVERIFY(RadioLine::Request(r, nullptr, [&](const RadioReply& reply) {
                answered = reply.status == RadioReply::Answered && reply.bytes.contains("RVM");
            }));
            QTRY_VERIFY(answered);
            break;
        }
        }
        QVERIFY(answered);
        QVERIFY(!step.lineLost());
        QVERIFY(RadioGuard::LineWasLost()); // the operation met the cut
        QCOMPARE(f.sink.lines.size(), 1);
        QVERIFY(cut->reopened(f));
        // A ";" went first: what the radio had of a command before the cut is ended.
        QVERIFY(f.radio->receivedBytes().startsWith(";"));
    }

    // The step that hit the cut stops: with the line back before it ends, nothing more of
    // it reaches the radio, it says the line was lost, and only the next step reopens.
    void stepThatHitTheCutSendsNothingMore() {
        QVERIFY(cut->holdFor(QStringLiteral("Tool")));
        {
            RadioGuard::Step step(QStringLiteral("Press"));
            line().Write(QByteArrayLiteral("RVM;"));
            QByteArray reply;
            QVERIFY(line().ReadThrough(reply, ';', 1000));
            cutNow();
            QVERIFY(LineCut::back(*f.radio));
            f.radio->clearReceived();
            line().Flush();
            const qint64 written = f.port.BytesWritten();
            line().Write(QByteArrayLiteral("RVD;"));
            QVERIFY(!line().ReadThrough(reply, ';', 200));
            QVERIFY(f.port.LineLost());
            QVERIFY(step.lineLost());
            QCOMPARE(f.port.BytesWritten(), written);
            QCOMPARE(f.radio->receivedBytes(), QByteArray());
            QVERIFY(!cut->reopened(f));
        }
        RadioGuard::Step next(QStringLiteral("Press again"));
        QVERIFY(!next.lineLost());
        QVERIFY(!f.port.LineLost());
        line().Write(QByteArrayLiteral("RVD;"));
        QVERIFY(f.radio->waitForReceived("RVD;", 2000));
        QVERIFY(cut->reopened(f));
    }

    // A put-back inside the step that hit the cut is a step of its own: it finds the line
    // again, and the step around it still counts the loss.
    void putBackInsideTheStepReopens() {
        QVERIFY(cut->holdFor(QStringLiteral("Tool")));
        RadioGuard::Step step(QStringLiteral("Press"));
        cutNow();
        QVERIFY(LineCut::back(*f.radio));
        line().Write(QByteArrayLiteral("EW0;"));
        QVERIFY(!cut->reopened(f));
        {
            const RadioGuard::Step putBack;
            QVERIFY(!f.port.LineLost());
            line().Write(QByteArrayLiteral("RVM;"));
            QVERIFY(f.radio->waitForReceived("RVM;", 2000));
        }
        QVERIFY(cut->reopened(f));
        QVERIFY(step.lineLost());
        QVERIFY(!f.radio->receivedBytes().contains("EW0;"));
    }

    // A line that stays away: each step tries once, the log says so once.
    void lineThatStaysAwayIsReportedOnce() {
        QVERIFY(cut->holdFor(QStringLiteral("Tool")));
        cutNow();
        for (int press = 0; press < 3; ++press) {
            RadioGuard::Step step(QStringLiteral("Press"));
            line().Write(QByteArrayLiteral("RVM;"));
            line().Write(QByteArrayLiteral("RVD;"));
            QVERIFY(step.lineLost());
            QVERIFY(f.port.LineLost());
            QVERIFY(f.port.IsOpen()); // cut, not closed: the next step tries again
        }
        QCOMPARE(reopenFailures().size(), 1);
        QVERIFY(LineCut::back(*f.radio));
        RadioGuard::Step step(QStringLiteral("Press"));
        line().Write(QByteArrayLiteral("RVM;"));
        QVERIFY(f.radio->waitForReceived("RVM;", 2000));
        QVERIFY(cut->reopened(f));
    }

    // Outside any held operation nothing opens the line again (nor reaches it).
    void nothingReopensOutsideAnOperation() {
        cutNow();
        QVERIFY(LineCut::back(*f.radio));
        const qint64 written = f.port.BytesWritten();
        line().Write(QByteArrayLiteral("RVM;"));
        QVERIFY(f.port.LineLost());
        QVERIFY(f.sink.lines.isEmpty());
        QCOMPARE(f.port.BytesWritten(), written);
        QCOMPARE(f.radio->receivedBytes(), QByteArray());
    }

    // Sensing the radio over a cut line: the radio is not taken for silent (its revisions
    // and the port's rate stay), so the next step talks to it at the rate it has.
    void sensingOverACutLineKeepsWhatIsKnown() {
        QVERIFY(cut->holdFor(QStringLiteral("Tool")));
        Globals::m_dwMcuRevision = 460;
        {
            RadioGuard::Step step(QStringLiteral("Press"));
            cutNow();
            QVERIFY(!RadioState::Refresh(10));
        }
        QCOMPARE(Globals::m_dwMcuRevision, qint64(460));
        QVERIFY(RadioState::IsMain());
        QCOMPARE(f.port.BaudRate(), 38400);
        QVERIFY(LineCut::back(*f.radio));
        RadioGuard::Step step(QStringLiteral("Press"));
        QVERIFY(RadioState::Refresh(10));
        QCOMPARE(Globals::m_strMcuRevision, QStringLiteral("04.60"));
    }
};

QTEST_MAIN(TestLineRecovery)
#include "tst_linerecovery.moc"
