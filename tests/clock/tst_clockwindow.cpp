// The date and time window against the simulated radio's clock and menus: the open
// sequence, the readings in both date orders, the setting sequences and what the radio's
// clock holds after them, replies that are not a reading, a close during a setting, and
// the launch from the Configuration tab.

#include "mainwindow/Window1Fixture.h"
#include "radio/RadioFixture.h"

#include "clock/GetZ6Time.h"
#include "clock/SetTime.h"
#include "radio/RadioGuard.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

struct ClockState {
    int hour, minute, second, day, month, year;
    bool operator==(const ClockState&) const = default;
};

ClockState clockOf(PtyRadio& radio) {
    return radio.withRadio([](SimRadio& r) {
        const auto& c = r.clock;
        return ClockState{c.hour, c.minute, c.second, c.day, c.month, c.year};
    });
}

char* toString(const ClockState& c) {
    return QTest::toString(QStringLiteral("%1:%2:%3 %4/%5/%6")
                               .arg(c.hour)
                               .arg(c.minute)
                               .arg(c.second)
                               .arg(c.day)
                               .arg(c.month)
                               .arg(c.year));
}

} // namespace

Q_DECLARE_METATYPE(ClockState)

class TestClockWindow : public QObject {
    Q_OBJECT
    RadioFixture fx;
    std::unique_ptr<RadioGuard> guard;

    // A radio whose clock stands still at 10:20:30 on 15 June 2024.
    bool startRadio(bool eu = false, const QByteArray& z6Mode = "0") {
        fx.holdOperation = false; // the test holds the window's operation itself
        return fx.start([=](SimRadio& r) {
            r.clock = SimRadio::Clock{};
            r.clock.running = false;
            r.clock.hour = 10;
            r.clock.minute = 20;
            r.clock.second = 30;
            r.clock.euOrder = eu;
            r.z6Mode = z6Mode;
        });
    }

    // Forgets what the radio has heard so far once every byte written has reached it (a
    // reader's request may still be on its way): what it hears from here on is the case's.
    void clearHeard() {
        if (!fx.settled())
            qWarning("Not every byte written reached the radio");
        fx.radio->clearReceived();
    }

    // Opens the window and waits for its first reading.
    std::unique_ptr<SetTime> open(bool waitForReading = true) {
        auto w = std::make_unique<SetTime>();
        w->show();
        if (waitForReading) {
            [&] { QTRY_VERIFY_WITH_TIMEOUT(w->OkButton->isEnabled(), 5000); }();
            [&] { QTRY_VERIFY_WITH_TIMEOUT(!w->Z6Date->text().isEmpty(), 5000); }();
        }
        return w;
    }

    QByteArray received() { return fx.radio->receivedBytes(); }
    static QColor colourOf(const QLabel* l) { return l->palette().color(QPalette::WindowText); }
    static inline const QColor kGreen{0, 128, 0}, kRed{255, 0, 0};

    // Until the clock is set, the radio's time entry shows 10:10:30 for its 10:20:30: a
    // reading damaged on its way, ten minutes off.
    void damageTheReading() {
        fx.radio->withRadio([](SimRadio& r) {
            r.clock.timeDisplayUntilSet = "@@10\xb1"
                                          "0\xb3"
                                          "0";
        });
    }

private slots:
    void init() {
        RadioFixture::setMain();
        Globals::m_Z6Time.clear();
        Globals::m_Z6Date.clear();
        Globals::m_DateMode = QStringLiteral("US");
        SetTime::NowUtcHook = [] { return QDateTime(QDate(2024, 6, 15), QTime(10, 21, 30), Qt::UTC); };
        guard = std::make_unique<RadioGuard>(QStringLiteral("Date and time window"));
    }
    void cleanup() {
        guard.reset();
        fx.stop();
        SetTime::NowUtcHook = nullptr;
    }

    // Opening: the command-mode query and switch, the date order, the date, the time
    // entry; the readings in the radio's own order; a close gives the mode back.
    void openReadAndCancel_data() {
        QTest::addColumn<bool>("eu");
        QTest::addColumn<QString>("date");
        QTest::newRow("US") << false << "06/15/24";
        QTest::newRow("EU") << true << "15/06/24";
    }
    void openReadAndCancel() {
        QFETCH(bool, eu);
        QFETCH(QString, date);
        QVERIFY(startRadio(eu));
        auto w = open();
        QVERIFY(received().startsWith("z6;Z61;mn030;DS;mn255;mn029;DS;mn255;mn073;DS;"));
        QCOMPARE(Globals::m_DateMode, eu ? QStringLiteral("EU") : QStringLiteral("US"));
        QTRY_COMPARE(w->Z6Time->text(), QStringLiteral("10:20:30"));
        QCOMPARE(w->Z6Date->text(), date);
        QCOMPARE(w->PCTime->text(), QStringLiteral("10:21:30"));
        QVERIFY(w->ApplyButton->isEnabled());
        QCOMPARE(fx.radio->withRadio([](SimRadio& r) { return r.z6Mode; }), QByteArray("1"));
        QCOMPARE(w->Timer1->interval(), 500);

        clearHeard();
        QTest::mouseClick(w->CancelButton, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QVERIFY(fx.radio->waitForReceived("MN255;", 2000));
        QVERIFY(received().endsWith("Z60;MN255;"));
        QCOMPARE(fx.radio->withRadio([](SimRadio& r) { return std::pair(r.z6Mode, r.menu); }),
                 std::pair(QByteArray("0"), -1));
    }

    // A radio in mode 1 already is left in it.
    void modeOneIsLeftAlone() {
        QVERIFY(startRadio(false, "1"));
        auto w = open();
        QVERIFY(received().startsWith("z6;mn030;"));
        clearHeard();
        w->close();
        QVERIFY(fx.radio->waitForReceived("MN255;", 2000));
        QCOMPARE(received(), QByteArray("MN255;"));
        QCOMPARE(fx.radio->withRadio([](SimRadio& r) { return r.z6Mode; }), QByteArray("1"));
    }

    // The radio a minute behind and a day ahead: OK sets the date, then the time, and
    // closes; Apply the time, then the date, and stays open. The radio's clock then is
    // the PC's.
    void setting_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("eu");
        QTest::addColumn<QByteArray>("commands");
        const QByteArray usDate = "MN029;swt13;SWT12;DN;SWT11;mn255;mn073;";
        const QByteArray euDate = "MN029;swt13;SWT11;DN;SWT12;mn255;mn073;";
        const QByteArray time = "SWT13;SWT12;UP;SWT11;";
        QTest::newRow("OK, US") << true << false << usDate + time;
        QTest::newRow("OK, EU") << true << true << euDate + time;
        QTest::newRow("Apply, US") << false << false << time + usDate;
    }
    void setting() {
        QFETCH(bool, ok);
        QFETCH(bool, eu);
        QFETCH(QByteArray, commands);
        QVERIFY(startRadio(eu));
        fx.radio->withRadio([](SimRadio& r) { r.clock.day = 16; });
        auto w = open();
        QVERIFY(w->Z6Date->text().contains(QStringLiteral("16")));
        // Wait for a tick with the reader idle, so the sequence starts on a quiet line.
        QTRY_VERIFY(!w->GetZ6TimeThread->isRunning());
        QTRY_COMPARE(colourOf(w->Z6Time), kRed); // a minute behind the PC
        QTRY_COMPARE(colourOf(w->Z6Date), kRed); // a day ahead
        clearHeard();
        QTest::mouseClick(ok ? w->OkButton : w->ApplyButton, Qt::LeftButton);
        QCOMPARE(w->isVisible(), !ok);
        // The read-back agrees with the PC: the radio's fields turn the PC's green.
        QCOMPARE(colourOf(w->Z6Time), kGreen);
        QCOMPARE(colourOf(w->Z6Date), kGreen);
        QVERIFY(fx.radio->waitForReceived(commands.right(8), 2000));
        QVERIFY2(received().startsWith(commands), received().constData());
        QCOMPARE(clockOf(*fx.radio), (ClockState{10, 21, 30, 15, 6, 24}));
        QVERIFY(fx.dialogs.isEmpty());
        QVERIFY(Globals::m_updateDate);
        if (!ok) {
            QVERIFY(w->Timer1->isActive());
            QTRY_VERIFY(w->ApplyButton->isEnabled());
            // The next readings show the radio's new date.
            QTRY_COMPARE(w->Z6Date->text(), eu ? QStringLiteral("15/06/24") : QStringLiteral("06/15/24"));
            QTRY_COMPARE(w->Z6Time->text(), QStringLiteral("10:21:30"));
            QCOMPARE(colourOf(w->Z6Time), kGreen); // and stay so
        }
    }

    // A setting the radio did not take as sent: a minute step lost on the line ("UP;"
    // arrives as "U;", which the radio refuses with "?;", also late), or a last reading that was wrong but
    // well formed (10:10:30 for 10:20:30), so the steps were counted from the wrong time. Reading the clock
    // back finds it: the window stays open, says so and shows what the radio holds, and a second OK sets it
    // right.
    void readBackFindsAWrongSetting_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("lostStep"); // else the damaged reading
        QTest::addColumn<QByteArray>("sentBefore");
        QTest::addColumn<ClockState>("held");
        QTest::addColumn<int>("refusalLateMs"); // the radio's "?;" to "U;" comes this late
        QTest::newRow("minute step lost, OK")
            << true << true << QByteArray("MN029;swt13;mn255;mn073;SWT13;SWT12;UP;")
            << ClockState{10, 20, 30, 15, 6, 24} << 0;
        QTest::newRow("minute step lost, Apply")
            << false << true << QByteArray("SWT13;SWT12;UP;") << ClockState{10, 20, 30, 15, 6, 24} << 0;
        QTest::newRow("minute step lost, late refusal, OK")
            << true << true << QByteArray("MN029;swt13;mn255;mn073;SWT13;SWT12;UP;")
            << ClockState{10, 20, 30, 15, 6, 24} << 60;
        QTest::newRow("damaged reading, OK")
            << true << false << QByteArray() << ClockState{10, 31, 30, 15, 6, 24} << 0;
    }
    void readBackFindsAWrongSetting() {
        QFETCH(bool, ok);
        QFETCH(bool, lostStep);
        QFETCH(QByteArray, sentBefore);
        QFETCH(ClockState, held);
        QFETCH(int, refusalLateMs);
        QVERIFY(startRadio());
        if (!lostStep)
            damageTheReading();
        auto w = open();
        QTRY_VERIFY(!w->GetZ6TimeThread->isRunning());
        QTRY_COMPARE(w->Z6Time->text(), lostStep ? QStringLiteral("10:20:30") : QStringLiteral("10:10:30"));
        clearHeard();
        if (lostStep) {
            PtyRadio::Faults lost;
            lost.dropRxByteN = int(sentBefore.indexOf("UP;")) + 1; // its "P"
            // A refusal that comes after the read-back's request must not spoil its reply.
            lost.delayReplyN = 0;
            lost.delayMs = refusalLateMs;
            fx.radio->setFaults(lost);
        }
        QTest::mouseClick(ok ? w->OkButton : w->ApplyButton, Qt::LeftButton);
        QVERIFY2(received().startsWith(sentBefore), received().constData()); // the radio heard "U;"
        QCOMPARE(clockOf(*fx.radio), held);
        QVERIFY(w->isVisible());
        QCOMPARE(fx.dialogs.size(), 1);
        const QString heldTime = QStringLiteral("%1:%2:%3")
                                     .arg(held.hour, 2, 10, QLatin1Char('0'))
                                     .arg(held.minute, 2, 10, QLatin1Char('0'))
                                     .arg(held.second, 2, 10, QLatin1Char('0'));
        QVERIFY2(fx.dialogs[0].message.contains(QStringLiteral("does not hold what was set")) &&
                     fx.dialogs[0].message.contains(heldTime),
                 qPrintable(fx.dialogs[0].message));
        QCOMPARE(w->Z6Time->text(), heldTime);
        QCOMPARE(colourOf(w->Z6Time), kRed);
        QVERIFY(w->OkButton->isEnabled() && w->ApplyButton->isEnabled());

        fx.radio->setFaults({});
        QTRY_VERIFY(!w->GetZ6TimeThread->isRunning());
        QTest::mouseClick(w->OkButton, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(clockOf(*fx.radio), (ClockState{10, 21, 30, 15, 6, 24}));
        QCOMPARE(fx.dialogs.size(), 1);
    }

    // A setting whose read-back gets no reply cannot be checked: the window says the clock
    // may not hold the time set, and it does not when the last reading before OK was
    // damaged but well formed (10:10:30 for 10:20:30: the steps counted from it put the
    // clock 600 s ahead).
    void unconfirmedSettingIsTold_data() {
        QTest::addColumn<bool>("damagedReading");
        QTest::addColumn<ClockState>("held");
        QTest::newRow("reading right") << false << ClockState{10, 21, 30, 15, 6, 24};
        QTest::newRow("reading damaged") << true << ClockState{10, 31, 30, 15, 6, 24};
    }
    void unconfirmedSettingIsTold() {
        QFETCH(bool, damagedReading);
        QFETCH(ClockState, held);
        QVERIFY(startRadio());
        if (damagedReading)
            damageTheReading();
        auto w = open();
        QTRY_VERIFY(!w->GetZ6TimeThread->isRunning());
        QTRY_COMPARE(w->Z6Time->text(),
                     damagedReading ? QStringLiteral("10:10:30") : QStringLiteral("10:20:30"));
        // The setting's commands draw no reply: every reply from here on is the read-back's.
        PtyRadio::Faults noReadBack;
        noReadBack.dropReplyN = 0;
        noReadBack.dropReplyCount = 1000;
        fx.radio->setFaults(noReadBack);
        QTest::mouseClick(w->OkButton, Qt::LeftButton);
        QVERIFY(w->isVisible());
        QCOMPARE(clockOf(*fx.radio), held);
        QCOMPARE(fx.dialogTexts(), QStringList{QStringLiteral(
                                       "The Z6's clock was set, but it could not be read back to check it: "
                                       "it may not hold the time set. Press OK or Apply to set it again "
                                       "once the Z6 Time shows the radio's clock.")});
    }

    // Without the date order the date is not set; the time is, and the user is told why.
    void unknownDateOrderSetsTheTimeOnly() {
        QVERIFY(startRadio());
        fx.radio->withRadio([](SimRadio& r) {
            r.clock.day = 16;
            r.menus[SimRadio::ClockOrderMenu].display = [](const SimRadio&) {
                return QByteArray("@@@@@@--");
            };
        });
        auto w = open(false);
        QTRY_VERIFY_WITH_TIMEOUT(w->OkButton->isEnabled(), 5000);
        QCOMPARE(Globals::m_DateMode, QString());
        QCOMPARE(w->Z6Date->text(), QString());
        QTRY_VERIFY(!w->GetZ6TimeThread->isRunning());
        clearHeard();
        QTest::mouseClick(w->OkButton, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QVERIFY2(fx.radio->waitForReceived("SWT11;", 2000), received().constData());
        QCOMPARE(clockOf(*fx.radio), (ClockState{10, 21, 30, 16, 6, 24}));
        QVERIFY(!received().contains("MN029;"));
        QCOMPARE(fx.dialogs.size(), 1);
        QVERIFY(fx.dialogs[0].message.contains(QStringLiteral("date order")));
    }

    // Replies that are not the clock's display are no reading: the radio label stays
    // empty, OK and Apply stay off, and OK pressed anyway sets nothing, says so and keeps
    // the window open.
    void invalidReplies_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::newRow("frequency") << QByteArray("@14.0250");
        QTest::newRow("no point digits") << QByteArray("@@102030");
        QTest::newRow("hour 25") << QByteArray("@@25\xb0"
                                               "0\xb0"
                                               "0");
    }
    void invalidReplies() {
        QFETCH(QByteArray, display);
        QVERIFY(startRadio());
        fx.radio->withRadio([&](SimRadio& r) { r.clock.displayOverride = display; });
        auto w = open(false);
        QTRY_VERIFY_WITH_TIMEOUT(fx.radio->receivedBytes().count("DS;") >= 4, 10000);
        QCOMPARE(w->Z6Time->text(), QString());
        QCOMPARE(w->Z6Date->text(), QString());
        QVERIFY(!w->OkButton->isEnabled() && !w->ApplyButton->isEnabled());
        clearHeard();
        w->OkButton_Action();
        QVERIFY(w->isVisible());
        QCOMPARE(fx.dialogs.size(), 1);
        QVERIFY(fx.dialogs[0].message.startsWith(QStringLiteral("Nothing was set")));
        QVERIFY(fx.settled()); // whatever the press wrote has reached the radio
        QVERIFY(!received().contains("SWT"));
        QCOMPARE(clockOf(*fx.radio), (ClockState{10, 20, 30, 15, 6, 24}));
    }

    // A close (close box, Escape) during a setting waits until the whole sequence is
    // sent; meanwhile every control is off.
    void closeDuringASettingWaits() {
        QVERIFY(startRadio());
        fx.radio->withRadio([](SimRadio& r) {
            r.clock.hour = 0;
            r.clock.minute = 0;
            r.clock.second = 0;
        });
        SetTime::NowUtcHook = [] { return QDateTime(QDate(2024, 6, 15), QTime(23, 59, 59), Qt::UTC); };
        auto w = open();
        QTRY_VERIFY(!w->GetZ6TimeThread->isRunning());
        clearHeard();
        // The close comes from the setting's first pass through the event loop.
        bool anyEnabled = true, visibleAfterClose = false;
        QTimer::singleShot(0, w.get(), [&] {
            anyEnabled = false;
            for (QWidget* c : std::initializer_list<QWidget*>{w->UTCButton, w->LocalButton, w->OkButton,
                                                              w->CancelButton, w->ApplyButton, w->HelpButton})
                anyEnabled = anyEnabled || c->isEnabled();
            w->close();
            QTest::keyClick(w.get(), Qt::Key_Escape);
            visibleAfterClose = w->isVisible();
        });
        QTest::mouseClick(w->ApplyButton, Qt::LeftButton);
        QVERIFY(!anyEnabled);
        QVERIFY(visibleAfterClose);
        QVERIFY(!w->isVisible()); // closed once the setting ended
        QVERIFY(fx.radio->waitForReceived("MN255;", 2000));
        QCOMPARE(clockOf(*fx.radio), (ClockState{23, 59, 59, 15, 6, 24}));
        QVERIFY(received().endsWith("mn255;mn073;Z60;MN255;"));
        QCOMPARE(received().count("UP;"), 59 + 59 + 23);
    }

    // A reader run cancelled in the middle of its date read leaves the radio outside its
    // time entry: the time setting opens it first, so no step lands in the date.
    void settingAfterACancelledDateRead() {
        QVERIFY(startRadio());
        auto w = open();
        w->Timer1->stop();
        QTRY_VERIFY(!w->GetZ6TimeThread->isRunning());
        Globals::m_updateDate = true;
        PtyRadio::Faults slowDate;
        slowDate.delayReplyN = 1; // the date's display, after the time's
        slowDate.delayMs = 1500;
        fx.radio->setFaults(slowDate);
        w->GetZ6TimeThread->start();
        QTRY_VERIFY(fx.radio->withRadio([](SimRadio& r) { return r.menu == SimRadio::ClockDateMenu; }));
        QVERIFY(w->GetZ6TimeThread->isRunning());
        clearHeard(); // the date's display request is heard; its answer is not due yet
        // The time only: the date reading stays what the opening read.
        w->ApplyButton_Action();
        QVERIFY2(received().startsWith("mn073;SWT13;SWT12;UP;SWT11;"), received().constData());
        QCOMPARE(clockOf(*fx.radio), (ClockState{10, 21, 30, 15, 6, 24}));
    }

    // A date reading that got no reply is asked for again at a later poll, not only at
    // midnight: once the radio answers, its date shows again and a setting can step it.
    void dateIsReadAgainAfterAFailedReading() {
        QVERIFY(startRadio());
        auto w = open();
        w->Timer1->stop();
        QTRY_VERIFY(!w->GetZ6TimeThread->isRunning());
        Globals::m_updateDate = true; // as after a setting
        PtyRadio::Faults noDate;
        noDate.dropReplyN = 1; // the date's display, after the time's
        fx.radio->setFaults(noDate);
        w->GetZ6TimeThread->start();
        QTRY_VERIFY_WITH_TIMEOUT(!w->GetZ6TimeThread->isRunning(), 5000);
        QVERIFY(!w->GetZ6TimeThread->dateValid());
        w->Timer1->start();
        QTRY_VERIFY_WITH_TIMEOUT(w->GetZ6TimeThread->dateValid(), 5000);
        QTRY_COMPARE(w->Z6Date->text(), QStringLiteral("06/15/24"));
    }

    // A radio that does not answer at the opening shows no reading, not the one an
    // earlier window left behind, and OK and Apply stay off.
    void silentRadioShowsNoEarlierReading() {
        QVERIFY(startRadio());
        Globals::m_Z6Time = QStringLiteral("09:09:09");
        Globals::m_Z6Date = QStringLiteral("01/02/03");
        PtyRadio::Faults silent;
        silent.silent = true;
        fx.radio->setFaults(silent);
        auto w = open(false);
        QTRY_COMPARE_WITH_TIMEOUT(w->Timer1->interval(), 500, 15000); // its first tick has run
        QCOMPARE(w->Z6Time->text(), QString());
        QCOMPARE(w->Z6Date->text(), QString());
        QVERIFY(!w->OkButton->isEnabled() && !w->ApplyButton->isEnabled());
    }

    // The Configuration tab's button opens the window under the radio guard.
    void launchFromTheConfigurationTab() {
        guard.reset();
        Window1Fixture wfx;
        RadioFixture::setMain();
        QVERIFY(startRadio());
        bool shown = false, busyInside = false;
        Window1::Testing.execDialog = [&](QDialog* d) {
            auto* w = qobject_cast<SetTime*>(d);
            QVERIFY(w);
            busyInside = RadioGuard::Busy();
            d->show();
            QTRY_COMPARE_WITH_TIMEOUT(w->Z6Time->text(), QStringLiteral("10:20:30"), 5000);
            shown = true;
            QTest::mouseClick(w->CancelButton, Qt::LeftButton);
        };
        wfx.w->SetTimeButton_Action();
        QVERIFY(shown && busyInside);
        QVERIFY(!RadioGuard::Busy());
        QVERIFY(wfx.w->TabPanel1->isEnabled());
        QVERIFY(fx.radio->waitForReceived("Z60;MN255;", 2000));
        QVERIFY(!wfx.w->StatusField->toPlainText().contains(QStringLiteral("not part of this build")));
    }
};

QTEST_MAIN(TestClockWindow)
#include "tst_clockwindow.moc"
