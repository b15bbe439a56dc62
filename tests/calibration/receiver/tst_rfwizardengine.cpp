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

    // The one rule for a status answer: the newest answer of the read, beginning with the
    // command's letters where an answer begins, running to its own ";", long enough for the
    // positions read ("IC" through position 7, "DS" its 13 bytes); no more length, no bit 7.
    // Each row: the read, the switch, and what it shows (-1: nothing, the state is unknown).
    void statusAnswers_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("shown");
        using F = RFWizardEngine::Flag;
        auto bytes = [](std::initializer_list<int> list) {
            QString t;
            for (int b : list)
                t += QChar(b);
            return t;
        };
        auto ic = [&](std::initializer_list<int> flags) { return QStringLiteral("IC") + bytes(flags) + ";"; };
        auto ds = [&](int status) {
            return QStringLiteral("DS 14.025") + bytes({0xB0, 0x80, status}) + ";"; // 8 display bytes
        };
        const QString on5 = ic({0xA0, 0x80, 0x80, 0x80, 0x80});
        const QString off5 = ic({0x80, 0x80, 0x80, 0x80, 0x80});
        auto row = [](const char* name, const QString& read, F flag, int shown) {
            QTest::newRow(name) << read << int(flag) << shown;
        };
        row("5 flag bytes, bit 7, TX TEST on", on5, F::TxTest, 1);
        row("5 flag bytes, bit 7, TX TEST off", off5, F::TxTest, 0);
        row("8 flag bytes, bit 7, TX TEST on", ic({0xA0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}),
            F::TxTest, 1);
        row("8 flag bytes, bit 7, TX TEST off", ic({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}),
            F::TxTest, 0);
        row("8 flag bytes, plain bits, TX TEST on", ic({0x20, 0, 0, 0, 0, 0, 0, 0}), F::TxTest, 1);
        row("8 flag bytes, plain bits, TX TEST off", ic({0x40, 0, 0, 0, 0, 0, 0, 0}), F::TxTest, 0);
        row("5 flag bytes, plain bits, BSET on", ic({0x40, 0, 0, 0, 0}), F::Bset, 1);
        row("8 flag bytes, plain bits, sub receiver on the main antenna", ic({0, 0x09, 0, 0, 0, 0, 0, 0}),
            F::SubRxAntennaMain, 1);
        row("8 flag bytes, bit 7, sub receiver off", ic({0x80, 0x88, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}),
            F::SubRx, 0);
        row("8 flag bytes, plain bits, sub noise reduction at position 7", ic({0, 0, 0, 0, 0x04, 0, 0, 0}),
            F::SubRxNr, 1);
        row("5 flag bytes, bit 7, sub noise reduction off", off5, F::SubRxNr, 0);
        row("4 flag bytes: too short for position 7", ic({0xA0, 0x80, 0x80, 0x80}), F::TxTest, -1);
        row("1 flag byte: too short for position 7", ic({0xA0}), F::TxTest, -1);
        row("no flag byte", QStringLiteral("IC;"), F::Bset, -1);
        row("an older answer, then the newest", off5 + on5, F::TxTest, 1);
        row("damaged newest answer after a good older one", on5 + on5.mid(1), F::TxTest, -1);
        row("another command's answer after a good one", on5 + QStringLiteral("FA00014025000;"), F::TxTest,
            -1);
        row("good newest answer after a damaged older one", on5.mid(1) + on5, F::TxTest, 1);
        row("newest answer cut short", on5 + on5.left(5), F::TxTest, -1);
        row("noise before the answer", bytes({0x13}) + on5, F::TxTest, -1);
        row("noise", bytes({0x13, 0x9F, 0x3B}), F::TxTest, -1);
        row("refused", QStringLiteral("?;"), F::TxTest, -1);
        row("no answer", QString(), F::TxTest, -1);
        row("a display answer for an icon switch", ds(0x81), F::TxTest, -1);
        row("display, bit 7, notch", ds(0x81), F::Notch, 1);
        row("display, plain bits, notch (either bit)", ds(0x02), F::Notch, 1);
        row("display, plain bits, CW tune off", ds(0x04), F::CwTune, 0);
        row("display, plain bits, noise reduction on", ds(0x04), F::MainNr, 1);
        row("display, plain bits, antenna tuner in line", ds(0x10), F::Atu, 1);
        row("display, bit 7, RX antenna off", ds(0x90), F::RxAntenna, 0);
        row("display with a byte more", QStringLiteral("DS 14.025") + bytes({0xB0, 0x80, 0x20, 0x80}) + ";",
            F::RxAntenna, 1);
        row("display of 12 bytes: too short", QStringLiteral("DS 14.025") + bytes({0xB0, 0x20}) + ";",
            F::RxAntenna, -1);
        row("display that lost its leading D after a good one", ds(0x01) + ds(0x00).mid(1), F::Notch, -1);
        row("display answer after an older one", ds(0x00) + ds(0x01), F::Notch, 1);
    }
    void statusAnswers() {
        QFETCH(QString, read);
        QFETCH(int, flag);
        QFETCH(int, shown);
        const std::optional<bool> state = RFWizardEngine::FlagIn(read, RFWizardEngine::Flag(flag));
        QCOMPARE(state.has_value() ? int(*state) : -1, shown);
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
        QCOMPARE(RFWizardEngine::TxTestOn(), std::optional<bool>(true));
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
        const std::optional<bool> asked = RFWizardEngine::TxTestOn();
        QCOMPARE(asked.has_value() ? int(*asked) : -1, confirmed);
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
