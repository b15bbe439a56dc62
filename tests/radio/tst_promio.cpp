// Single-byte EEPROM access against the simulated radio's hidden command mode: reads with
// their agreeing-reads and retry discipline and the ";" probe, writes inside the
// configuration pages with read-back, bits, the address table's boundaries, the
// formatters and the answer parser.

#include "RadioFixture.h"

#include "radio/PromIO.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QElapsedTimer>

// Each test drives PromIO over the serial path of the fixture, then checks three places: the value
// returned, the exact bytes the simulated radio received, and the status lines in the sink. Tests
// of pure formatting, parsing and table lookup run without starting the radio. Tests that need the
// port call startHidden() or f.start() first, since cleanup() stops the fixture after every test
// and every data row.
class TestPromIO : public QObject {
    Q_OBJECT
    RadioFixture f;

    // A radio in main firmware, already in the hidden command mode.
    bool startHidden() {
        // The lambda prepares the simulated memory during start, so both bytes are in place before
        // the first command. 128 has the top bit set, so it tells an unsigned read (128) from a
        // signed one (-128). 0x0d is 1101 in binary, which gives the bit tests both set and clear
        // bits.
        const bool ok = f.start([](SimRadio& r) {
            r.hiddenMode = true;
            r.eeprom[3][15] = 128;
            r.eeprom[0][15] = 0x0d;
        });
        RadioFixture::setMain(350);
        Globals::m_Verbose = true;
        return ok;
    }

private slots:
    // Globals and SaveRestoreZ6Config keep static state, which would otherwise carry over into the
    // next test or data row. This runs after a failed test too, so the resets belong here and not
    // at the end of each test.
    void cleanup() {
        f.stop();
        Globals::m_Verbose = false;
        SaveRestoreZ6Config::m_strOriginalZ6.clear();
        SaveRestoreZ6Config::m_strOriginalAutoInfo.clear();
    }

    // Pins the number of ranges and the contents of a few entries. The index is part of what is
    // tested: inserting or reordering a range moves the banner away from 12 and the last macros
    // away from 18.
    void addressTable() {
        QCOMPARE(PromIO::AddressRangeCount, 19);
        const PromIO::ADDRESSRANGE first = PromIO::GetAddressRangeRead(0);
        QCOMPARE(first.bank, PromIO::EEPromBank(0));
        QCOMPARE(int(first.bLast), 251);
        QCOMPARE(QString::fromLatin1(first.pszName), QStringLiteral("GP config"));
        const PromIO::ADDRESSRANGE banner = PromIO::GetAddressRangeWrite(12);
        QCOMPARE(banner.bank, PromIO::EEPromBank(131));
        QCOMPARE(int(banner.bFirst), 224);
        QCOMPARE(int(banner.bLast), 246);
        QCOMPARE(QString::fromLatin1(PromIO::GetAddressRangeRead(18).pszName), QStringLiteral("Macros7-8"));
    }

    // An empty expected string means the address must be refused. The rows sit in pairs on either
    // side of a range's end, such as offsets 251 and 252 in bank 0, so an off-by-one in the table
    // shows up.
    void formatters_data() {
        QTest::addColumn<qint64>("bank");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("read");
        QTest::newRow("filter byte") << qint64(3) << qint64(15) << "LDPR003.015;";
        QTest::newRow("GP config last") << qint64(0) << qint64(251) << "LDPR000.251;";
        QTest::newRow("GP config beyond") << qint64(0) << qint64(252) << "";
        QTest::newRow("filter config last") << qint64(3) << qint64(253) << "LDPR003.253;";
        QTest::newRow("filter config beyond") << qint64(3) << qint64(254) << "";
        QTest::newRow("CW memory") << qint64(4) << qint64(0) << "LDPR004.000;";
        QTest::newRow("banner first") << qint64(131) << qint64(224) << "LDPR131.224;";
        QTest::newRow("before the banner") << qint64(131) << qint64(223) << "";
        QTest::newRow("banner last") << qint64(131) << qint64(246) << "LDPR131.246;";
        QTest::newRow("after the banner") << qint64(131) << qint64(247) << "";
        QTest::newRow("serial number") << qint64(131) << qint64(250) << "LDPR131.250;";
        QTest::newRow("after the serial number") << qint64(131) << qint64(252) << "";
        QTest::newRow("RF gain") << qint64(77) << qint64(255) << "LDPR077.255;";
        QTest::newRow("macros 7-8") << qint64(120) << qint64(255) << "LDPR120.255;";
        QTest::newRow("macros 9-10 not in the table") << qint64(121) << qint64(0) << "";
        // 256 and -1 do not fit in a byte. They must be refused as they are, not cut to 8 bits,
        // where 256 would become the valid bank 0.
        QTest::newRow("bank 256") << qint64(256) << qint64(0) << "";
        QTest::newRow("bank -1") << qint64(-1) << qint64(0) << "";
        QTest::newRow("offset 256") << qint64(1) << qint64(256) << "";
    }
    void formatters() {
        QFETCH(qint64, bank);
        QFETCH(qint64, offset);
        QFETCH(QString, read);
        QCOMPARE(PromIO::FormatReadByteCommand(bank, offset), read);
        // For these rows the read and write checks accept the same addresses. That is wider than
        // what PromIO::Write really sends: writes() shows it refusing bank 4 and the serial
        // number, which both pass here.
        QCOMPARE(PromIO::IsValidAddressRead(bank, offset), !read.isEmpty());
        QCOMPARE(PromIO::IsValidAddressWrite(bank, offset), !read.isEmpty());
        // The expected write command is built from the read command: the first 11 characters of
        // "LDPR003.015;" drop the semicolon, LDPR becomes LDPW, and the value is added, giving
        // "LDPW003.015.128;". A refused address must give an empty string here too.
        const QString write = PromIO::FormatWriteByteCommand(bank, offset, 128);
        QCOMPARE(write, read.isEmpty()
                            ? QString()
                            : read.left(11).replace(QLatin1String("LDPR"), QLatin1String("LDPW")) + ".128;");
    }

    void readAnswerFormatter() {
        QCOMPARE(PromIO::FormatReadByteResponse(3, 15, 128), QStringLiteral("LDPR003.015.128;"));
        QCOMPARE(PromIO::FormatReadByteResponse(121, 0, 5),
                 QStringLiteral("LDPR121.000.005;")); // no table check
        // Without the table check the bank must still fit in a byte, so 256 gives an empty string.
        QCOMPARE(PromIO::FormatReadByteResponse(256, 0, 5), QString());
    }

    // The answer must repeat the command's address and then carry a point, exactly three digits up
    // to 255, and a semicolon. Letter case does not matter. Failing rows expect 0 because that is
    // what the test puts in the variable beforehand.
    void parseAnswer_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("valid") << "LDPR003.015.128;" << true << 128;
        QTest::newRow("lower case") << "ldpr003.015.128;" << true << 128;
        QTest::newRow("zero") << "LDPR003.015.000;" << true << 0;
        QTest::newRow("255") << "LDPR003.015.255;" << true << 255;
        QTest::newRow("256") << "LDPR003.015.256;" << false << 0;
        QTest::newRow("999") << "LDPR003.015.999;" << false << 0;
        QTest::newRow("one short") << "LDPR003.015.12;" << false << 0;
        QTest::newRow("one long") << "LDPR003.015.1280;" << false << 0;
        QTest::newRow("other address") << "LDPR003.016.128;" << false << 0;
        QTest::newRow("no point") << "LDPR003.015,128;" << false << 0;
        QTest::newRow("letter in value") << "LDPR003.015.1a8;" << false << 0;
        QTest::newRow("no semicolon") << "LDPR003.015.128:" << false << 0;
    }
    void parseAnswer() {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(int, value);
        quint8 v = 0;
        QCOMPARE(PromIO::ParseReadResponse(QStringLiteral("LDPR003.015;"), answer, v), ok);
        QCOMPARE(int(v), value); // untouched on failure
        // The sink is attached only after the unsigned parser has run, so the lines checked below
        // come from the signed parser alone.
        Globals::setStatusSink(&f.sink);
        qint8 s = 0;
        QCOMPARE(PromIO::ParseReadSResponse(QStringLiteral("LDPR003.015;"), answer, s), ok);
        QCOMPARE(f.sink.lines.isEmpty(), ok);
        // The message leaves out the first three characters of the answer: "LDPR003.015.256;" is
        // reported as "R003.015.256;".
        if (!ok)
            QCOMPARE(f.sink.lines.last(), QStringLiteral("Read EEPROM unexpected response ") + answer.mid(3) +
                                              QStringLiteral(", retrying"));
        Globals::setStatusSink(nullptr);
        // The fixture is shared by all rows, so a line left from a failing answer would make the
        // next valid row fail its check for an empty sink.
        f.sink.lines.clear();
    }

    // The second argument is the prefix. An empty prefix matches, case is ignored, and a text
    // shorter than the prefix does not match.
    void startsWith() {
        QVERIFY(PromIO::StartsWith(QStringLiteral("abc"), QString()));
        QVERIFY(PromIO::StartsWith(QStringLiteral("LDPR1;"), QStringLiteral("ldpr1;")));
        QVERIFY(!PromIO::StartsWith(QStringLiteral("LDP"), QStringLiteral("LDPR;")));
    }

    void readsAgreeingBytes() {
        QVERIFY(startHidden());
        quint8 v = 0;
        QVERIFY(PromIO::ReadByte(3, 15, v));
        QCOMPARE(int(v), 128);
        // One ReadByte sends the command twice and accepts the value because both answers agree.
        // Success at the first attempt logs nothing.
        QCOMPARE(f.radio->receivedBytes(), QByteArray("LDPR003.015;LDPR003.015;"));
        QVERIFY(f.sink.lines.isEmpty());
        qint8 s = 0;
        QVERIFY(PromIO::ReadSByte(3, 15, s));
        // The same stored byte read as signed: 128 - 256 = -128.
        QCOMPARE(int(s), -128);
    }

    void disagreeingReadsRetry() {
        QVERIFY(startHidden());
        f.radio->withRadio([](SimRadio& r) { r.disagreeingReads = 1; });
        quint8 v = 0;
        QVERIFY(PromIO::ReadByte(3, 15, v));
        QCOMPARE(int(v), 128);
        QCOMPARE(f.sink.lines, QStringList{QStringLiteral("Read EEPROM 003015 after 2 attempts.")});
        // First attempt: two reads; then one answered probe; then the second attempt.
        QCOMPARE(f.radio->receivedBytes(), QByteArray("LDPR003.015;LDPR003.015;;LDPR003.015;LDPR003.015;"));
    }

    void probeAnsweredAtTheThirdTry() {
        QVERIFY(startHidden());
        f.radio->withRadio([](SimRadio& r) {
            // The count is held through a shared pointer so that it lasts from one call of the
            // handler to the next, even if the handler is copied. Starting at 2, the tests see 2,
            // 1 and 0, so the third probe is the first one answered, and later ones are answered
            // as well.
            auto unanswered = std::make_shared<int>(2);
            r.registerCommand(";", [unanswered](SimRadio&, const QByteArray&, SimOutput& out) {
                if ((*unanswered)-- <= 0)
                    out.send(";");
                return true;
            });
        });
        QVERIFY(PromIO::PollForSemicolon(5));
        QCOMPARE(f.sink.lines,
                 QStringList{QStringLiteral("Z6 responded to semicolon command after 2 failed attempts")});
        f.sink.lines.clear();
        // The radio now answers at once, so the second poll has no failed attempts to report.
        QVERIFY(PromIO::PollForSemicolon(5));
        QVERIFY(f.sink.lines.isEmpty());
    }

    void silentRadioFailsAfterFiveAttempts() {
        QVERIFY(startHidden());
        PtyRadio::Faults faults;
        faults.silent = true;
        f.radio->setFaults(faults);
        quint8 v = 0;
        QElapsedTimer t;
        t.start();
        QVERIFY(!PromIO::ReadByte(3, 15, v));
        // A read that was tried and failed leaves 255 in the value, not the 0 it started with. A
        // read refused before anything is sent leaves the value alone, as
        // nothingOutsideMainFirmware() shows.
        QCOMPARE(int(v), 255);
        // Five attempts of two reads and five probes each: with the waits scaled, a silent
        // radio no longer costs the test its real 8 to 14 seconds.
        QVERIFY2(t.elapsed() < 6000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(
            f.sink.lines.count(QStringLiteral("Z6 did not respond to semicolon command after 5 attempts")),
            5);
    }

    void nothingOutsideMainFirmware_data() {
        QTest::addColumn<QString>("status");
        QTest::newRow("boot loader") << "BootLoader";
        QTest::newRow("unknown") << "Unknown";
    }
    void nothingOutsideMainFirmware() {
        QFETCH(QString, status);
        QVERIFY(startHidden());
        // Set after startHidden(), which marks the firmware as main. The simulated radio is still
        // able to answer, so the refusals below come from this status alone.
        Globals::m_FirmwareStatus = status;
        quint8 v = 42;
        qint8 s = 42;
        bool isSet = false;
        // Taken after the start so that only bytes from the calls below count. The port's count is
        // compared as well as the radio's received bytes, which may lag behind what was written.
        const qint64 written = f.port.BytesWritten();
        QVERIFY(!PromIO::ReadByte(3, 15, v));
        QVERIFY(!PromIO::ReadSByte(3, 15, s));
        QVERIFY(!PromIO::ReadBit(0, 15, 8, isSet));
        QVERIFY(!PromIO::Verify(3, 15, 128));
        QCOMPARE(int(v), 42);
        QCOMPARE(int(s), 42);
        QCOMPARE(f.port.BytesWritten(), written);
        QCOMPARE(f.radio->receivedBytes(), QByteArray());
        // A signed write still goes out, but its read-back cannot run.
        QVERIFY(!PromIO::WriteS(0, 20, -10));
        QVERIFY(f.radio->waitForReceived("LDPW000.020.246;", 1000));
    }

    void outOfRangeAddressesSendNothing_data() {
        QTest::addColumn<qint64>("bank");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("bank 256 (low bits 0)") << qint64(256) << qint64(10);
        QTest::newRow("bank -1") << qint64(-1) << qint64(10);
        QTest::newRow("offset 256") << qint64(0) << qint64(256);
        QTest::newRow("offset -1") << qint64(0) << qint64(-1);
    }
    void outOfRangeAddressesSendNothing() {
        QFETCH(qint64, bank);
        QFETCH(qint64, offset);
        QVERIFY(startHidden());
        quint8 v = 7;
        bool isSet = false;
        const qint64 written = f.port.BytesWritten();
        QVERIFY(!PromIO::ReadByte(bank, offset, v));
        QVERIFY(!PromIO::Write(bank, offset, 1));
        QVERIFY(!PromIO::ReadBit(bank, offset, 1, isSet));
        QCOMPARE(f.port.BytesWritten(), written);
        QCOMPARE(f.radio->receivedBytes(), QByteArray());
        // Bank 256 cut to 8 bits would be bank 0, and the write of 1 would have landed at offset
        // 10. The 0 still there shows that it did not.
        QCOMPARE(f.radio->withRadio([](SimRadio& r) { return int(r.eeprom[0][10]); }), 0);
    }

    // Write accepts only the configuration pages, banks 0 to 3 in these rows, and still respects
    // the end of each range: 251 in bank 0, 253 in bank 3.
    void writes_data() {
        QTest::addColumn<qint64>("bank");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("written");
        QTest::newRow("GP config") << qint64(0) << qint64(10) << true;
        QTest::newRow("GP config last") << qint64(0) << qint64(251) << true;
        QTest::newRow("GP config beyond") << qint64(0) << qint64(252) << false;
        QTest::newRow("bank 2") << qint64(2) << qint64(255) << true;
        QTest::newRow("filter config last") << qint64(3) << qint64(253) << true;
        QTest::newRow("CW memory page") << qint64(4) << qint64(0) << false;
        QTest::newRow("serial number") << qint64(131) << qint64(250) << false;
    }
    void writes() {
        QFETCH(qint64, bank);
        QFETCH(qint64, offset);
        QFETCH(bool, written);
        QVERIFY(startHidden());
        const qint64 before = f.port.BytesWritten();
        QCOMPARE(PromIO::Write(bank, offset, 99), written);
        if (written) {
            // Write is checked in three steps: the exact command reaches the radio, Verify reads
            // the value back through the port, and the simulated memory is then inspected
            // directly, so a fault shared by Write and Verify cannot hide.
            QVERIFY(
                f.radio->waitForReceived(PromIO::FormatWriteByteCommand(bank, offset, 99).toLatin1(), 1000));
            QVERIFY(PromIO::Verify(bank, offset, 99));
            QCOMPARE(f.radio->withRadio([&](SimRadio& r) { return int(r.eeprom[bank][offset]); }), 99);
        } else {
            QCOMPARE(f.port.BytesWritten(), before);
            QCOMPARE(f.radio->receivedBytes(), QByteArray());
        }
    }

    void signedWriteReadsBack() {
        QVERIFY(startHidden());
        // -10 travels as 256 - 10 = 246. WriteS does its own read-back, so once it returns true
        // the radio has handled the write and the memory can be inspected without waiting.
        QVERIFY(PromIO::WriteS(3, 20, -10));
        QCOMPARE(f.radio->withRadio([](SimRadio& r) { return int(r.eeprom[3][20]); }), 246);
        qint8 s = 0;
        QVERIFY(PromIO::ReadSByte(3, 20, s));
        QCOMPARE(int(s), -10);
    }

    // The result is true only when every bit of the mask is set. For 0x0a, 0x0d & 0x0a is 0x08,
    // which is not the whole mask, so the answer is false.
    void bits_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("isSet");
        // Bank 0 offset 15 holds 0x0d.
        QTest::newRow("one bit set") << 0x08 << true;
        QTest::newRow("two bits set") << 0x09 << true;
        QTest::newRow("one of two set") << 0x0a << false;
        QTest::newRow("clear bit") << 0x02 << false;
    }
    void bits() {
        QFETCH(int, mask);
        QFETCH(bool, isSet);
        QVERIFY(startHidden());
        // Leaves the hidden mode that startHidden() set up, so ReadBit has to enter it by itself.
        f.radio->withRadio([](SimRadio& r) { r.hiddenMode = false; });
        // Starts at the opposite of the expected result, so a call that returns true without
        // setting it fails the comparison.
        bool got = !isSet;
        QVERIFY(PromIO::ReadBit(0, 15, quint8(mask), got));
        QCOMPARE(got, isSet);
        // The hidden mode is entered and left around the read.
        QVERIFY(f.radio->waitForReceived("Z6H;LDPR000.015;LDPR000.015;Z60;AI0;", 1000));
    }

    // Uses the memory prepared by startHidden() unchanged, which must read as the option being
    // enabled.
    void subReceiverOptionFlag() {
        QVERIFY(startHidden());
        bool enabled = false;
        QVERIFY(PromIO::ReadZsr6OptionEnable(enabled));
        QVERIFY(enabled);
    }

    void exchangeStopsAtFirstSemicolon() {
        QVERIFY(f.start([](SimRadio& r) {
            r.registerCommand("XY", [](SimRadio&, const QByteArray&, SimOutput& out) {
                out.send("AB;CD;");
                return true;
            });
            r.registerCommand("XZ", [](SimRadio&, const QByteArray&, SimOutput& out) {
                out.send("NO-END");
                return true;
            });
        }));
        QString answer;
        QVERIFY(PromIO::SendMainCommandReadToSemicolon(QStringLiteral("XY;"), answer));
        QCOMPARE(answer, QStringLiteral("AB;"));
        // The exchange takes the bytes up to the first semicolon and leaves the rest in the
        // look-ahead. The check is retried because "CD;" may arrive a little after "AB;".
        QTRY_COMPARE(ServiceAccess::LookAhead(), QByteArray("CD;"));
        // The waits are otherwise scaled down in tests. Real ones are needed for the elapsed time
        // below to mean anything.
        const RealWaits real;
        QElapsedTimer t;
        t.start();
        // With no semicolon the exchange waits out its time and fails, but still hands over what
        // it received. The exact "NO-END" also shows that the "CD;" left from the previous
        // exchange does not leak into this answer.
        QVERIFY(!PromIO::SendMainCommandReadToSemicolon(QStringLiteral("XZ;"), answer));
        QCOMPARE(answer, QStringLiteral("NO-END"));
        QVERIFY(t.elapsed() >= 1600 && t.elapsed() < 3000);
    }
};

QTEST_GUILESS_MAIN(TestPromIO)
#include "tst_promio.moc"
