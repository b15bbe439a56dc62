// The RF gain calibration's radio work against the simulated radio through the real serial
// path: the DSP byte-echo exchange and its faults, the runs' exact DSP sequences, the table
// in EEPROM bank 0x4D, the set-up and restore, and the status replies.

#include "RxCalFixture.h"

#include "app/Globals.h"

#include "SimConfigFaults.h"

#include <QElapsedTimer>

using RunEnd = RFWizardEngine::RunEnd;

class TstRFWizardEngine : public QObject {
    Q_OBJECT
    RadioFixture f;

    // The radio's state once it has taken everything written to it.
    template <class F> auto radioState(F fn) {
        settle(f);
        return f.radio->withRadio(fn);
    }

    template <class F> void start(F setup, qint64 mcu = 460) {
        QVERIFY(f.start(setup));
        RadioFixture::setMain(mcu);
        RxCalTiming::current() = fastTiming();
    }
    // The DSP commands the radio took, wakes left out.
    QStringList dspCommands() {
        settle(f);
        return radioState([](SimRadio& r) {
            QStringList out;
            for (const QByteArray& c : r.rxcal.dspCommands)
                if (!c.endsWith("0202;"))
                    out << QString::fromLatin1(c);
            return out;
        });
    }
    QByteArray bank(int from, int count) {
        settle(f);
        return radioState([=](SimRadio& r) {
            return QByteArray(reinterpret_cast<const char*>(r.eeprom[0x4D].data()) + from, count);
        });
    }
    QByteArray dspTable(int which) {
        settle(f);
        return radioState([=](SimRadio& r) {
            return QByteArray(reinterpret_cast<const char*>(r.rxcal.dsp[which].table.data()), 128);
        });
    }

private slots:
    void cleanup() {
        f.stop();
        RxCalTiming::current() = RxCalTiming();
        Globals::m_TraceMode = false;
    }

    void commandTexts_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("valid");
        QTest::newRow("level read") << "!bd0000;" << true;
        QTest::newRow("upper case, sub") << "@BD0000;" << true;
        QTest::newRow("no byte") << "!;" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("odd length") << "!bd000;" << false;
        QTest::newRow("other receiver") << "#bd0000;" << false;
        QTest::newRow("no end") << "!bd00000" << false;
        QTest::newRow("not hex") << "!bg0000;" << false;
    }
    void commandTexts() {
        QFETCH(QString, command);
        QFETCH(bool, valid);
        QCOMPARE(RFWizardEngine::IsValidDspCommand(command), valid);
    }

    void hexHelpers() {
        const quint8 two[2] = {0x0A, 0xFF};
        QCOMPARE(RFWizardEngine::FormDspCommand(QStringLiteral("@bc"), two, 2), QStringLiteral("@bc0AFF;"));
        quint8 bytes[2] = {0, 0};
        QVERIFY(RFWizardEngine::DspResponseToByteArray(QStringLiteral("0A0b"), bytes, 2));
        QCOMPARE(bytes[1], quint8(11));
        QVERIFY(!RFWizardEngine::DspResponseToByteArray(QStringLiteral("0A0G"), bytes, 2));
        QVERIFY(!RFWizardEngine::DspResponseToByteArray(QStringLiteral("0A0"), bytes, 2));
        qint8 level = 0;
        QVERIFY(RFWizardEngine::mHexPairToBin(QStringLiteral("9C"), level));
        QCOMPARE(int(level), -100);
        quint8 u = 0;
        QVERIFY(RFWizardEngine::mHexPairToBin1(QStringLiteral("A"), u));
        QCOMPARE(u, quint8(0xAA));
        QVERIFY(!RFWizardEngine::mHexPairToBin1(QStringLiteral("G1"), u));
        // A read's answer is its newest, and only when it is of its kind: an older answer in
        // the same read never stands in for a newest one that is another command's or cut short.
        QCOMPARE(
            RFWizardEngine::LastReply(QStringLiteral("IC\x80\x80;AI1;IC\xa0\x81;"), QStringLiteral("IC")),
            QStringLiteral("IC\xa0\x81;"));
        QVERIFY(
            RFWizardEngine::LastReply(QStringLiteral("IC\x80\x80;AI1;IC\xa0\x81;FA1;"), QStringLiteral("IC"))
                .isEmpty());
        QVERIFY(
            RFWizardEngine::LastReply(QStringLiteral("IC\xa0\x81;IC\xa0"), QStringLiteral("IC")).isEmpty());
        QVERIFY(RFWizardEngine::LastReply(QStringLiteral("?;"), QStringLiteral("IC")).isEmpty());
        QVERIFY(RFWizardEngine::LastReply(QStringLiteral(";"), QStringLiteral("IC")).isEmpty());
        QVERIFY(RFWizardEngine::LastReply(QString(), QStringLiteral("IC")).isEmpty());
        QVERIFY(RFWizardEngine::IsSingleReply(QStringLiteral("MD$3;"), QStringLiteral("MD$;")));
        QVERIFY(!RFWizardEngine::IsSingleReply(QStringLiteral("MD3;MD3;"), QStringLiteral("MD;")));
        QVERIFY(!RFWizardEngine::IsSingleReply(QStringLiteral("?;"), QStringLiteral("MD;")));
        QVERIFY(!RFWizardEngine::IsSingleReply(QString(), QStringLiteral("MD;")));
    }

    // Two commands in a row: each start synchronises afresh.
    void twoCommandsInARow() {
        start([](SimRadio& r) { r.rxcal.dsp[0].levelDbm = -60; });
        RFWizardEngine e;
        for (int i = 0; i < 2; ++i) {
            e.m_strSetCommand = QStringLiteral("!bd0000;");
            e.DspCommand();
            QVERIFY2(!e.m_fCancelRequested, qPrintable(e.m_failMessage));
            QCOMPARE(e.m_strDspResponse, QStringLiteral("BD42C4"));
        }
        // The receiver character sent with the code is the wizard's current one.
        e.SetReceiver(1);
        e.m_strSetCommand = QStringLiteral("!bd0000;");
        e.DspCommand();
        QVERIFY(!e.m_fCancelRequested);
        QCOMPARE(dspCommands().last(), QStringLiteral("@bd0000;"));
    }

    void dspFaults_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("failure"); // empty: the command succeeds after restarts
        const QString noAnswer =
            QStringLiteral("Z6 did not respond to DSP command !bd0000;\nPower cycle Z6 and try "
                           "calibration again.");
        const QString unverified = QStringLiteral("DSP response failed verification !bd0000;");
        QTest::newRow("no answer") << 0 << -1 << noAnswer;
        QTest::newRow("never flushed") << 1 << -1 << noAnswer;
        QTest::newRow("wrong complement once") << 2 << 1 << QString();
        QTest::newRow("wrong complement always") << 2 << -1 << unverified;
        QTest::newRow("malformed chunk once") << 3 << 1 << QString();
        QTest::newRow("malformed chunk always") << 3 << -1 << unverified;
    }
    void dspFaults() {
        QFETCH(int, fault);
        QFETCH(int, count);
        QFETCH(QString, failure);
        start([=](SimRadio& r) {
            auto& d = r.rxcal.dsp[0];
            d.silent = fault == 0;
            d.neverFlushed = fault == 1;
            if (fault == 2)
                d.wrongComplement = count;
            if (fault == 3)
                d.malformedReplies = count;
        });
        RFWizardEngine e;
        e.m_strSetCommand = QStringLiteral("!bd0000;");
        e.DspCommand();
        QCOMPARE(e.m_failMessage, failure);
        QCOMPARE(e.m_fCancelRequested, !failure.isEmpty());
        QCOMPARE(e.m_failError, !failure.isEmpty());
        if (failure.isEmpty()) {
            QCOMPARE(e.m_strDspResponse, QStringLiteral("BD42B7"));
            QCOMPARE(e.m_dwcRetry, qint64(1));
        }
        // An invalid command is refused before anything is written.
        const int before = radioState([](SimRadio& r) { return int(r.rxcal.dspCommands.size()); });
        RFWizardEngine bad;
        bad.m_strSetCommand = QStringLiteral("!bd000;");
        bad.DspCommand();
        QCOMPARE(bad.m_failMessage, QStringLiteral("Invalid DSP command !bd000;"));
        QCOMPARE(radioState([](SimRadio& r) { return int(r.rxcal.dspCommands.size()); }), before);
    }

    // The exact DSP sequence of each kind of run, and the table it leaves in EEPROM.
    void runSequences_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("high");
        QTest::addColumn<int>("receiver");
        QTest::addColumn<int>("mcu");
        const QString zeros(256, QLatin1Char('0'));
        QTest::newRow("main low") << 0 << false << 0 << 460;
        QTest::newRow("main high") << 0 << true << 0 << 460;
        QTest::newRow("sub low") << 0 << false << 1 << 460;
        QTest::newRow("factory main") << 1 << false << 0 << 460;
        QTest::newRow("factory sub, byte writes") << 1 << false << 1 << 382;
        QTest::newRow("sub low, byte writes") << 0 << false << 1 << 382;
    }
    void runSequences() {
        QFETCH(int, source);
        QFETCH(bool, high);
        QFETCH(int, receiver);
        QFETCH(int, mcu);
        start([](SimRadio& r) { r.rxcal.dsp[0].levelDbm = r.rxcal.dsp[1].levelDbm = -73; }, mcu);
        RFWizardEngine e;
        bool highAllowed = false;
        e.onHighLevelAllowed = [&](int rx) { highAllowed = rx == receiver; };
        e.m_iCalibrationSource = source;
        e.SetReceiver(receiver);
        e.m_calibrateHigh = high;
        e.m_fCalibrating = true;
        const RunEnd end = e.BeginCommon(true);
        QVERIFY2(end == RunEnd::Success, qPrintable(e.m_failMessage));
        QVERIFY(highAllowed);

        const QString p = receiver == 0 ? QStringLiteral("!") : QStringLiteral("@");
        const QString factory =
            p + QStringLiteral("bc") + tableHex(RFWizardEngine::FactoryDefault().data()) + ";";
        const QString read = p + QStringLiteral("bb00") + QString(256, QLatin1Char('0')) + ";";
        QStringList expected;
        if (source == 1)
            expected = {factory};
        else if (high)
            expected = {p + "bd0000;", p + "b805;", read};
        else
            expected = {factory,     p + "bd0000;", p + "b800;", p + "b801;",
                        p + "b802;", p + "b803;",   p + "b804;", read};
        QCOMPARE(dspCommands(), expected);

        const QByteArray stored = bank(receiver * 128, 128);
        const QByteArray wanted =
            source == 1
                ? QByteArray(reinterpret_cast<const char*>(RFWizardEngine::FactoryDefault().data()), 128)
                : dspTable(receiver);
        QCOMPARE(stored, wanted);
        QCOMPARE(bank(128 - receiver * 128, 128), QByteArray(128, '\0')); // the other half untouched
        QVERIFY(e.m_rgfLowLevelCalibrationComplete[receiver] == !high);

        settle(f);
        const QVector<QByteArray> writes = radioState([](SimRadio& r) { return r.eepromWrites; });
        if (mcu < 383) {
            QCOMPARE(writes.size(), 128);
            QVERIFY(writes.first().startsWith(receiver ? "LDPW077.128." : "LDPW077.000."));
            QCOMPARE(radioState([](SimRadio& r) { return r.z6Mode; }), QByteArray("1"));
        } else {
            QCOMPARE(writes.size(), 2);
            QVERIFY(writes[0].startsWith(receiver ? "EW4D8040" : "EW4D0040"));
            QVERIFY(writes[1].startsWith(receiver ? "EW4DC040" : "EW4D4040"));
        }
    }

    // A refused block write is an error, never "Ready", and allows no high-level run.
    void refusedBlockIsAnError() {
        start([](SimRadio& r) { refuseEepromBlock(r, 0x4D, 0x40); });
        RFWizardEngine e;
        QStringList log;
        e.onAppend = [&](int, const QString& line) { log << line; };
        bool highAllowed = false;
        e.onHighLevelAllowed = [&](int) { highAllowed = true; };
        e.m_iCalibrationSource = 1;
        QVERIFY(e.BeginCommon(true) == RunEnd::Error);
        QCOMPARE(e.m_dwErrorCode, qint64(0xE2000003));
        QVERIFY(log.contains(QStringLiteral("EEPROM write failed.. Retry calibration..")));
        QVERIFY(!log.contains(QStringLiteral("Ready")));
        QVERIFY(!highAllowed);
        QVERIFY(!e.m_rgfLowLevelCalibrationComplete[0]);
    }

    void stuckByteIsAnError() {
        start([](SimRadio& r) { stickEepromByte(r, 0x4D, 5); }, 382);
        RFWizardEngine e;
        e.m_iCalibrationSource = 1;
        QVERIFY(e.BeginCommon(true) == RunEnd::Error);
        QCOMPARE(e.m_dwErrorCode, qint64(0xE2000003));
        settle(f);
        const QVector<QByteArray> writes = radioState([](SimRadio& r) { return r.eepromWrites; });
        // Bytes 0-4 took, then went back to their earlier values; byte 5 never takes.
        QCOMPARE(writes.size(), 10);
        QCOMPARE(bank(0, 128), QByteArray(128, '\0'));
        QVERIFY(e.m_tableWrite.putBack);
        QCOMPARE(e.m_tableWrite.outcome, EepromWriter::Outcome::NotWritten);
        const QByteArray sent = f.radio->receivedBytes();
        QVERIFY(sent.count("LDPW077.005.") >= 3); // tried again before giving up
        QVERIFY(!sent.contains("LDPW077.006."));
        QCOMPARE(radioState([](SimRadio& r) { return r.z6Mode; }), QByteArray("1"));
    }

    void lowSignal_data() {
        QTest::addColumn<QList<int>>("answers"); // 2 Abort, 3 Retry, 4 Ignore
        QTest::addColumn<int>("levelReads");
        QTest::addColumn<bool>("measured");
        QTest::newRow("abort") << QList<int>{2} << 1 << false;
        QTest::newRow("retry, then ignore") << QList<int>{3, 3, 4} << 3 << true;
    }
    void lowSignal() {
        QFETCH(QList<int>, answers);
        QFETCH(int, levelReads);
        QFETCH(bool, measured);
        start([](SimRadio& r) { r.rxcal.dsp[0].levelDbm = -100; });
        RFWizardEngine e;
        QStringList log;
        e.onAppend = [&](int, const QString& line) { log << line; };
        e.onLowSignal = [&] { return answers.takeFirst(); };
        e.m_calibrateHigh = true; // straight to the level check
        const RunEnd end = e.BeginCommon(true);
        QVERIFY(end == (measured ? RunEnd::Success : RunEnd::Aborted));
        QCOMPARE(dspCommands().count(QStringLiteral("!bd0000;")), levelReads);
        QCOMPARE(log.count(QStringLiteral("Received signal level is -100 dBm")), levelReads);
        QCOMPARE(dspCommands().contains(QStringLiteral("!b805;")), measured);
        QCOMPARE(log.contains(QStringLiteral("Ready")), measured);
        QCOMPARE(radioState([](SimRadio& r) { return r.eepromWrites.size(); }), measured ? 2 : 0);
    }

    // A DSP that stops answering ends the run at its next check: no table, no "Ready".
    void failedReadEndsTheRun() {
        start([](SimRadio& r) { r.rxcal.dsp[0].malformedReplies = -1; });
        RFWizardEngine e;
        e.m_calibrateHigh = true;
        QVERIFY(e.BeginCommon(true) == RunEnd::Stopped);
        QVERIFY(e.m_failError);
        QCOMPARE(radioState([](SimRadio& r) { return r.eepromWrites.size(); }), 0);
    }

    // The opening records the radio; after a main and a sub set-up the restore puts back
    // everything but TX TEST, "TT", "DB" and the menu. The sub receiver option comes from
    // the EEPROM when "OM;" gives nothing, and the extended command set is on again after.
    // Every switch is set, checked and put back alike on a radio whose "IC;" answer has five
    // or eight flag bytes, with bit 7 set or plain.
    void setupAndRestore_data() {
        QTest::addColumn<int>("flagBytes");
        QTest::addColumn<bool>("plain");
        QTest::newRow("5 flag bytes, bit 7") << 5 << false;
        QTest::newRow("8 flag bytes, bit 7") << 8 << false;
        QTest::newRow("5 flag bytes, plain bits") << 5 << true;
        QTest::newRow("8 flag bytes, plain bits") << 8 << true;
    }
    void setupAndRestore() {
        QFETCH(int, flagBytes);
        QFETCH(bool, plain);
        start([=](SimRadio& r) {
            awkwardRadio(r);
            r.optionString.clear(); // "OM;" is not answered
            r.eeprom[0][15] = 0x08;
            r.rxcal.iconFlagBytes = flagBytes;
            r.rxcal.iconPlainBits = plain;
        });
        const RadioSnapshot before = radioState([](SimRadio& r) { return RadioSnapshot::of(r); });
        RFWizardEngine e;
        e.BeginWelcome();
        QCOMPARE(e.m_strAutoInfoRestore, QStringLiteral("AI1;"));
        QVERIFY(e.m_strZ6Restore.isEmpty() == false); // "Z60;" is put back at the end
        QVERIFY(e.IsZSR6Enabled());
        QCOMPARE(radioState([](SimRadio& r) { return r.z6Mode; }), QByteArray("1"));
        e.BeginKnobs();
        QCOMPARE(e.m_txTest, std::optional<bool>(true));
        QCOMPARE(e.IsTxTest(), std::optional<bool>(true));
        StatusAnswer::IconAnswers icon;
        QCOMPARE(RFWizardEngine::TxTestOn(icon), std::optional<bool>(true));
        QVERIFY(e.BeginCommon(false) == RunEnd::SetupDone);
        settle(f);
        radioState([](SimRadio& r) {
            QCOMPARE(r.rxcal.rx[0].mode, 3);
            QCOMPARE(r.rxcal.rx[0].filterWidth, 10);
            QCOMPARE(r.rxcal.rx[0].preamp, 0);
            QCOMPARE(r.rxcal.antenna, 1);
            QVERIFY(!(r.rxcal.icon[1] & SimRadio::RxCal::IcSubOn));
            QCOMPARE(int(r.displayStatus[1] & 0x3f), int(SimRadio::RxCal::DsCwTune));
        });
        e.SetReceiver(1);
        QVERIFY(e.BeginCommon(false) == RunEnd::SetupDone);
        settle(f);
        radioState([](SimRadio& r) {
            QCOMPARE(r.rxcal.rx[1].mode, 3);
            QVERIFY(r.rxcal.icon[1] & SimRadio::RxCal::IcSubAntMain);
            QVERIFY(!(r.rxcal.icon[4] & SimRadio::RxCal::IcSubNr));
        });
        e.BeginRestore();
        settle(f);
        const RadioSnapshot after = radioState([](SimRadio& r) { return RadioSnapshot::of(r); });
        QVERIFY2(after == before, qPrintable(before.describe() + QStringLiteral("\n") + after.describe()));
        QVERIFY(radioState([](SimRadio& r) { return bool(r.rxcal.icon[0] & SimRadio::RxCal::IcTxTest); }));
    }

    // A radio that answers nothing in the opening: the switches' earlier states come from
    // the set-up's first reads, taken before the wizard presses any of them, and all go
    // back; the command set the opening changed without a clean answer to its read is named
    // as unknown, not guessed.
    void openingWithoutAnswers() {
        start([](SimRadio& r) {
            awkwardRadio(r);
            r.z6Mode = "0";
        });
        const RadioSnapshot before = radioState([](SimRadio& r) { return RadioSnapshot::of(r); });
        PtyRadio::Faults mute;
        mute.dropReplyN = 0;
        mute.dropReplyCount = 100000;
        f.radio->setFaults(mute);
        RFWizardEngine e;
        e.BeginWelcome();
        settle(f);
        f.radio->setFaults({});
        QVERIFY(e.BeginCommon(false) == RunEnd::SetupDone);
        e.BeginRestore();
        RadioSnapshot after = radioState([](SimRadio& r) { return RadioSnapshot::of(r); });
        QCOMPARE(after.z6Mode, QByteArray("1"));
        after.z6Mode = before.z6Mode;
        QVERIFY2(after == before, qPrintable(before.describe() + QStringLiteral("\n") + after.describe()));
        QVERIFY(e.m_notPutBack.isEmpty());
        const QString commandSet =
            QStringLiteral("command set for programs on the serial line (set to extended)");
        QCOMPARE(e.m_notKnown, QStringList{commandSet});
        QVERIFY(e.RestoreReport().contains(QStringLiteral("\n- ") + commandSet));
    }

    // TX TEST is pressed only on a read that shows TX NORM, and confirmed only by a read
    // that shows TX TEST: a damaged answer presses nothing and confirms nothing, a switch the
    // radio did not take is told as not confirmed.
    void txTestConfirmed_data() {
        QTest::addColumn<int>(
            "radio"); // 0 as it comes, 1 in TX TEST, 2 damaged "IC" answers, 3 deaf to "SWH18;"
        QTest::addColumn<int>("flagBytes");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<int>("confirmed"); // -1 not known
        QTest::newRow("TX NORM, 5 flag bytes") << 0 << 5 << false << true << 1;
        QTest::newRow("TX NORM, 8 flag bytes") << 0 << 8 << false << true << 1;
        QTest::newRow("TX NORM, 8 flag bytes, plain bits") << 0 << 8 << true << true << 1;
        QTest::newRow("TX TEST already, 8 flag bytes, plain bits") << 1 << 8 << true << false << 1;
        QTest::newRow("damaged answers") << 2 << 5 << false << false << -1;
        QTest::newRow("switch not taken") << 3 << 8 << false << true << 0;
    }
    void txTestConfirmed() {
        QFETCH(int, radio);
        QFETCH(int, flagBytes);
        QFETCH(bool, plain);
        QFETCH(bool, pressed);
        QFETCH(int, confirmed);
        start([=](SimRadio& r) {
            r.rxcal.iconFlagBytes = flagBytes;
            r.rxcal.iconPlainBits = plain;
            if (radio == 1)
                r.rxcal.icon[0] |= SimRadio::RxCal::IcTxTest;
            if (radio == 2)
                r.registerCommand("IC;", [](SimRadio&, const QByteArray&, SimOutput& out) {
                    out.send("C\x80\x80\x80\x80\x80;"); // lost its leading "I"
                    return true;
                });
            if (radio == 3)
                r.registerCommand("SWH18;", [](SimRadio&, const QByteArray&, SimOutput&) { return true; });
        });
        f.radio->clearReceived();
        RFWizardEngine e;
        e.BeginKnobs();
        settle(f);
        QCOMPARE(f.radio->receivedBytes().contains("SWH18;"), pressed);
        QCOMPARE(e.m_txTest.has_value() ? int(*e.m_txTest) : -1, confirmed);
        QCOMPARE(radioState([](SimRadio& r) { return bool(r.rxcal.icon[0] & SimRadio::RxCal::IcTxTest); }),
                 radio == 1 || (pressed && confirmed == 1));
        StatusAnswer::IconAnswers icon;
        const std::optional<bool> asked = RFWizardEngine::TxTestOn(icon);
        QCOMPARE(asked.has_value() ? int(*asked) : -1, confirmed);
    }

    // A Z6 whose display status bytes are plain bits, with the RX antenna on, the tuner in
    // line, CW tune on, noise reduction off and notch on with both bits: its status byte is
    // 0x3B, a ";". With 5 to 12 "IC" flag bytes, bit 7 or plain, the set-up reads every
    // switch, bypasses the tuner, switches the RX antenna, notch and CW tune off, the run
    // measures and writes its table, and the restore puts every switch back.
    void plainStatusByteSemicolon_data() {
        QTest::addColumn<int>("flagBytes");
        QTest::addColumn<bool>("iconPlain");
        QTest::addColumn<bool>("split"); // every answer's first 12 bytes come apart from the rest
        QTest::newRow("5 flag bytes, bit 7") << 5 << false << false;
        QTest::newRow("8 flag bytes, plain bits") << 8 << true << false;
        QTest::newRow("12 flag bytes, plain bits") << 12 << true << false;
        QTest::newRow("12 flag bytes, bit 7") << 12 << false << false;
        QTest::newRow("8 flag bytes, the status \";\" arriving before the rest") << 8 << true << true;
    }
    void plainStatusByteSemicolon() {
        QFETCH(int, flagBytes);
        QFETCH(bool, iconPlain);
        QFETCH(bool, split);
        using C = SimRadio::RxCal;
        start([=](SimRadio& r) {
            r.displayPlainBits = true;
            r.displayStatus[1] = C::DsRxAnt | C::DsAtu | C::DsCwTune | 0x03;
            r.rxcal.iconFlagBytes = flagBytes;
            r.rxcal.iconPlainBits = iconPlain;
            r.rxcal.dsp[0].levelDbm = -73;
        });
        QCOMPARE(radioState([](SimRadio& r) { return int(r.displayStatus[1] & 0x7F); }), 0x3B);
        if (split) {
            PtyRadio::Faults apart;
            apart.splitReplies = true;
            apart.splitAt = 12;
            apart.splitGapMs = 2; // within the shortened reply wait
            f.radio->setFaults(apart);
        }
        const RadioSnapshot before = radioState([](SimRadio& r) { return RadioSnapshot::of(r); });
        RFWizardEngine e;
        e.BeginWelcome();
        e.BeginKnobs();
        QCOMPARE(e.m_txTest, std::optional<bool>(true));
        e.m_fCalibrating = true;
        const RunEnd end = e.BeginCommon(true);
        QVERIFY2(end == RunEnd::Success, qPrintable(e.m_failMessage + e.UnreadText(true)));
        QCOMPARE(dspCommands().size(), 8);
        radioState([](SimRadio& r) {
            QCOMPARE(int(r.displayStatus[1] & 0x3F), 0); // as the measurement had it
            for (const char* press : {"SWH19;", "SWT25;", "SWT32;", "SWT40;"})
                QVERIFY2(r.rxcal.switches.contains(press), press);
        });
        e.m_fCalibrating = false;
        e.BeginRestore();
        RadioSnapshot after = radioState([](SimRadio& r) { return RadioSnapshot::of(r); });
        // Notch is one switch: which of its two bits the radio sets when it goes on again is
        // the radio's.
        QVERIFY(after.display & 0x03);
        after.display = quint8((after.display & ~0x03) | (before.display & 0x03));
        QVERIFY2(after == before, qPrintable(before.describe() + QStringLiteral("\n") + after.describe()));
        QVERIFY2(e.RestoreReport().isEmpty(), qPrintable(e.RestoreReport()));
    }

    // A switch the set-up cannot read (its answers damaged, cut short, or none), or one the
    // radio shows otherwise than the measurement needs after the set-up, stops the run before
    // anything is measured: no DSP command, no step after it, and words that name the switch
    // and what to do. The restore puts back what the set-up changed before it stopped.
    void unreadSwitchStops_data() {
        QTest::addColumn<int>("fault"); // 0 IC damaged, 1 DS of 12 bytes, 2 DS silent, 3 RX antenna deaf
        QTest::addColumn<bool>("calibrate");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QByteArray>("notSent"); // a later step's read that must not come
        const QString bset = QStringLiteral("RF Gain Calibration could not read BSET from the Z6 (its status "
                                            "answer came damaged or not at all), so it ");
        const QString tuner =
            QStringLiteral("RF Gain Calibration could not read the antenna tuner from the Z6 "
                           "(its status answer came damaged or not at all), so it ");
        QTest::newRow("IC damaged, Calibrate")
            << 0 << true
            << bset + "measured nothing. Switch BSET off on the Z6 as this step needs it, then "
                      "click Calibrate again."
            << QByteArray("LN;");
        QTest::newRow("DS cut short, Next")
            << 1 << false
            << tuner + "stopped setting up the Z6 for the calibration. Set the antenna tuner to bypassed on "
                       "the Z6 as this step needs it, then click Next again."
            << QByteArray("MD;");
        QTest::newRow("DS unanswered, Calibrate")
            << 2 << true
            << tuner + "measured nothing. Set the antenna tuner to bypassed on the Z6 as this step needs it, "
                       "then click Calibrate again."
            << QByteArray("MD;");
        QTest::newRow("RX antenna switch not taken, Calibrate")
            << 3 << true
            << QStringLiteral(
                   "RF Gain Calibration found that the Z6 shows the RX antenna on, but the calibration "
                   "needs it off, so it measured nothing. Switch the RX antenna off on the Z6 as this "
                   "step needs it, then click Calibrate again.")
            << QByteArray();
    }
    void unreadSwitchStops() {
        QFETCH(int, fault);
        QFETCH(bool, calibrate);
        QFETCH(QString, words);
        QFETCH(QByteArray, notSent);
        auto armed = std::make_shared<bool>(false);
        start([=](SimRadio& r) {
            awkwardRadio(r);
            r.rxcal.dsp[0].levelDbm = -73;
            if (fault == 0)
                r.registerCommand("IC;", [armed](SimRadio& radio, const QByteArray&, SimOutput& out) {
                    const QByteArray reply = iconBody(radio);
                    out.send((*armed ? reply.mid(1) : reply) + ";");
                    return true;
                });
            if (fault == 1 || fault == 2)
                r.registerCommand("DS;", [armed, fault](SimRadio& radio, const QByteArray&, SimOutput& out) {
                    const QByteArray reply = displayBody(radio);
                    if (!*armed)
                        out.send(reply + ";");
                    else if (fault == 1)
                        out.send(reply.left(11) + ";"); // a status byte lost
                    return true;
                });
            if (fault == 3)
                r.registerCommand("SWT25;", [](SimRadio&, const QByteArray&, SimOutput&) { return true; });
        });
        const RadioSnapshot before = radioState([](SimRadio& r) { return RadioSnapshot::of(r); });
        RFWizardEngine e;
        e.BeginWelcome();
        settle(f);
        f.radio->withRadio([&](SimRadio&) { *armed = true; });
        f.radio->clearReceived();
        e.m_fCalibrating = calibrate;
        QVERIFY(e.BeginCommon(calibrate) == RunEnd::Unread);
        QCOMPARE(e.UnreadText(calibrate), words);
        QVERIFY(dspCommands().isEmpty());
        settle(f);
        if (!notSent.isEmpty())
            QVERIFY2(!f.radio->receivedBytes().contains(notSent), f.radio->receivedBytes().constData());
        // What the set-up changed before it stopped goes back.
        f.radio->withRadio([&](SimRadio&) { *armed = false; });
        e.m_fCalibrating = false;
        e.BeginRestore();
        const RadioSnapshot after = radioState([](SimRadio& r) { return RadioSnapshot::of(r); });
        if (fault != 3) // the deaf switch stays as the radio kept it: on, as before
            QVERIFY2(after == before,
                     qPrintable(before.describe() + QStringLiteral("\n") + after.describe()));
        QVERIFY2(e.RestoreReport().isEmpty(), qPrintable(e.RestoreReport()));
    }

    // One answer with a display answer's shape that is really a cut answer run into another
    // command's: a read of it alone cannot be told from the radio's, but a switch counts only
    // once two answers in a row agree, so it presses nothing and records nothing.
    void oneMisleadingAnswerDecidesNothing() {
        auto misleading = std::make_shared<int>(0);
        start([=](SimRadio& r) {
            r.registerCommand("DS;", [misleading](SimRadio& radio, const QByteArray&, SimOutput& out) {
                const QByteArray reply = displayBody(radio);
                if (*misleading > 0) {
                    --*misleading;
                    out.send("DS@14.0RG250;"); // "0" (0x30): tuner in line and RX antenna on
                } else {
                    out.send(reply + ";");
                }
                return true;
            });
        });
        RFWizardEngine e;
        e.BeginWelcome();
        settle(f);
        f.radio->withRadio([&](SimRadio&) { *misleading = 1; });
        e.SetAtuBypass();
        f.radio->withRadio([&](SimRadio&) { *misleading = 1; });
        e.SetRxAntennaOff();
        settle(f);
        QVERIFY(!e.m_unread);
        QCOMPARE(radioState([](SimRadio& r) { return r.rxcal.switches; }), QVector<QByteArray>());
        // The same one answer at the start of the opening records nothing either.
        RFWizardEngine fresh;
        f.radio->withRadio([&](SimRadio&) { *misleading = 1; });
        fresh.BeginWelcome();
        fresh.SetAtuBypass();
        settle(f);
        QCOMPARE(radioState([](SimRadio& r) { return r.rxcal.switches; }), QVector<QByteArray>());
    }

    // An earlier value the restore could not put back is named in words where its meaning is
    // known: automatic information "AI1;" is on.
    void autoInfoInWords() {
        start([](SimRadio& r) {
            r.autoInfo = "1";
            r.registerCommand("AI1;", [](SimRadio&, const QByteArray&, SimOutput&) { return true; });
        });
        RFWizardEngine e;
        e.BeginWelcome();
        QCOMPARE(e.m_strAutoInfoRestore, QStringLiteral("AI1;"));
        f.radio->withRadio([](SimRadio& r) { r.autoInfo = "0"; }); // as a hidden-mode exit leaves it
        e.m_fRestoreRequired = true;
        e.BeginRestore();
        QCOMPARE(e.m_notPutBack, QStringList{"automatic information to the serial line (it was on, AI1)"});
    }

    // The opening's commands in their order; every status test asks the radio again.
    void openingSequence() {
        start([](SimRadio& r) { r.z6Mode = "1"; });
        f.radio->clearReceived();
        RFWizardEngine e;
        e.BeginWelcome();
        settle(f);
        QCOMPARE(f.radio->receivedBytes(), QByteArray("MN255;TT0;AI;Z6;Z61;IC;IC;IC;IC;OM;DS;DS;DS;DS;DS;"));
        QVERIFY(e.m_strAutoInfoRestore.isEmpty()); // "AI0;" and "Z61;" need no restore
        QVERIFY(e.m_strZ6Restore.isEmpty());
        QVERIFY(e.IsZSR6Enabled());
        QCOMPARE(radioState([](SimRadio& r) { return r.menu; }), -1);
    }

    // A set-up read answered with something else stores no restore text.
    void restoreTextOnlyFromCleanReply() {
        start([](SimRadio& r) {
            r.registerCommand("MD;", [](SimRadio&, const QByteArray&, SimOutput& out) {
                out.send("MD2;MD2;");
                return true;
            });
        });
        RFWizardEngine e;
        e.SetMainSubModeCW();
        QVERIFY(e.m_strOriginalMainMode.isEmpty());
        e.SetMainSubSquelchOff();
        QCOMPARE(e.m_strOriginalMainSquelch, QStringLiteral("SQ010;SQ;"));
    }

    void traceLines() {
        start([](SimRadio&) {});
        Globals::m_TraceMode = true;
        RFWizardEngine e;
        QStringList log;
        e.onAppend = [&](int, const QString& line) { log << line; };
        Globals::m_MethodName = QStringLiteral("Step");
        e.sendCommandgetResponse(QStringLiteral("AN;")); // outside a run: no trace
        QVERIFY(log.isEmpty());
        e.m_fCalibrating = true;
        e.sendCommandgetResponse(QStringLiteral("AN;"));
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0], QStringLiteral("Step Send \"AN;\""));
        QVERIFY(log[1].startsWith(QStringLiteral("Step Response \"AN1;\" ")));
        e.m_strSetCommand = QStringLiteral("!bd0000;");
        e.DspCommand();
        QVERIFY(log.contains(QStringLiteral(
            "Step::VerifyResponse sent DSP command 0xBD and received expected response complement 0x42")));
    }

    // One run with the radio's own waits: the DSP gets its full 8 seconds.
    void realTiming() {
        const RealWaits radiosOwn; // every wait at the radio's time, not the tests' scale
        QVERIFY(f.start([](SimRadio&) {}));
        RadioFixture::setMain(460);
        RFWizardEngine e;
        QCOMPARE(e.timing.computeWaitMs, 8000);
        e.m_calibrateHigh = true;
        QElapsedTimer t;
        t.start();
        QVERIFY(e.BeginCommon(true) == RunEnd::Success);
        QVERIFY(t.elapsed() > 8000);
        QCOMPARE(bank(0, 128), dspTable(0));
    }
};

QTEST_GUILESS_MAIN(TstRFWizardEngine)
#include "tst_rfwizardengine.moc"
