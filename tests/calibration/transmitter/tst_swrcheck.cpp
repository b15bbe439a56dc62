// The SWR safety check: the limit's boundary, and replies that are no display reply (too
// many digits, the wrong length, damaged) never pass, on the reader and in a whole run
// against the simulated radio, which must end in receive with its settings put back.

#include "TxCalFixture.h"

#include <QTest>

namespace {

// A display reply as the radio sends it: "DS", eight display bytes, two status bytes, ";".
QByteArray display(const QByteArray& eight) {
    return "DS" + eight + QByteArray(2, char(0x80)) + ";";
}

// "@@@@@1" + tenths with bit 7 set + the meter's ">".
QByteArray swrDisplay(int tenths) {
    return display(QByteArray(5, '@') + QByteArray::number(tenths / 10) + char(0xB0 + tenths % 10) + ">");
}

} // namespace

class TstSwrCheck : public QObject {
    Q_OBJECT
private slots:
    void verdict_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<qint64>("tenths");
        const int passes = int(TxGain::SwrVerdict::Passes), tooHigh = int(TxGain::SwrVerdict::TooHigh),
                  garbage = int(TxGain::SwrVerdict::NotADisplay);
        QTest::newRow("1.0") << swrDisplay(10) << passes << qint64(10);
        QTest::newRow("1.9, just below the limit") << swrDisplay(19) << passes << qint64(19);
        QTest::newRow("2.0, the limit") << swrDisplay(20) << tooHigh << qint64(20);
        QTest::newRow("2.1") << swrDisplay(21) << tooHigh << qint64(21);
        QTest::newRow("12.3") << display("@@@@12" + QByteArray(1, char(0xB3)) + ">") << tooHigh
                              << qint64(123);
        QTest::newRow("seven digits") << display("9999999>") << tooHigh << qint64(9999999);
        QTest::newRow("19 digits before the meter")
            << QByteArray("DS3" + QByteArray(18, '0') + ">;") << garbage << qint64(0);
        QTest::newRow("20 digits") << QByteArray("DS30000000000000000000>;") << garbage << qint64(0);
        QTest::newRow("no status bytes")
            << QByteArray("DS@@@@@1" + QByteArray(1, char(0xB5)) + ">;") << garbage << qint64(0);
        QTest::newRow("a byte lost") << swrDisplay(15).remove(4, 1) << garbage << qint64(0);
        QTest::newRow("a byte too many") << swrDisplay(15).insert(4, '@') << garbage << qint64(0);
        QTest::newRow("a second ;") << display("@@@;@1" + QByteArray(1, char(0xB5)) + ">") << garbage
                                    << qint64(0);
        QTest::newRow("no end") << swrDisplay(15).replace(12, 1, "@") << garbage << qint64(0);
        QTest::newRow("power reply") << QByteArray("DB  5.0 W \x80\x80;") << garbage << qint64(0);
        QTest::newRow("empty") << QByteArray() << garbage << qint64(0);
    }
    void verdict() {
        QFETCH(QByteArray, reply);
        QFETCH(int, verdict);
        QFETCH(qint64, tenths);
        qint64 v = -1;
        QCOMPARE(int(TxGain::CheckSwr(reply, v)), verdict);
        QCOMPARE(v, tenths);
    }

    // However many digits arrive, the reader stops at the display's eight bytes: no
    // overflow (the sanitizer build checks), and the value is not below the limit.
    void readerIsBounded() {
        for (int digits : {8, 19, 20, 40, 200}) {
            const QByteArray reply = "DS" + QByteArray(digits, '9') + ">;";
            const qint64 v = TxGain::ParseSwr(reply);
            QCOMPARE(v, qint64(99999999));
        }
        QCOMPARE(TxGain::ParseSwr("DS3" + QByteArray(30, '0') + ">;"), qint64(30000000));
    }

    // A whole 5 W run on the simulated radio: the limit decides, and a display the radio
    // keeps answering with garbage ends the run as an unexpected response, never as a
    // reading. The radio always ends in receive with its settings as before.
    void run_data() {
        QTest::addColumn<int>("swr");
        QTest::addColumn<QByteArray>("keyedReply");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("line");
        QTest::newRow("1.9 passes") << 19 << QByteArray() << false << QString();
        QTest::newRow("2.0 fails") << 20 << QByteArray() << true
                                   << QStringLiteral("SWR 2.0:1 is too high for calibration");
        QTest::newRow("overflowing reply") << 11 << QByteArray("DS30000000000000000000>;") << true
                                           << QStringLiteral("CheckSwr: Unexpected response 'DS3000000");
        QTest::newRow("short reply") << 11 << QByteArray("DS@@@@@1\xB1>;") << true
                                     << QStringLiteral("CheckSwr: Unexpected response 'DS@@@@@1");
    }
    void run() {
        QFETCH(int, swr);
        QFETCH(QByteArray, keyedReply);
        QFETCH(bool, fails);
        QFETCH(QString, line);
        TxCalFixture t;
        QVERIFY(t.start([&](SimRadio& r) {
            r.txcal.swrTenths = swr;
            r.txcal.keyedDisplayReply = keyedReply;
        }));
        QVERIFY(t.run(TxGain::Watts5));
        QCOMPARE(t.engine->Failed(), fails);
        QCOMPARE(t.log.summary.last(), fails ? QStringLiteral("5 watt calibration failed.")
                                             : QStringLiteral("5 watt calibration succeeded."));
        if (!line.isEmpty()) {
            const bool found = std::any_of(t.log.summary.begin(), t.log.summary.end(),
                                           [&](const QString& l) { return l.startsWith(line); });
            QVERIFY2(found, qPrintable(t.log.summary.join('\n')));
        }
        if (fails) // stopped at the first frequency
            QCOMPARE(t.commands().count("SWH16;"), 1);
        QVERIFY(!t.now().tuning);
        COMPARE_SETTINGS(t.now(), t.before);
    }

    // A Z6 whose display status bytes are plain bits, with the RX antenna on, the tuner in
    // line, CW tune on and notch on: its status byte is 0x3B, a ";". Every "DS;" read of the
    // run (the menus and the SWR while keyed) reads the answer by its 13 bytes, also when the
    // ";" arrives before the rest, and the run succeeds with the radio put back.
    void statusByteSemicolon_data() {
        QTest::addColumn<bool>("split");
        QTest::newRow("whole answers") << false;
        QTest::newRow("the status \";\" arriving before the rest") << true;
    }
    void statusByteSemicolon() {
        QFETCH(bool, split);
        TxCalFixture t;
        QVERIFY(t.start([](SimRadio& r) {
            r.displayPlainBits = true;
            r.displayStatus[1] = 0x3B;
        }));
        if (split) {
            PtyRadio::Faults apart;
            apart.splitReplies = true;
            apart.splitAt = 12;
            apart.splitGapMs = 2; // within the shortened reply wait
            t.f.radio->setFaults(apart);
        }
        QVERIFY(t.run(TxGain::Watts5));
        QVERIFY2(!t.engine->Failed(), qPrintable(t.log.summary.join('\n')));
        QCOMPARE(t.log.summary.last(), QStringLiteral("5 watt calibration succeeded."));
        QVERIFY(t.commands().count("DS;") > 11); // the SWR read on every frequency
        QVERIFY(!t.now().tuning);
        COMPARE_SETTINGS(t.now(), t.before);
    }
};

QTEST_GUILESS_MAIN(TstSwrCheck)
#include "tst_swrcheck.moc"
