// Whole calibration runs against the simulated radio through the real serial port: the
// exact commands of a 5 W run, the other kinds, and every fault, each ending with the
// radio's settings as they were before the run.

#include "TxCalFixture.h"
#include "calibration/receiver/RFWizardEngine.h"
#include "common/ServiceAccess.h"

namespace {

// The 11 gains the simulated radio shows after a 5 W run, in table order.
const QStringList Gains5W = {"26", "28", "30", "32", "35", "39", "43", "46", "49", "54", "77"};

// What a 5 W run sends to a radio with every option, the dummy load on ANT1, and every
// setting different from what the calibration needs: each is read, changed and put back.
QStringList expected5WattTrace() {
    QStringList c;
    c << "IC;"
      << "IC;"; // TX TEST: two answers in a row agree
    // Keep and prepare.
    c << "TT0;"
      << "AI;"
      << "AI0;"
      << "AI;"
      << "RX;"
      << "TQ;"
      << "MN072;"
      << "DS;"
      << "MN255;"
      << "Z4;"
      << "Z6;"
      << "MN058;"
      << "MP;"
      << "MN255;"
      << "MN051;"
      << "DS;"
      << "MN255;"
      << "FA;"
      << "RT;"
      << "XT;"
      << "MN255;"
      << "DB00;"
      << "Z40;"
      << "Z4;"
      << "Z61;"
      << "Z6;"
      << "MN072;"
      << "DS;"
      << "UP;"
      << "DS;"
      << "MN255;"
      << "MN078;"
      << "DS;"
      << "MN255;"
      << "MN078;"
      << "DS;"
      << "UP;"
      << "DS;"
      << "MN255;"
      << "MN058;"
      << "MP000;"
      << "MP;"
      << "MN255;";
    // Each frequency.
    for (const QString& f : TxGain::CalibrationFrequencies()) {
        c << f << "FA;"
          << "XT0;"
          << "XT;"
          << "PC;"
          << "AN;"
          << "AN1;"
          << "AN;"
          << "MN023;"
          << "MP;"
          << "MN255;"
          << "MN023;"
          << "MP001;"
          << "MP;"
          << "MN255;"
          << "PC005;"
          << "PC;"
          << "SWH16;"
          << "TQ;";
        for (int sample = 0; sample < 4; ++sample)
            c << "DB;"
              << "DS;";
        c << "RX;"
          << "TQ;"
          << "MN079;"
          << "DS;"
          << "MN255;"
          << "AN2;"
          << "AN;"
          << "MN023;"
          << "MP000;"
          << "MP;"
          << "MN255;"
          << "PC100;"
          << "PC;";
    }
    // Restore.
    c << "FA00014025000;"
      << "FA;"
      << "XT1;"
      << "XT;"
      << "RT1;"
      << "RT;"
      << "MN058;"
      << "MP010;"
      << "MP;"
      << "MN255;"
      << "Z60;"
      << "Z6;"
      << "Z41;"
      << "Z4;"
      << "MN072;"
      << "DS;"
      << "DN;"
      << "DS;"
      << "MN255;"
      << "MN078;"
      << "DS;"
      << "DN;"
      << "DS;"
      << "MN255;"
      << "AI2;"
      << "AI;";
    return c;
}

} // namespace

class TstTxGainRun : public QObject {
    Q_OBJECT
private slots:
    void golden5WattRun() {
        TxCalFixture t;
        t.scale = 0.06;
        QVERIFY(t.start());
        QVERIFY(t.run(TxGain::Watts5, 1));
        const QStringList expected = expected5WattTrace();
        const QStringList got = t.commands();
        for (int i = 0; i < qMin(expected.size(), got.size()); ++i)
            QVERIFY2(
                got[i] == expected[i],
                qPrintable(QStringLiteral("command %1: %2, expected %3").arg(i).arg(got[i], expected[i])));
        QCOMPARE(got.size(), expected.size());
        COMPARE_SETTINGS(t.now(), t.before);

        QCOMPARE(t.log.page.mid(0, 3),
                 (QStringList{"Zelmora Z6 Utility for Linux Revision " + Globals::AppVersion(),
                              "Z6 MCU revision " + Globals::m_strMcuRevision + ". RS-232 speed 38400 bps.",
                              "Starting 5 watt calibration."}));
        QStringList progress;
        for (const QString& f : TxGain::CalibrationFrequencies())
            progress << "Calibrating at " + TxGain::FrequencyMHz(f) + " MHz";
        QCOMPARE(t.log.page.mid(3, 11), progress);
        QCOMPARE(t.log.page.value(14), QStringLiteral("5 watt calibration succeeded."));
        QVERIFY(t.log.page.value(15).startsWith("Elapsed time: "));
        QCOMPARE(t.log.page.size(), 16);
        QCOMPARE(t.log.summary, QStringList{"5 watt calibration succeeded."});
        QCOMPARE(t.log.completions, 1);

        QStringList lines;
        const QStringList f = TxGain::CalibrationFrequencies();
        for (int i = 0; i < f.size(); ++i)
            lines << f[i].mid(5, 5) + " LP " + Gains5W[i];
        QCOMPARE(t.engine->m_strTxGainSummary, lines.join('\n') + '\n');
    }

    // A radio in TX TEST is refused before anything is sent but the test itself, whether its
    // "IC;" answer has five or eight flag bytes, with bit 7 set or plain; so is one whose
    // answer tells nothing (TX NORM not confirmed), with what to do.
    void txTestRefused_data() {
        QTest::addColumn<int>("flagBytes");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("refusal");
        const QString txTest = QStringLiteral("Z6 must be in  \"TX NORM\" for Tx Gain Calibration");
        QTest::newRow("5 flag bytes") << 5 << false << false << txTest;
        QTest::newRow("8 flag bytes") << 8 << false << false << txTest;
        QTest::newRow("8 flag bytes, plain bits") << 8 << true << false << txTest;
        QTest::newRow("no readable answer")
            << 5 << false << true
            << "The Z6 gave no readable answer when asked whether it is in TX TEST, so the calibration did "
               "not "
               "start. Check that the Z6 is in TX NORM (TX TEST off), then press Calibrate to try again.";
    }
    void txTestRefused() {
        QFETCH(int, flagBytes);
        QFETCH(bool, plain);
        QFETCH(bool, damaged);
        QFETCH(QString, refusal);
        TxCalFixture t;
        QVERIFY(t.start([=](SimRadio& r) {
            r.rxcal.icon[0] |= SimRadio::RxCal::IcTxTest;
            r.rxcal.iconFlagBytes = flagBytes;
            r.rxcal.iconPlainBits = plain;
            if (damaged)
                r.registerCommand("IC;", [](SimRadio&, const QByteArray&, SimOutput& out) {
                    out.send("C\x80\x80\x80\x80\x80;"); // lost its leading "I"
                    return true;
                });
        }));
        QVERIFY(t.run(TxGain::Watts5));
        QCOMPARE(t.log.page.mid(3), (QStringList{refusal, "5 watt calibration failed."}));
        // Two answers in a row that agree decide; a radio whose answers tell nothing is
        // asked as often as a switch is read at most.
        QCOMPARE(t.commands(), QStringList(damaged ? RFWizardEngine::StatusReads : 2, QStringLiteral("IC;")));
        QCOMPARE(t.log.completions, 1);
        QVERIFY(t.log.summary.isEmpty());
    }

    // In TX NORM with eight flag bytes and plain bits the run starts as with five.
    void txNormWithMoreFlagBytesStarts() {
        TxCalFixture t;
        QVERIFY(t.start([](SimRadio& r) {
            r.rxcal.iconFlagBytes = 8;
            r.rxcal.iconPlainBits = true;
        }));
        t.engine->StartCalibrate(TxGain::Watts5, 1);
        QVERIFY(t.engine->Running());
        QTRY_VERIFY_WITH_TIMEOUT(t.commands().contains(QStringLiteral("TT0;")), 20000);
        t.engine->StartCancel();
        QTRY_VERIFY_WITH_TIMEOUT(!t.engine->Running(), 20000);
        QCOMPARE(t.commands().first(), QStringLiteral("IC;"));
        COMPARE_SETTINGS(t.now(), t.before);
    }

    // Debug mode traces every command the run sends, and nothing else of the exchange.
    void debugTrace() {
        TxCalFixture t;
        QVERIFY(t.start());
        t.engine->m_debugmode = true;
        t.engine->StartCalibrate(TxGain::Watts5, 1);
        QTRY_VERIFY_WITH_TIMEOUT(t.log.page.contains("Send 'DB00;'"), 20000);
        t.engine->StartCancel();
        QTRY_VERIFY_WITH_TIMEOUT(!t.engine->Running(), 20000);
        QStringList traced;
        for (const QString& line : t.log.page)
            if (line.startsWith("Send '"))
                traced << line.mid(6, line.size() - 7);
        QCOMPARE(traced, t.commands().mid(2)); // all but the TX TEST question's two reads
        QCOMPARE(traced.first(), QStringLiteral("TT0;"));
        COMPARE_SETTINGS(t.now(), t.before);
    }

    void kinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("summaryKind");
        QTest::newRow("50 W") << int(TxGain::Watts50) << qint64(460) << "PC050;"
                              << "HP";
        QTest::newRow("1 mW") << int(TxGain::Milliwatt) << qint64(460) << "PC100;"
                              << "MW";
        QTest::newRow("1 mW before 4.43") << int(TxGain::Milliwatt) << qint64(442) << "PC010;"
                                          << "MW";
    }
    void kinds() {
        QFETCH(int, kind);
        QFETCH(qint64, revision);
        QFETCH(QString, power);
        QFETCH(QString, summaryKind);
        TxCalFixture t;
        t.scale = 0.06;
        QVERIFY(t.start([](SimRadio& r) { r.txcal.power = "020"; }));
        t.engine->c_apszCalibrationPowers = TxGain::CalibrationPowers(revision);
        QVERIFY(t.run(kind, 2));
        QCOMPARE(t.log.summary.last(), t.log.page.value(t.log.page.size() - 2));
        QVERIFY2(t.log.summary.last().endsWith("calibration succeeded."), qPrintable(t.log.page.join('\n')));
        COMPARE_SETTINGS(t.now(), t.before);
        const QStringList c = t.commands();
        QCOMPARE(c.count(power), 11);
        QCOMPARE(t.engine->m_strTxGainSummary.count(" " + summaryKind + " "), 11);
        if (kind == TxGain::Milliwatt) {
            // No antenna or tuner steps, no SWR reading; the transverter output is switched
            // to XVTR OUT and back on every frequency.
            QCOMPARE(c.count("AN;"), 0);
            QCOMPARE(c.count("MN023;"), 0);
            QCOMPARE(c.count("MN051;"), 1 + 2 * 11);
            const int firstTune = c.indexOf("SWH16;");
            QCOMPARE(c.mid(firstTune - 7, 5), (QStringList{"MN051;", "DS;", "UP;", "DS;", "MN255;"}));
            QCOMPARE(c.mid(firstTune, 4), (QStringList{"SWH16;", "TQ;", "DB;", "DB;"}));
        } else {
            // ANT2 chosen and the radio on ANT2 already: read on every frequency, never set.
            QCOMPARE(c.count("AN;"), 11);
            QVERIFY(!c.contains("AN1;") && !c.contains("AN2;"));
            QCOMPARE(c.count("MN055;"), 1);
        }
    }

    // Every fault ends through the restore steps: the radio ends as it started.
    void faults_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pageLine");
        QTest::addColumn<QString>("summaryLine");
        QTest::addColumn<bool>("fails");
        QTest::newRow("power never settles")
            << 0 << 0 << "Power did not settle\nSample values:" << QString() << true;
        QTest::newRow("SWR too high") << 1 << 0 << "Verify that a dummy load is attached to AN1;"
                                      << "SWR 2.5:1 is too high for calibration" << true;
        QTest::newRow("wrong power") << 2 << 0 << "Calibration power settled at '  5.2 W ;'"
                                     << "IsSamplingComplete: Unexpected response 'DS@@@@@1\u00b1>" << true;
        QTest::newRow("stop tune not confirmed") << 3 << 0 << "StopTune: Unexpected response 'TQ1;' to 'TQ;'."
                                                 << "The Z6 did not confirm that it stopped transmitting: it "
                                                    "may still be transmitting. Switch it to "
                                                    "receive on the radio."
                                                 << true;
        QTest::newRow("no power reply") << 4 << 0 << "GetPower: Unexpected response '' to 'PC;'."
                                        << "GetPower: Unexpected response '' to 'PC;'." << true;
        QTest::newRow("no auto-information reply")
            << 5 << 0 << "GetAutoInfo: Unexpected response '' to 'AI;'."
            << "GetAutoInfo: Unexpected response '' to 'AI;'." << true;
        QTest::newRow("menu never shows its value")
            << 6 << 0 << "SetTechMode: Unexpected response 'DS@@@@@OFF"
            << "5 watt calibration failed." << true;
        QTest::newRow("amplifier not normal")
            << 7 << 1 << "Calibration requires that Z6 Config:ZAM6 be 'PA nor' "
            << "Calibration requires that Z6 Config:ZAM6 be 'PA nor' " << true;
        QTest::newRow("transverter not normal")
            << 8 << 0 << "Calibration requires that Z6 Config:ZTV6 be 'nor'"
            << "5 watt calibration failed." << true;
        QTest::newRow("out of band") << 9 << 0 << "Calibration skipped for Out-of-Band frequency 5.366 MHz"
                                     << "5 watt calibration succeeded." << false;
        QTest::newRow("power settles late") << 10 << 0 << "Calibrating at 52.000 MHz"
                                            << "5 watt calibration succeeded." << false;
    }
    void faults() {
        QFETCH(int, fault);
        QFETCH(int, kind);
        QFETCH(QString, pageLine);
        QFETCH(QString, summaryLine);
        QFETCH(bool, fails);
        TxCalFixture t;
        QVERIFY(t.start([fault](SimRadio& r) {
            switch (fault) {
            case 0:
                r.txcal.neverSettles = true;
                break;
            case 1:
                r.txcal.swrTenths = 25;
                break;
            case 2:
                r.txcal.settledReading = "  5.2 W ";
                break;
            case 3:
                r.txcal.ignoredStops = 11;
                break; // the one more "RX;" stops it
            case 4:
                r.setInterceptor("deaf", deafTo("PC;", 6));
                break;
            case 5:
                r.setInterceptor("deaf", deafTo("AI;", 31));
                break;
            case 6:
                r.txcal.menusStuck = true;
                break;
            case 7:
                r.txcal.amplifier = "PA@@@OFF";
                break;
            case 8:
                r.txcal.transverter = 2;
                break;
            case 9:
                r.txcal.outOfBand << "00005366000";
                break;
            case 10:
                r.txcal.settleMs = 40;
                break;
            }
        }));
        QVERIFY(t.run(kind));
        // Display replies end in two status bytes: lines that quote one are compared up to it.
        const auto has = [](const QStringList& lines, const QString& start) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QString& l) { return l.startsWith(start); });
        };
        QVERIFY2(has(t.log.page, pageLine), qPrintable(t.log.page.join('\n')));
        if (!summaryLine.isEmpty())
            QVERIFY2(has(t.log.summary, summaryLine), qPrintable(t.log.summary.join('\n')));
        const QString name = kind == 1 ? QStringLiteral("50 watt") : QStringLiteral("5 watt");
        QCOMPARE(t.log.summary.last(), name + (fails ? " calibration failed." : " calibration succeeded."));
        QCOMPARE(t.engine->Failed(), fails);
        COMPARE_SETTINGS(t.now(), t.before);
        const QStringList c = t.commands();
        if (fault == 5)
            QCOMPARE(c.count("AI;"), 31); // nothing kept, so the restore sends none
        if (fault == 9)                   // the skipped frequency is still read and recorded
            QCOMPARE(t.engine->m_strTxGainSummary.count('\n'), 11);
        if (fault == 0 || fault == 1 || fault == 2) // one frequency only, then the restores
            QCOMPARE(c.count("SWH16;"), 1);
    }

    // A radio that never leaves transmit: the run still puts everything else back and says
    // the radio may be on the air.
    void tuneNeverStops() {
        TxCalFixture t;
        QVERIFY(t.start([](SimRadio& r) { r.txcal.ignoredStops = -1; }));
        QVERIFY(t.run(TxGain::Watts5));
        QVERIFY(t.log.summary.contains(
            "The Z6 did not confirm that it stopped transmitting: it may still be transmitting. Switch it to "
            "receive on the radio."));
        QCOMPARE(t.commands().count("RX;"), 1 + 11 + 1);
        RadioSettings now = t.now();
        QVERIFY(now.tuning);
        QCOMPARE(now.frequency, t.before.frequency);
        QCOMPARE(now.autoInfo, t.before.autoInfo);
    }

    // Cancel while the radio transmits: the error path unkeys it and puts everything back.
    void cancelWhileTuning() {
        TxCalFixture t;
        QVERIFY(t.start([](SimRadio& r) { r.txcal.settleMs = 400; }));
        t.engine->StartCalibrate(TxGain::Watts5, 1);
        QTRY_VERIFY_WITH_TIMEOUT(t.f.radio->withRadio([](SimRadio& r) { return r.txcal.tuning; }), 20000);
        t.engine->StartCancel();
        QTRY_VERIFY_WITH_TIMEOUT(!t.engine->Running(), 20000);
        QVERIFY(t.log.page.contains("Cancelling..."));
        QCOMPARE(t.log.summary.last(), QStringLiteral("5 watt calibration failed."));
        QVERIFY(t.engine->m_strTxGainSummary.isEmpty()); // no gain read after an error
        COMPARE_SETTINGS(t.now(), t.before);
    }

    // A radio that refuses to take one setting back: the run names it in one message, and
    // the next run puts back the value noted before the first, not the one the radio kept.
    void restoreRefusedThenNextRun() {
        TxCalFixture t;
        QVERIFY(t.start([](SimRadio& r) { r.setInterceptor("deaf", deafTo("AI2;", 6)); }));
        t.engine->StartCalibrate(TxGain::Watts5, 1);
        QTRY_VERIFY_WITH_TIMEOUT(t.commands().contains("Z40;"), 20000);
        t.engine->StartCancel();
        QTRY_VERIFY_WITH_TIMEOUT(!t.engine->Running(), 20000);
        const QString message = QStringLiteral(
            "These settings were not put back as they were before the calibration: auto-information (was on, "
            "AI2). Press Calibrate again while this wizard is open to put them back, or set them on the "
            "radio. The auto-information is a mode of the radio's serial commands, not set on its panel: "
            "with this wizard closed, send \"AI2;\" from the Command Tester tab.");
        QCOMPARE(t.engine->NotPutBackText(), message);
        QCOMPARE(t.log.summary.mid(t.log.summary.size() - 2),
                 (QStringList{message, QStringLiteral("5 watt calibration failed.")}));
        RadioSettings left = t.before;
        left.autoInfo = "0";
        COMPARE_SETTINGS(t.now(), left);

        t.log = {};
        QVERIFY(t.run(TxGain::Watts5, 1));
        QVERIFY(t.log.page.contains(QStringLiteral("The last run did not put back auto-information (was on, "
                                                   "AI2); this run puts them back as they were before it.")));
        QCOMPARE(t.log.summary.last(), QStringLiteral("5 watt calibration succeeded."));
        QVERIFY(t.engine->NotPutBackText().isEmpty());
        COMPARE_SETTINGS(t.now(), t.before);
    }

    // The interval timer never starts a pass while someone's wait for the radio runs (the
    // event loop runs inside every wait): its ticks pass by and the run starts after.
    void timerWaitsForTheLine() {
        TxCalFixture t;
        QVERIFY(t.start());
        t.engine->StartCalibrate(TxGain::Watts5, 1);
        ServiceAccess::WaitForData(150); // nothing comes: the ticks fire in here
        QCOMPARE(t.commands(), (QStringList{"IC;", "IC;"}));
        QCOMPARE(t.engine->State(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(t.commands().contains("TT0;"), 5000);
        t.engine->StartCancel();
        QTRY_VERIFY_WITH_TIMEOUT(!t.engine->Running(), 20000);
        COMPARE_SETTINGS(t.now(), t.before);
    }

    // A second start while a run is in progress changes nothing, not even the kind.
    void secondStartIgnored() {
        TxCalFixture t;
        QVERIFY(t.start());
        t.engine->StartCalibrate(TxGain::Watts5, 1);
        t.engine->StartCalibrate(TxGain::Milliwatt, 2);
        QCOMPARE(t.engine->Kind(), int(TxGain::Watts5));
        t.engine->StartCancel();
        QTRY_VERIFY_WITH_TIMEOUT(!t.engine->Running(), 20000);
        QCOMPARE(t.commands().count("IC;"), 2);
        COMPARE_SETTINGS(t.now(), t.before);
    }
};

QTEST_GUILESS_MAIN(TstTxGainRun)
#include "tst_txgainrun.moc"
