// The calibration's readings and texts: option tests, SWR and power readings, the settle
// test, the numbers it writes, and the summary file's lines.

#include "app/Globals.h"
#include "calibration/transmitter/TxGainEngine.h"
#include "calibration/transmitter/TxGainSummary.h"

#include <QTest>

namespace {
// Checks the calibration's pure helpers and one engine decision without a radio: fixed replies,
// readings and samples go in, and the returned flags, numbers and texts are compared. Qt Test runs
// a slot once for each row of the "_data" slot with the same name, while the frequency tables and
// the summary text are checked in slots of their own. Only the settle test builds an engine. It
// presets the sample ring and counter, asks once for a decision, and reads the outcome from the
// result, the failure flag and the lines this sink collects.
struct NullLog : TxGainEngine::Sink {
    QStringList page;
    void AppendText(const QString& t) override { page << t; }
    void AppendSummaryText(const QString&) override {}
    void NotifyComplete() override {}
};
} // namespace

class TstTxGainChecks : public QObject {
    Q_OBJECT
private slots:
    void options_data() {
        // Each row must stream its values in the order and types of these columns; QFETCH then
        // finds them by name.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("tuner");
        QTest::addColumn<bool>("amplifier");
        QTest::addColumn<bool>("transverter");
        QTest::newRow("all fitted") << "OM-APXSR---------;" << true << true << true;
        QTest::newRow("none fitted") << "OM-------------;" << false << false << false;
        QTest::newRow("amplifier only") << "OM--P----------;" << false << true << false;
        QTest::newRow("transverter only") << "OM---X---------;" << false << false << true;
        // With 7 characters the reply counts as no options at all, although A, P and X are in
        // place; the row below with 9 characters is accepted.
        QTest::newRow("short reply") << "OM-APX;" << false << false << false;
        QTest::newRow("nine characters") << "OM-APX--;" << true << true << true;
        QTest::newRow("empty") << "" << false << false << false;
    }
    void options() {
        QFETCH(QString, reply);
        QFETCH(bool, tuner);
        QFETCH(bool, amplifier);
        QFETCH(bool, transverter);
        // Positions count from 1: in "OM-APX" the A is character 4, the P character 5 and the X
        // character 6.
        QCOMPARE(TxGain::IsOptionEnabled(reply, 4), tuner);
        QCOMPARE(TxGain::IsOptionEnabled(reply, 5), amplifier);
        QCOMPARE(TxGain::IsOptionEnabled(reply, 6), transverter);
    }

    void tables() {
        const QStringList f = TxGain::CalibrationFrequencies();
        QCOMPARE(f.size(), 11);
        // The digits are hertz, padded to eleven places: 00001900000 is 1.9 MHz, which
        // FrequencyMHz below gives as "1.900" with three decimals.
        QCOMPARE(f.first(), QStringLiteral("FA00001900000;"));
        QCOMPARE(f.at(2), QStringLiteral("FA00005366000;"));
        QCOMPARE(f.last(), QStringLiteral("FA00052000000;"));
        // The serial number picks the third power: up to 442 it is PC010, from 443 on PC100. These
        // two calls hold both sides of that boundary.
        QCOMPARE(TxGain::CalibrationPowers(442), (QStringList{"PC005;", "PC050;", "PC010;"}));
        QCOMPARE(TxGain::CalibrationPowers(443), (QStringList{"PC005;", "PC050;", "PC100;"}));
        QCOMPARE(TxGain::FrequencyMHz(f.first()), QStringLiteral("1.900"));
        QCOMPARE(TxGain::FrequencyMHz(f.at(2)), QStringLiteral("5.366"));
        QCOMPARE(TxGain::FrequencyMHz(f.last()), QStringLiteral("52.000"));
        QCOMPARE(TxGain::CalibrationTypeText(0), QStringLiteral("LP"));
        QCOMPARE(TxGain::CalibrationTypeText(1), QStringLiteral("HP"));
        QCOMPARE(TxGain::CalibrationTypeText(2), QStringLiteral("MW"));
        // A time below one second loses its leading zero, and the tenths are rounded, not cut:
        // 73.46 gives 73.5.
        QCOMPARE(TxGain::ElapsedSecondsText(0.42), QStringLiteral(".4"));
        QCOMPARE(TxGain::ElapsedSecondsText(73.46), QStringLiteral("73.5"));
    }

    void swr_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("tenths");
        QTest::addColumn<QString>("tooHigh");
        const QByteArray at5(5, '@');
        // The last digit carries bit 7: 0xB5 is '5' (0x35) plus 0x80, so "1" and 0xB5 read as 15
        // tenths. ParseSwr needs no status bytes before the ";", unlike CheckSwr.
        QTest::newRow("1.5") << "DS" + at5 + "1" + char(0xB5) + ">;" << qint64(15) << QString();
        QTest::newRow("1.9 passes") << "DS" + at5 + "1" + char(0xB9) + ">;" << qint64(19) << QString();
        QTest::newRow("2.0 fails") << "DS" + at5 + "2" + char(0xB0) + ">;" << qint64(20)
                                   << "SWR 2.0:1 is too high for calibration";
        // The single byte is wrapped in a QByteArray because a literal plus a char would move the
        // pointer instead of appending.
        QTest::newRow("12.3") << "DS@@@@12" + QByteArray(1, char(0xB3)) + ">;" << qint64(123)
                              << "SWR 12.3:1 is too high for calibration";
        // Without the ">" after the digits there is no SWR reading, so the result is 0 even though
        // 2.0 stands there.
        QTest::newRow("no meter") << "DS" + at5 + "2" + char(0xB0) + "@;" << qint64(0) << QString();
        // The explicit QByteArray is needed: Qt Test stores a bare literal as a QString, which
        // does not match this column.
        QTest::newRow("a letter first") << QByteArray("DS@@@@@ON>;") << qint64(0) << QString();
        QTest::newRow("not a display") << QByteArray("DB  5.0 W>;") << qint64(0) << QString();
        // Digits past the display's eight bytes are no part of the reading (they overflowed).
        QTest::newRow("digits beyond the display") << "DS" + QByteArray(25, '9') + ">;" << qint64(99999999)
                                                   << "SWR 99.9:1 is too high for calibration";
    }
    void swr() {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, tenths);
        QFETCH(QString, tooHigh);
        QCOMPARE(TxGain::ParseSwr(reply), tenths);
        // Rows with an empty text check the reading alone. The text has its own ceiling: 99999999
        // tenths is reported as 99.9.
        if (!tooHigh.isEmpty())
            QCOMPARE(TxGain::SwrTooHighText(tenths), tooHigh);
    }

    void goodPower_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("reading");
        QTest::addColumn<bool>("good");
        QTest::newRow("5 W") << 0 << QByteArray("  5.0 W ;") << true;
        QTest::newRow("4.9 W") << 0 << QByteArray("  4.9 W ;") << true;
        QTest::newRow("5.1 W") << 0 << QByteArray("  5.1 W ;") << true;
        // The 5 W kind accepts a tenth of a watt either way, so 4.9 and 5.1 pass and 5.2 is the
        // first value refused.
        QTest::newRow("5.2 W") << 0 << QByteArray("  5.2 W ;") << false;
        // The blanks are part of the match: the right value with one leading blank fewer is
        // refused.
        QTest::newRow("one blank") << 0 << QByteArray(" 5.0 W ;") << false;
        QTest::newRow("50 W") << 1 << QByteArray("  50 W  ;") << true;
        QTest::newRow("5 W in a 50 W run") << 1 << QByteArray("  5.0 W ;") << false;
        QTest::newRow("1 mW") << 2 << QByteArray(" 1.00 MW;") << true;
        QTest::newRow("1 mW lower case") << 2 << QByteArray(" 1.01 mw;") << true;
        // A kind outside 0 to 2 accepts nothing, not even a reading that is good for kind 0.
        QTest::newRow("other kind") << 3 << QByteArray("  5.0 W ;") << false;
    }
    void goodPower() {
        QFETCH(int, kind);
        QFETCH(QByteArray, reading);
        QFETCH(bool, good);
        QCOMPARE(TxGain::IsGoodCalibrationPower(kind, reading), good);
    }

    // The ring of four samples: settled only on four equal readings; a settled reading
    // the kind does not accept fails; twenty unsettled tests end the sampling.
    void settle_data() {
        QTest::addColumn<QStringList>("ring");
        QTest::addColumn<int>("unsettled");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("firstLine");
        const QString w5 = QStringLiteral("  5.0 W ;");
        // Slots not yet filled count as different readings, so a ring cannot settle before four
        // samples are in.
        QTest::newRow("one sample") << QStringList{w5, "", "", ""} << 0 << false << false << QString();
        QTest::newRow("three of four") << QStringList{w5, w5, w5, ""} << 3 << false << false << QString();
        QTest::newRow("settled") << QStringList{w5, w5, w5, w5} << 3 << true << false << QString();
        QTest::newRow("case ignored")
            << QStringList{w5, w5, "  5.0 w ;", w5} << 3 << true << false << QString();
        QTest::newRow("settled wrong") << QStringList{"  5.2 W ;", "  5.2 W ;", "  5.2 W ;", "  5.2 W ;"} << 3
                                       << true << true << "IsSamplingComplete: Unexpected response '' to ''.";
        // Together with the next row this fixes the limit: a count of 19 goes on sampling, 20 ends
        // it as a failure.
        QTest::newRow("19 unsettled") << QStringList{"a", "b", "c", "d"} << 19 << false << false << QString();
        QTest::newRow("20 unsettled") << QStringList{"a", "b", "c", "d"} << 20 << true << true
                                      << "Power did not settle\nSample values:";
    }
    void settle() {
        QFETCH(QStringList, ring);
        QFETCH(int, unsettled);
        QFETCH(bool, complete);
        QFETCH(bool, fails);
        QFETCH(QString, firstLine);
        // Declared before the engine, which keeps using it, so it is destroyed after the engine.
        NullLog log;
        TxGainEngine engine(&log);
        engine.m_astrPowerSample = ring;
        engine.m_nPowerSample = unsettled;
        // True means only that sampling is over, for good or bad; Failed() tells which, and must
        // be read after this call.
        QCOMPARE(engine.IsSamplingComplete(), complete);
        QCOMPARE(engine.Failed(), fails);
        if (firstLine.isEmpty()) {
            QVERIFY(log.page.isEmpty()); // a good settle traces only in debug mode
        } else {
            // value(0) gives an empty string when nothing was logged, so a missing line fails the
            // comparison instead of reading past the list.
            QCOMPARE(log.page.value(0), firstLine);
            if (unsettled == 20)
                QCOMPARE(log.page.mid(1), (QStringList{"a\n", "b\n", "c\n", "d\n"}));
        }
    }

    void summaryContent() {
        // Month, day, hour, minute and second are single digits, so a lost leading zero would show
        // in the header.
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        const QString lines = QStringLiteral("01900 LP 45\n52000 HP 61\n");
        // The result lines follow the two header lines unchanged, and the serial number is padded
        // to five digits, as in the file name.
        QCOMPARE(TxGainSummary::Content(when, 123, lines),
                 QByteArray("Z6 Tx Gain Calibration data written on 2026/03/04 05:06:07\n"
                            "Z6 Serial Number 00123\n"
                            "01900 LP 45\n52000 HP 61\n"));
        QCOMPARE(TxGainSummary::Header2(65535), QStringLiteral("Z6 Serial Number 65535"));
        QCOMPARE(TxGainSummary::FileName(123), QStringLiteral("Z6 Tx Gain SN 00123.txt"));
    }
};

QTEST_GUILESS_MAIN(TstTxGainChecks)
#include "tst_txgainchecks.moc"
