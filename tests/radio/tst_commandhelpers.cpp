// The command exchange helpers: the "ER"/"EW" formatters and the "ER" reply check as
// tables, the hexadecimal and digit conversions, the configuration address rule, the
// write-back of the kept mode replies, and the send-and-wait exchange against the
// simulated radio (split, late and never-ending replies).

#include "RadioFixture.h"

#include "radio/Panadapter.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QElapsedTimer>

using namespace SaveRestoreZ6Config;

// Pins the text forms and conversions that the configuration code exchanges with the radio, first
// as pure functions in tables, then over the line against the simulated radio. The line tests
// start the fixture themselves and the table tests do without it. The kept mode replies are
// variables outside this class that outlive a test, so cleanup empties them after each row along
// with stopping the radio.
class TestCommandHelpers : public QObject {
    Q_OBJECT
    RadioFixture f;

private slots:
    // Runs after each data row, also after a failed one. Without the two clears, a mode kept in
    // one row would be written back in the next, and hiddenModeOnTheLine would not see the
    // defaults.
    void cleanup() {
        f.stop();
        m_strOriginalZ6.clear();
        m_strOriginalAutoInfo.clear();
    }

    void formatER_data() {
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("command");
        // The checksum brings the sum of all bytes to 0 mod 256. Here 131 + 250 + 2 = 383, which
        // leaves 127, and 256 - 127 = 129 = 81 hex.
        QTest::newRow("serial number") << 131 << 250 << 2 << "ER83FA0281;";
        QTest::newRow("all zero, checksum 00") << 0 << 0 << 0 << "ER00000000;";
        // 128 + 64 + 64 = 256 leaves 0, so the checksum must be 00 and not a three-digit 100.
        QTest::newRow("sum already 0 mod 256") << 128 << 64 << 64 << "ER80404000;";
        QTest::newRow("single-digit values padded") << 3 << 15 << 1 << "ER030F01ED;";
    }
    void formatER() {
        QFETCH(int, bank);
        QFETCH(int, offset);
        QFETCH(int, count);
        QTEST(FormatERCommand(quint8(bank), quint8(offset), quint8(count)), "command");
    }

    void formatEW_data() {
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("command");
        // The data bytes count towards the checksum too: 131 + 250 + 2 + 48 + 57 = 488, which
        // leaves 232, and 256 - 232 = 24 = 18 hex.
        QTest::newRow("two bytes") << 131 << 250 << QByteArray("\x30\x39", 2) << 2 << "EW83FA02303918;";
        QTest::newRow("no data") << 0 << 0 << QByteArray() << 0 << "EW00000000;";
        // The bytes past the count appear neither in the text nor in the sum: 1 + 2 + 1 + 255 =
        // 259 leaves 3, and 256 - 3 = 253 = FD hex.
        QTest::newRow("only the first count bytes")
            << 1 << 2 << QByteArray("\xff\x01\x02", 3) << 1 << "EW010201FFFD;";
        QTest::newRow("checksum wraps to 00") << 0 << 0 << QByteArray("\xff", 1) << 1 << "EW000001FF00;";
    }
    void formatEW() {
        QFETCH(int, bank);
        QFETCH(int, offset);
        QFETCH(QByteArray, data);
        QFETCH(int, count);
        QTEST(FormatEWCommand(quint8(bank), quint8(offset), quint8(count), data), "command");
    }

    void byteArrayToHex() {
        QCOMPARE(ByteArrayToHex(QByteArray("\x00\x0a\xff", 3), 3), QStringLiteral("000AFF"));
        QCOMPARE(ByteArrayToHex(QByteArray("\x12", 1), 0), QString());
    }

    void parseResponse_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("valid");
        // Command ER83FA0281; (bank 131, offset 250, count 2); data 30 39, checksum 18.
        QTest::newRow("valid") << "ER83FA02303918;" << true;
        QTest::newRow("lower-case echo and digits") << "er83fa02303918;" << true;
        QTest::newRow("wrong checksum") << "ER83FA02303919;" << false;
        // A reply has 11 characters plus two for each data byte, so 15 for a count of 2. This one
        // has 14 and the next 16.
        QTest::newRow("one character short") << "ER83FA0230391;" << false;
        QTest::newRow("one character long") << "ER83FA023039180;" << false;
        // The checksum fits the changed bank (132 + 250 + 2 + 48 + 57 + 23 = 512), so just the
        // comparison with the command can reject this reply. The row with the other count balances
        // in the same way.
        QTest::newRow("other bank echoed") << "ER84FA02303917;" << false;
        QTest::newRow("other count echoed") << "ER83FA01303919;" << false;
        QTest::newRow("non-hex digit in data") << "ER83FA0230G918;" << false;
        // "G" counted as 0 would make this sum to 0 mod 256.
        QTest::newRow("non-hex digit that would balance") << "ER83FA023G3918;" << false;
        QTest::newRow("non-hex checksum") << "ER83FA023039Z8;" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("unknown-command answer") << "?;" << false;
        QTest::newRow("last character not the terminator") << "ER83FA02303918X" << false;
        QTest::newRow("terminator doubled in place of a digit") << "ER83FA023039;;" << false;
    }
    void parseResponse() {
        QFETCH(QString, reply);
        // The arguments run bank, count, offset here, while FormatERCommand and FormatEWCommand
        // take bank, offset, count. All are small numbers, so the compiler does not notice a swap.
        QTEST(ParseResponse(131, 2, 250, QStringLiteral("ER83FA0281;"), reply), "valid");
    }

    void parseResponseCountZeroAndBadCommand() {
        QVERIFY(ParseResponse(0, 0, 0, QStringLiteral("ER00000000;"), QStringLiteral("ER00000000;")));
        // The checksum of this reply adds up, but it carries a data byte that a count of 0 does
        // not allow.
        QVERIFY(!ParseResponse(0, 0, 0, QStringLiteral("ER00000000;"), QStringLiteral("ER0000000000;")));
        // The reply is a good one; the command lacks its semicolon, and that alone makes the check
        // fail.
        QVERIFY(!ParseResponse(131, 2, 250, QStringLiteral("ER83FA0281"), QStringLiteral("ER83FA02303918;")));
    }

    void hexPair_data() {
        QTest::addColumn<QString>("pair");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("upper") << "FA" << true << 250;
        QTest::newRow("lower") << "fa" << true << 250;
        QTest::newRow("digits") << "09" << true << 9;
        // The output is set even when the conversion fails: a bad low digit keeps the high one, F0
        // hex = 240. Callers have to look at the returned flag and not at the value.
        QTest::newRow("bad low digit counts 0") << "Fz" << false << 240;
        QTest::newRow("bad high digit") << "zF" << false << 0;
        QTest::newRow("one character") << "F" << false << 255;
        QTest::newRow("empty") << "" << false << 0;
    }
    void hexPair() {
        QFETCH(QString, pair);
        // A start value that no row expects, so a call that left the output alone would show up.
        quint8 v = 77;
        QTEST(HexPairToBin(pair, v), "ok");
        QTEST(int(v), "value");
    }

    void isDigit_data() {
        QTest::addColumn<QString>("c");
        QTest::addColumn<bool>("digit");
        QTest::newRow("7") << "7" << true;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("9") << "9" << true;
        QTest::newRow("a") << "a" << false;
        QTest::newRow("blank") << " " << false;
        // An empty string and a run such as "12" are both found inside "0123456789", so a bare
        // substring search would take them for digits. Exactly one character is wanted.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("two digits") << "12" << false;
        QTest::newRow("the whole digit string") << "0123456789" << false;
    }
    void isDigit() {
        QFETCH(QString, c);
        QTEST(SaveRestoreZ6Config::isDigit(c), "digit");
    }

    void isValidAddress_data() {
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("valid");
        // The last valid offsets are 251, 255, 255 and 253 for the banks 0 to 3, which makes 252 +
        // 256 + 256 + 254 = 1018 addresses. Bank 131, used in the command tables above, is no
        // configuration address.
        QTest::newRow("0.0") << 0 << 0 << true;
        QTest::newRow("0.251") << 0 << 251 << true;
        QTest::newRow("0.252") << 0 << 252 << false;
        QTest::newRow("1.255") << 1 << 255 << true;
        QTest::newRow("2.255") << 2 << 255 << true;
        QTest::newRow("3.253") << 3 << 253 << true;
        QTest::newRow("3.254") << 3 << 254 << false;
        QTest::newRow("4.0") << 4 << 0 << false;
        QTest::newRow("131.250") << 131 << 250 << false;
    }
    void isValidAddress() {
        QFETCH(int, bank);
        QFETCH(int, offset);
        QTEST(IsValidAddress(quint8(bank), quint8(offset)), "valid");
    }

    // The V8's revision is compared with 0.37 in whole hundredths.
    void panadapterRevision_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("hundredths");
        QTest::newRow("00.36") << "00.36" << qint64(36);
        QTest::newRow("00.37") << "00.37" << qint64(37);
        // Places after the second are cut off, not rounded: 0.379 stays 37.
        QTest::newRow("0.37 with a third place") << "0.379" << qint64(37);
        // A single decimal counts as tenths, so 1.5 is 150 and not 105. Reading ends at the first
        // character that does not belong to the number.
        QTest::newRow("1.5") << "1.5x" << qint64(150);
        QTest::newRow("whole number") << "2;" << qint64(200);
        QTest::newRow("no number") << "V8;;;" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        // However many digits come, the value stays inside qint64 (no overflow).
        QTest::newRow("16 whole digits") << "1234567890123456.78" << qint64(123456789012345678);
        // The whole part stops at 9999999999999999, sixteen nines; times 100 that gives the
        // expected value. Decimals still add to it, as the next row shows with 99.
        QTest::newRow("18 digits") << "123456789012345678" << qint64(999999999999999900);
        QTest::newRow("40 nines and decimals")
            << QString(40, QLatin1Char('9')) + ".99" << qint64(999999999999999999);
    }
    void panadapterRevision() {
        QFETCH(QString, text);
        QTEST(Panadapter::LeadingHundredths(text), "hundredths");
    }

    void hex2() {
        QCOMPARE(RtfModule::Hex2(0), QStringLiteral("00"));
        QCOMPARE(RtfModule::Hex2(10), QStringLiteral("0A"));
        QCOMPARE(RtfModule::Hex2(255), QStringLiteral("FF"));
    }

    // Only the exact forms the radio gives are written back; anything else is radio
    // output that must never be replayed to it as a command.
    void leaveHiddenModeText_data() {
        QTest::addColumn<QString>("keptZ6");
        QTest::addColumn<QString>("keptAI");
        QTest::addColumn<QString>("written");
        QTest::newRow("nothing kept") << ""
                                      << ""
                                      << "Z60;AI0;";
        QTest::newRow("kept replies") << "Z61;"
                                      << "AI2;"
                                      << "Z61;AI2;";
        QTest::newRow("lower case kept") << "z61;"
                                         << "ai1;"
                                         << "z61;ai1;";
        // Z6 may be followed by a letter, but AI needs a digit, as the row with AIX shows.
        QTest::newRow("letter mode") << "Z6A;"
                                     << "AI0;"
                                     << "Z6A;AI0;";
        // The two replies are judged apart: the bad one falls back to its default while the good
        // AI1; is kept. Written back unchecked, the tail LDD20000; would restart the radio, as it
        // is the command ResetMcu sends.
        QTest::newRow("two replies run together") << "Z61;LDD20000;"
                                                  << "AI1;"
                                                  << "Z60;AI1;";
        QTest::newRow("unknown-command answer") << "?;"
                                                << "?;"
                                                << "Z60;AI0;";
        QTest::newRow("AI with a letter") << "Z60;"
                                          << "AIX;"
                                          << "Z60;AI0;";
        QTest::newRow("without the semicolon") << "Z61"
                                               << "AI1"
                                               << "Z60;AI0;";
        // Four characters with a semicolon at the end are not enough; the mode itself must not be
        // a semicolon.
        QTest::newRow("a semicolon as the mode") << "Z6;;"
                                                 << "AI;;"
                                                 << "Z60;AI0;";
    }
    void leaveHiddenModeText() {
        QFETCH(QString, keptZ6);
        QFETCH(QString, keptAI);
        m_strOriginalZ6 = keptZ6;
        m_strOriginalAutoInfo = keptAI;
        QTEST(LeaveHiddenCommandText(), "written");
    }

    void hiddenModeOnTheLine() {
        QVERIFY(f.start());
        EnterHiddenCommandMode();
        // Waiting for the bytes to arrive comes first; asking for the radio's state at once could
        // get ahead of the line.
        QVERIFY(f.radio->waitForReceived("Z6H;", 1000));
        QVERIFY(f.radio->withRadio([](SimRadio& r) { return r.hiddenMode; }));
        LeaveHiddenCommandMode();
        // No mode was kept before entering, so the defaults go out, Z6 before AI.
        QVERIFY(f.radio->waitForReceived("Z6H;Z60;AI0;", 1000));
        QVERIFY(!f.radio->withRadio([](SimRadio& r) { return r.hiddenMode; }));
        // The defaults stay stored.
        QCOMPARE(m_strOriginalZ6, QStringLiteral("Z60;"));
        QCOMPARE(m_strOriginalAutoInfo, QStringLiteral("AI0;"));
        ResetMcu();
        QVERIFY(f.radio->waitForReceived("LDD20000;", 1000));
    }

    void sendCommandGetResponse_data() {
        QTest::addColumn<bool>("split");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("at once") << false << 0;
        QTest::newRow("split in two") << true << 0;
        QTest::newRow("after 1.5 s") << false << 1500;
    }
    void sendCommandGetResponse() {
        QFETCH(bool, split);
        QFETCH(int, delayMs);
        QVERIFY(f.start());
        // A gap of 100 ms between the halves makes the exchange go on reading until the semicolon
        // instead of taking the first piece for the whole reply.
        PtyRadio::Faults faults;
        faults.splitReplies = split;
        faults.splitGapMs = 100;
        faults.everyReplyDelayMs = delayMs;
        f.radio->setFaults(faults);
        const RealWaits real;               // a slow reply within the radio's real time-out
        f.radio->sendUnsolicited("stale;"); // flushed before the command goes out
        // The stale text must have reached the port before the command is sent. If it came later,
        // the flush would have nothing to remove and the test would prove nothing.
        QVERIFY(ServiceAccess::WaitForData(1000));
        QElapsedTimer t;
        t.start();
        QCOMPARE(SendCommandGetResponse(QStringLiteral("OM;")), QStringLiteral("OM-APXSR---------;"));
        // The exchange has to return soon after the semicolon and not sit out its full time-out of
        // about ten seconds.
        QVERIFY(t.elapsed() < delayMs + 1000);
    }

    void sendCommandGetResponseTimesOut() {
        // Registers a command whose answer has no semicolon, so the wait can end just by its
        // time-out.
        QVERIFY(f.start([](SimRadio& r) {
            r.registerCommand("XX", [](SimRadio&, const QByteArray&, SimOutput& out) {
                out.send("NEVER-ENDS");
                return true;
            });
        }));
        const RealWaits real;
        QElapsedTimer t;
        t.start();
        QCOMPARE(SendCommandGetResponse(QStringLiteral("XX;")), QString());
        // The lower bound shows that the full wait was served, the upper one that it was not
        // started again when bytes came in.
        QVERIFY(t.elapsed() >= 9500);
        QVERIFY(t.elapsed() < 12000);
        QCOMPARE(ServiceAccess::LookAhead(), QByteArray("NEVER-ENDS")); // left in the port
    }

    void blockReadAndWriteAgainstRadio() {
        QVERIFY(f.start());
        // The explicit length fixes the data at three bytes, the count given to both commands
        // below.
        QByteArray data("\x01\x02\xfe", 3);
        const QString ew = FormatEWCommand(2, 10, 3, data);
        // The acknowledgement repeats bank, offset and count without the data, so its checksum
        // covers those three alone: 2 + 10 + 3 = 15, and 256 - 15 = 241 = F1 hex.
        QCOMPARE(SendCommandGetResponse(ew), QStringLiteral("EW020A03F1;"));
        const QString er = FormatERCommand(2, 10, 3);
        const QString reply = SendCommandGetResponse(er);
        QVERIFY2(ParseResponse(2, 3, 10, er, reply), qPrintable(reply));
        // The data starts after ER and three pairs of digits, 8 characters in; three bytes take 6
        // digits.
        QCOMPARE(reply.mid(8, 6), QStringLiteral("0102FE"));
        // Offset 10 plus 2 is the third byte. Looking into the radio's memory shows that the write
        // landed there, which a read over the same line could not prove by itself.
        QCOMPARE(f.radio->withRadio([](SimRadio& r) { return int(r.eeprom[2][12]); }), 0xfe);
    }
};

QTEST_GUILESS_MAIN(TestCommandHelpers)
#include "tst_commandhelpers.moc"
