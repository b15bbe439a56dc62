// The date and time window's OK and Apply after a line cut in the middle of the setting.
// The window holds its operation for its whole life, as its launcher runs it: the press
// that hit the cut says the line was lost and leaves the window open, the clock reader
// finds the line again once it is back (the radio's fields fill, OK and Apply come back),
// and the same button in the same window sets the radio's clock; also when the line that
// comes back is lost again at once.

#include "common/LineCut.h"
#include "mainwindow/Window1Fixture.h"

#include "clock/GetZ6Time.h"
#include "clock/SetTime.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

class TestClockRecovery : public QObject {
    Q_OBJECT
    RadioFixture fx;

    std::tuple<int, int, int, int, int, int> clock() {
        return fx.radio->withRadio([](SimRadio& r) {
            const auto& c = r.clock;
            return std::tuple(c.hour, c.minute, c.second, c.day, c.month, c.year);
        });
    }

    // The radio's clock stopped at 10:20:30 (on the 16th when `day16`), reached through a
    // link that survives a cut, its line held as the clock window's launcher holds it.
    bool startStoppedBehindLink(LineCut& cut, bool day16) {
        const bool started = fx.start([day16](SimRadio& r) {
            r.clock = SimRadio::Clock{};
            r.clock.running = false;
            r.clock.hour = 10;
            r.clock.minute = 20;
            r.clock.second = 30;
            if (day16)
                r.clock.day = 16;
        });
        return started && cut.throughLink(fx) && cut.holdFor(QStringLiteral("Date and time window"));
    }

private slots:
    void init() {
        RadioFixture::setMain();
        Globals::m_Z6Time.clear();
        Globals::m_Z6Date.clear();
        Globals::m_DateMode = QStringLiteral("US");
        SetTime::NowUtcHook = [] { return QDateTime(QDate(2024, 6, 15), QTime(10, 21, 30), Qt::UTC); };
    }
    void cleanup() {
        fx.stop();
        SetTime::NowUtcHook = nullptr;
    }

    // The radio's clock stands at 10:20:30 on 16 June 2024; the computer says 10:21:30 on
    // the 15th. The line is cut two bytes into the setting's second command: OK sets the
    // date first (its first command opens the date entry), Apply the time (its first
    // command selects the seconds). "Twice": the line that comes back is cut again before
    // its first byte reaches the radio (the ";" of the re-open) and comes back by itself a
    // moment later. "Held back": the radio takes nothing for a second from the press on (a
    // loaded machine), so the whole setting is written before the cut, and only the
    // read-back after it finds the line gone.
    void sameButtonAgainAfterACut_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("twice");
        QTest::addColumn<bool>("heldBack");
        QTest::addColumn<QByteArray>("firstCommand");
        QTest::newRow("OK") << true << false << false << QByteArray("MN029;");
        QTest::newRow("Apply") << false << false << false << QByteArray("SWT13;");
        QTest::newRow("OK, cut twice") << true << true << false << QByteArray("MN029;");
        QTest::newRow("Apply, cut twice") << false << true << false << QByteArray("SWT13;");
        QTest::newRow("OK, radio held back") << true << false << true << QByteArray("MN029;");
        QTest::newRow("Apply, radio held back") << false << false << true << QByteArray("SWT13;");
    }
    void sameButtonAgainAfterACut() {
        QFETCH(bool, ok);
        QFETCH(bool, twice);
        QFETCH(bool, heldBack);
        QFETCH(QByteArray, firstCommand);
        LineCut cut;
        QVERIFY(startStoppedBehindLink(cut, true));
        SetTime w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.OkButton->isEnabled(), 5000);
        QTRY_COMPARE(w.Z6Time->text(), QStringLiteral("10:20:30"));
        QTRY_VERIFY(!w.GetZ6TimeThread->isRunning());
        QPushButton* button = ok ? w.OkButton : w.ApplyButton;

        LineCut::cutAfterHeard(*fx.radio, firstCommand, 2);
        std::atomic<bool> holding{false};
        std::thread holder;
        if (heldBack) {
            holder = std::thread([&] {
                fx.radio->withRadio([&](SimRadio&) {
                    holding = true;
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                });
            });
            while (!holding)
                std::this_thread::yield();
        }
        QTest::mouseClick(button, Qt::LeftButton);
        if (holder.joinable())
            holder.join();
        QVERIFY(fx.radio->isHungUp());
        QVERIFY(w.isVisible());
        QCOMPARE(fx.dialogTexts(),
                 QStringList{RadioGuard::LineLostText(QStringLiteral("the setting of the radio's clock"),
                                                      ok ? QStringLiteral("OK") : QStringLiteral("Apply")) +
                             QStringLiteral(" The radio may hold part of the new date and time.")});
        QCOMPARE(clock(), std::tuple(10, 20, 30, 16, 6, 24));
        // While the line is away the reader has nothing to show; it says so once, not at
        // every try: three of its runs meet the line away.
        QTRY_VERIFY(!w.OkButton->isEnabled());
        QSignalSpy runs(w.GetZ6TimeThread, &GetZ6Time::finished);
        QTRY_VERIFY_WITH_TIMEOUT(runs.size() >= 3, 30000);
        QVERIFY(fx.radio->isHungUp());
        QCOMPARE(fx.sink.lines.filter(QStringLiteral("cannot be opened again")).size(), 1);

        QVERIFY(LineCut::back(*fx.radio));
        if (twice)
            LineCut::cutAfter(*fx.radio, 0, 300);
        fx.dialogs.clear();
        QTRY_VERIFY2_WITH_TIMEOUT(button->isEnabled(), qPrintable(fx.sink.lines.join('|')), 5000);
        QVERIFY2(cut.reopened(fx), qPrintable(fx.sink.lines.join('|')));
        if (twice)
            QVERIFY2(fx.sink.lines.filter(QStringLiteral(" was opened again.")).size() >= 2,
                     qPrintable(fx.sink.lines.join('|')));
        // The first reading already comes from the time entry, although the cut setting
        // left the radio in its date entry: a setting from a wrong reading sets a wrong clock.
        QCOMPARE(w.Z6Time->text(), QStringLiteral("10:20:30"));
        QTRY_VERIFY(!w.GetZ6TimeThread->isRunning());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(fx.dialogTexts().isEmpty(), qPrintable(fx.dialogTexts().join('|')));
        QCOMPARE(w.isVisible(), !ok);
        QTRY_COMPARE(clock(), std::tuple(10, 21, 30, 15, 6, 24));
    }

    // A reader run that began while the line was away sent its time entry's command into
    // the cut; the line comes back before the run reads. The radio still shows its date
    // entry (as a cut setting leaves it): the run opens the time entry on the line that is
    // back before it reads, so the date's display is never taken for the time.
    void readingAfterALossComesFromTheTimeEntry() {
        LineCut cut;
        QVERIFY(startStoppedBehindLink(cut, false));
        SetTime w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.OkButton->isEnabled(), 5000);
        w.Timer1->stop();
        QTRY_VERIFY(!w.GetZ6TimeThread->isRunning());
        fx.radio->withRadio([](SimRadio& r) { r.menu = SimRadio::ClockDateMenu; });
        const int lost = RadioGuard::LinesLost();
        fx.radio->hangup();
        QTRY_VERIFY(RadioGuard::LinesLost() > lost);

        w.GetZ6TimeThread->start(); // its first exchanges find the line away
        QVERIFY(w.GetZ6TimeThread->isRunning());
        QVERIFY(LineCut::back(*fx.radio));
        QTRY_VERIFY_WITH_TIMEOUT(!w.GetZ6TimeThread->isRunning(), 5000);
        QVERIFY(w.GetZ6TimeThread->timeValid());
        QCOMPARE(Globals::m_Z6Time, QStringLiteral("10:20:30"));
        QVERIFY2(cut.reopened(fx), qPrintable(fx.sink.lines.join('|')));
    }
};

QTEST_MAIN(TestClockRecovery)
#include "tst_clockrecovery.moc"
