// The radio link state against the simulated radio over the real serial path: rate and
// firmware sensing, every revision form, the data tables, the device test, the serial
// number, rate switching, and the line's faults (silence, late, split, corrupted and
// stray bytes), which must end in a clear state, never a wrong revision shown as right.

#include "RadioFixture.h"

#include "radio/RadioState.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QElapsedTimer>

#include <optional>

// Drives the code that senses the radio's link, revisions, device type and serial number, and
// compares what it leaves in the static Globals with what the simulated radio was set up to say. A
// test starts the radio through the fixture f, mostly adjusting it in a callback first, and then
// either lets Refresh or SenseStatus find the rate and firmware or calls setMain to skip sensing
// and test a single query. Results are checked on three sides: the Globals, the port, and the
// bytes the radio received. Because the Globals outlive a test, init puts a group of them back
// before each row and cleanup stops the fixture. Faults are set on f.radio after the start and
// before the call under test.
class TestRadioState : public QObject {
    Q_OBJECT
    RadioFixture f;

    // Only the link, option, serial number and logging fields go back to their start values. The
    // revision numbers and texts carry over from one row to the next until a read overwrites them,
    // so a test that relies on their earlier value has to set it itself.
    static void resetGlobals() {
        Globals::m_FirmwareStatus = QStringLiteral("Unknown");
        Globals::m_dwBaudRate = 0;
        Globals::m_strOptionModules.clear();
        Globals::m_SerialNumber = 0;
        Globals::m_isZ6 = false;
        Globals::m_TraceMode = false;
        Globals::m_Verbose = false;
    }
    // A revision query answered with exactly `reply`.
    static void answerRvm(SimRadio& r, const QByteArray& reply) {
        // The reply is captured by value because the handler runs long after this function has
        // returned. An empty reply sends nothing at all, which makes the radio silent for this one
        // query while it still answers the others.
        r.registerCommand("RVM", [reply](SimRadio&, const QByteArray&, SimOutput& out) {
            if (!reply.isEmpty())
                out.send(reply);
            return true;
        });
    }

private slots:
    // Qt Test calls this before each data row, not just once per test function, so no row starts
    // with the status or rate its predecessor sensed.
    void init() { resetGlobals(); }
    // Runs also when a QVERIFY has left the test early, so a failed row does not leave its radio
    // running for the next one.
    void cleanup() { f.stop(); }

    void sensesRateAndFirmware_data() {
        QTest::addColumn<int>("radioBaud");
        QTest::addColumn<bool>("bootLoader");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("main 38400") << 38400 << false << "Main" << true;
        QTest::newRow("main 19200") << 19200 << false << "Main" << true;
        QTest::newRow("main 9600") << 9600 << false << "Main" << true;
        QTest::newRow("main 4800") << 4800 << false << "Main" << true;
        // A boot loader is found, with status and rate, and yet Refresh returns false: its result
        // does not tell whether a radio was sensed.
        QTest::newRow("boot loader 38400") << 38400 << true << "BootLoader" << false;
    }
    void sensesRateAndFirmware() {
        QFETCH(int, radioBaud);
        QFETCH(bool, bootLoader);
        QFETCH(QString, status);
        QFETCH(bool, refreshed);
        QVERIFY(f.start([&](SimRadio& r) {
            r.baud = radioBaud;
            if (bootLoader)
                r.firmware = SimRadio::Firmware::BootLoader;
        }));
        QCOMPARE(RadioState::Refresh(0), refreshed);
        QCOMPARE(Globals::m_FirmwareStatus, status);
        QCOMPARE(Globals::m_dwBaudRate, qint64(radioBaud));
        // The sensed rate is held twice, in the Globals and in the port, and the two have to
        // agree, or the next query would go out at a rate the radio does not hear.
        QCOMPARE(f.port.BaudRate(), radioBaud);
        if (bootLoader) {
            QCOMPARE(Globals::m_strMcuRevision, QStringLiteral("--"));
            QCOMPARE(Globals::m_dwMcuRevision, qint64(0));
        } else {
            QCOMPARE(Globals::m_strMcuRevision, QStringLiteral("04.60"));
            // The number is major times 100 plus minor: 04.60 gives 4 * 100 + 60 = 460.
            QCOMPARE(Globals::m_dwMcuRevision, qint64(460));
            QCOMPARE(Globals::m_strDspRevision, QStringLiteral("02.41"));
            QCOMPARE(Globals::m_strauxRevision, QStringLiteral("02.41"));
            QCOMPARE(Globals::m_strDvrRevision, QStringLiteral("01.05"));
            QCOMPARE(Globals::m_strFpfRevision, QStringLiteral("01.20"));
            QCOMPARE(Globals::m_dwDtbl1Revision, qint64(103));
            QCOMPARE(Globals::m_strDtbl1Revision, QStringLiteral("01.03"));
            QCOMPARE(Globals::m_strOptionModules, QStringLiteral("OM-APXSR---------;"));
            QCOMPARE(Globals::m_SerialNumber, qint64(12345));
            QVERIFY(Globals::m_isZ6);
        }
        // The "." test is made only at 38400.
        QCOMPARE(f.radio->receivedBytes().contains("."), radioBaud == 38400);
    }

    void silentRadioIsUnknown() {
        QVERIFY(f.start());
        // Values the simulated radio does not report. Finding them again afterwards shows that
        // Refresh left the data-table fields alone, whatever an earlier test had put there.
        Globals::m_dwDtbl1Revision = 777;
        Globals::m_strDtbl1Revision = QStringLiteral("07.77");
        PtyRadio::Faults faults;
        faults.silent = true;
        f.radio->setFaults(faults);
        QElapsedTimer t;
        t.start();
        QVERIFY(!RadioState::Refresh(0));
        QVERIFY2(t.elapsed() < 4000, "sensing without a radio must end after one pass");
        QCOMPARE(Globals::m_FirmwareStatus, QStringLiteral("Unknown"));
        QCOMPARE(Globals::m_dwBaudRate, qint64(0));
        for (const QString* s :
             {&Globals::m_strMcuRevision, &Globals::m_strDspRevision, &Globals::m_strauxRevision,
              &Globals::m_strDvrRevision, &Globals::m_strFpfRevision})
            QCOMPARE(*s, QStringLiteral("--"));
        QCOMPARE(Globals::m_strDtbl1Revision, QStringLiteral("07.77")); // not reset with the others
    }

    void revisionForms_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("ordinary") << QByteArray("RVM04.62;") << qint64(462) << "04.62";
        // 1.15 as a floating-point value times 100 truncates to 114.
        QTest::newRow("exact hundredths") << QByteArray("RVM01.15;") << qint64(115) << "01.15";
        // 10 * 100 + 7 = 1007. The minor part keeps its leading zero in the text, so 10.07 cannot
        // be mistaken for 10.70.
        QTest::newRow("two-digit major") << QByteArray("RVM10.07;") << qint64(1007) << "10.07";
        // 9999 doubles as the mark for "unreadable", so a well-formed 99.99 from the radio ends in
        // the same state as a reply that could not be parsed.
        QTest::newRow("radio says unreadable") << QByteArray("RVM99.99;") << qint64(9999) << "N/A";
        QTest::newRow("three characters") << QByteArray("RVM4.6;") << qint64(9999) << "N/A";
        QTest::newRow("damaged digit") << QByteArray("RVM0?.62;") << qint64(9999) << "N/A";
        QTest::newRow("no point") << QByteArray("RVM04462;") << qint64(9999) << "N/A";
        QTest::newRow("no answer") << QByteArray() << qint64(9999) << "N/A";
        // The prefix is compared without regard to case.
        QTest::newRow("letters in lower case") << QByteArray("rvm04.62;") << qint64(462) << "04.62";
        // The reply is well formed, but its prefix belongs to the DSP query. Taking it would show
        // the DSP's 02.41 as the MCU revision.
        QTest::newRow("another query's reply") << QByteArray("RVD02.41;") << qint64(9999) << "N/A";
    }
    void revisionForms() {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, number);
        QFETCH(QString, text);
        QVERIFY(f.start([&](SimRadio& r) { answerRvm(r, reply); }));
        // resetGlobals left the status at "Unknown", so it is sensed before the revisions are
        // read.
        QVERIFY(RadioState::SenseStatus(1));
        // True for the unreadable rows too: the result says that the read was carried out, not
        // that each part gave a revision. Callers have to look at the values for that.
        QVERIFY(RadioState::ReadFirmWareRevisions());
        QCOMPARE(Globals::m_dwMcuRevision, number);
        QCOMPARE(Globals::m_strMcuRevision, text);
    }

    void dataTables_data() {
        QTest::addColumn<QByteArray>("table1");
        QTest::addColumn<QByteArray>("table2");
        QTest::addColumn<qint64>("number1");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<qint64>("number2");
        QTest::addColumn<QString>("text2");
        // The major part is padded to two digits in the text: "1.03" becomes 103 and "01.03".
        QTest::newRow("ordinary") << QByteArray("1.03") << QByteArray("2.10") << qint64(103) << "01.03"
                                  << qint64(210) << "02.10";
        // 255 at both places: table 2 above 20000 counts as unreadable, table 1 keeps it.
        QTest::newRow("erased") << QByteArray("255.255") << QByteArray("255.255") << qint64(25755)
                                << "255.255" << qint64(9999) << "99.99";
    }
    void dataTables() {
        QFETCH(QByteArray, table1);
        QFETCH(QByteArray, table2);
        QVERIFY(f.start([&](SimRadio& r) {
            r.dtbl1Rev = table1;
            r.dtbl2Rev = table2;
        }));
        QVERIFY(RadioState::Refresh(0));
        // QTEST fetches the expected value of the current row by its column name, which is why
        // these four columns have no QFETCH.
        QTEST(Globals::m_dwDtbl1Revision, "number1");
        QTEST(Globals::m_strDtbl1Revision, "text1");
        QTEST(Globals::m_dwDtbl2Revision, "number2");
        QTEST(Globals::m_strDtbl2Revision, "text2");
    }

    void fixedLengthReplyTooLongFails() {
        QVERIFY(f.start([](SimRadio& r) {
            r.registerCommand("!0F000000;", [](SimRadio&, const QByteArray&, SimOutput& out) {
                out.send("!0f000000030001;;"); // 17 characters
                return true;
            });
        }));
        RadioFixture::setMain();
        qint64 n = 0;
        QString text;
        // Keeps the waits at full length until the test ends. The lower bound of 900 ms below
        // would mean nothing with shortened waits.
        const RealWaits real;
        QElapsedTimer t;
        t.start();
        QVERIFY(!RadioState::SendReadDtblRevisionCommand(QStringLiteral("!0f000000;"), n, text));
        // The surplus character does not end the call at once; it fails only after at least 900
        // ms.
        QVERIFY(t.elapsed() >= 900);
        // A failed read still writes both results: n started at 0 and has to come back as the
        // unreadable mark, so that no caller goes on with a stale value.
        QCOMPARE(n, qint64(9999));
        QCOMPARE(text, QStringLiteral("99.99"));
    }

    void deviceTestInMainFirmware_data() {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<bool>("isZ6");
        QTest::newRow("Z6") << QByteArray("OM-APXSR---------;") << true;
        // As long as the Z6 string, 18 characters, and different in one place only: an X stands at
        // index 14 where the Z6 has a dash.
        QTest::newRow("another device") << QByteArray("OM-APXSR------X--;") << false;
        // Ends before the place where the two strings above differ, so it has to be turned down
        // without relying on that character.
        QTest::newRow("short reply") << QByteArray("OM-APXS;") << false;
    }
    void deviceTestInMainFirmware() {
        QFETCH(QByteArray, options);
        QFETCH(bool, isZ6);
        QVERIFY(f.start([&](SimRadio& r) { r.optionString = options; }));
        QVERIFY(RadioState::Refresh(0)); // not a Z6: the "RVF;" read's result, true in main firmware
        QCOMPARE(RadioState::IsZ6Device(), isZ6);
        QCOMPARE(Globals::m_isZ6, isZ6);
        // The serial number is read only from a Z6.
        QCOMPARE(Globals::m_SerialNumber, isZ6 ? qint64(12345) : qint64(0));
        // Empties the log of what Refresh sent, so that the comparison below sees only the bytes
        // of the second IsZ6Device call. With nothing sent, the answer can come only from what was
        // read before.
        f.radio->clearReceived();
        RadioState::IsZ6Device();
        QCOMPARE(f.radio->receivedBytes(), QByteArray()); // main firmware: nothing is sent
    }

    void deviceTestInBootLoader_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("isZ6");
        QTest::newRow("I;") << QByteArray("I;") << true;
        QTest::newRow("Z6A;") << QByteArray("Z6A;") << true;
        QTest::newRow("z6b; in lower case") << QByteArray("z6b;") << true;
        // Begins with a valid answer but is not one: the whole reply has to match, not just its
        // start.
        QTest::newRow("I; twice") << QByteArray("I;I;") << false;
        QTest::newRow("another boot loader") << QByteArray("K3;") << false;
        QTest::newRow("silent") << QByteArray() << false;
    }
    void deviceTestInBootLoader() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, isZ6);
        QVERIFY(f.start([&](SimRadio& r) {
            r.firmware = SimRadio::Firmware::BootLoader;
            r.bootLoaderId = answer;
        }));
        // The "Send" and "Response" lines checked below are trace output, and resetGlobals has
        // switched tracing off.
        Globals::m_TraceMode = true;
        QVERIFY(!RadioState::Refresh(0));
        QCOMPARE(Globals::m_FirmwareStatus, QStringLiteral("BootLoader"));
        QCOMPARE(RadioState::IsZ6Device(), isZ6);
        QCOMPARE(Globals::m_isZ6, isZ6);
        QVERIFY(f.sink.lines.contains(QStringLiteral("Send \"I;\"")));
        // The closing quote directly after the answer makes a longer reply fail the check; the
        // silent row expects an empty pair of quotes. The measured time varies, so only its unit
        // is checked.
        QVERIFY(f.sink.lines.last().startsWith(QStringLiteral("Response \"") + QString::fromLatin1(answer) +
                                               '"'));
        QVERIFY(f.sink.lines.last().endsWith(QStringLiteral(" ms")));
    }

    void serialNumber_data() {
        QTest::addColumn<QByteArray>("mcu");
        QTest::addColumn<int>("serial");
        // The MCU revision decides how the number is read: from 383 on with the block command,
        // below that through the hidden mode. The rows 3.83 and 3.82 lie on either side of that
        // border.
        QTest::newRow("block command") << QByteArray("4.60") << 12345;
        // 123 fits into one byte, so the high byte of the number is 0.
        QTest::newRow("block command, small number") << QByteArray("3.83") << 123;
        QTest::newRow("hidden mode") << QByteArray("3.82") << 12345;
        // 48 * 256 + 57 = 12288 + 57 = 12345, the number of the row above, here with revision 210.
        // The bytes 48 and 57 are also the character codes of "0" and "9".
        QTest::newRow("hidden mode, bytes 48 and 57") << QByteArray("2.10") << 48 * 256 + 57;
    }
    void serialNumber() {
        QFETCH(QByteArray, mcu);
        QFETCH(int, serial);
        QVERIFY(f.start([&](SimRadio& r) {
            r.mcuRev = mcu;
            r.setSerialNumber(serial);
        }));
        QVERIFY(RadioState::Refresh(0));
        QCOMPARE(Globals::m_SerialNumber, qint64(serial));
        const QByteArray rx = f.radio->receivedBytes();
        // This check and the next have opposite conditions, so together they show that one way was
        // used and the other not even tried.
        QCOMPARE(rx.contains("ER83FA0281;"), Globals::m_dwMcuRevision >= 383);
        QCOMPARE(rx.contains("Z6H;LDPR131.250;"), Globals::m_dwMcuRevision < 383);
        if (Globals::m_dwMcuRevision < 383) {
            // The hidden mode is left again.
            QVERIFY(f.radio->waitForReceived("LDPR131.251;Z60;AI0;", 1000));
            QVERIFY(!f.radio->withRadio([](SimRadio& r) { return r.hiddenMode; }));
        }
        QVERIFY(f.dialogs.isEmpty());
    }

    void serialNumberNotAnswered() {
        QVERIFY(f.start([](SimRadio& r) { r.unregisterCommand("ER"); }));
        RadioFixture::setMain();
        // The radio does answer, but with "?;" instead of a number, so the request fails on the
        // content of the reply and not on silence.
        f.radio->withRadio([](SimRadio& r) { r.unknownReply = "?;"; });
        QVERIFY(!SaveRestoreZ6Config::GetSerialNumber());
        // Six requests go out before the call gives up, and the user then gets a single message,
        // not one per attempt.
        QCOMPARE(f.radio->receivedBytes().count("ER83FA0281;"), 6);
        QCOMPARE(f.dialogs.size(), 1);
        QCOMPARE(f.dialogs[0].message, QStringLiteral("The Z6 is not responding to Serial Number request"));
        QCOMPARE(Globals::m_SerialNumber, qint64(0));
    }

    void serialNumberInBootLoaderSendsNothing() {
        QVERIFY(f.start());
        Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
        // A number other than 0 shows that the refused call clears the old serial number instead
        // of leaving one from another radio.
        Globals::m_SerialNumber = 99;
        // The count taken here catches bytes that were handed to the port but have not reached the
        // radio yet; the radio's log alone could still be empty at that moment.
        const qint64 written = f.port.BytesWritten();
        QVERIFY(!SaveRestoreZ6Config::GetSerialNumber());
        QCOMPARE(Globals::m_SerialNumber, qint64(0));
        QCOMPARE(f.port.BytesWritten(), written); // not one byte handed to the line
        QCOMPARE(f.radio->receivedBytes(), QByteArray());
    }

    void setBaudRateSwitchesRadioAndPort() {
        QVERIFY(f.start());
        Globals::m_Verbose = true;
        QVERIFY(RadioState::SenseStatus(1));
        // The order matters: the radio has to get the command at its old rate, and the port may
        // follow only after that, since the radio ignores bytes sent at another rate.
        QVERIFY(RadioState::SetBaudRate(9600));
        QCOMPARE(f.radio->withRadio([](SimRadio& r) { return r.baud; }), 9600);
        QCOMPARE(f.port.BaudRate(), 9600);
        QCOMPARE(Globals::m_dwBaudRate, qint64(9600));
        QVERIFY(f.sink.lines.contains(QStringLiteral("Setting Baud Rate to 9600")));
        // The link works at the new rate.
        QVERIFY(RadioState::SendReadRevisionCommand(0, QStringLiteral("RVM;")));
        QCOMPARE(RadioState::dwRevisionResult, qint64(460));
    }

    void setBaudRateRefusals_data() {
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<QString>("status");
        QTest::newRow("current rate") << qint64(38400) << "Main";
        QTest::newRow("unsupported rate") << qint64(57600) << "Main";
        QTest::newRow("boot loader") << qint64(9600) << "BootLoader";
    }
    void setBaudRateRefusals() {
        QFETCH(qint64, rate);
        QFETCH(QString, status);
        QVERIFY(f.start());
        // Puts the link state to main firmware without any traffic, which the empty receive log
        // below depends on. The row's own status has to be set after it, or it would be
        // overwritten.
        RadioFixture::setMain();
        Globals::m_FirmwareStatus = status;
        const qint64 written = f.port.BytesWritten();
        QVERIFY(!RadioState::SetBaudRate(rate));
        QCOMPARE(f.port.BytesWritten(), written);
        QCOMPARE(f.radio->receivedBytes(), QByteArray());
    }

    void queriesOutsideMainFirmwareSendNothing() {
        QVERIFY(f.start());
        Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
        // A marker that shows whether a refused query touches the last result. It must not, in
        // contrast to GetSerialNumber, which clears its result when refused.
        RadioState::strResult = QStringLiteral("kept");
        const qint64 written = f.port.BytesWritten();
        QVERIFY(!RadioState::SendReadCommand(9, QStringLiteral("RVM;")));
        QCOMPARE(RadioState::strResult, QStringLiteral("kept"));
        QString reply;
        QVERIFY(!RadioState::SendCommandReadAvailableResponse(QStringLiteral("!0f000000;"), reply, 16));
        QCOMPARE(f.port.BytesWritten(), written);
        QCOMPARE(f.radio->receivedBytes(), QByteArray());
    }

    // A radio that answers each command a few milliseconds late, on a line paced at its
    // rate: the probes' own answers must not lead (or cut short) the revision and option
    // replies that follow them, so every part reads right and the device is a Z6.
    void slowRadioIdentifiesWhole_data() {
        QTest::addColumn<int>("radioBaud");
        QTest::addColumn<int>("delayMs");
        // Four rows: both rates, each with both delays.
        for (int baud : {38400, 19200})
            for (int delay : {2, 8})
                QTest::addRow("%d bps, %d ms late", baud, delay) << baud << delay;
    }
    void slowRadioIdentifiesWhole() {
        QFETCH(int, radioBaud);
        QFETCH(int, delayMs);
        QVERIFY(f.start([&](SimRadio& r) { r.baud = radioBaud; }));
        f.radio->setPacing(true);
        PtyRadio::Faults faults;
        faults.everyReplyDelayMs = delayMs;
        f.radio->setFaults(faults);
        // The same radio is read three times in a row, so an answer left over from one pass would
        // show up at the head of a reply in the next.
        for (int round = 0; round < 3; ++round) {
            QVERIFY(RadioState::Refresh(0));
            QCOMPARE(Globals::m_strMcuRevision, QString("04.60"));
            QCOMPARE(Globals::m_strDspRevision, QString("02.41"));
            QCOMPARE(Globals::m_strFpfRevision, QString("01.20"));
            QCOMPARE(Globals::m_strDtbl1Revision, QString("01.03"));
            QCOMPARE(Globals::m_strOptionModules, QString("OM-APXSR---------;"));
            QVERIFY(Globals::m_isZ6);
            QCOMPARE(Globals::m_SerialNumber,
                     f.radio->withRadio([](SimRadio& r) { return r.serialNumber(); }));
        }
    }

    // A fault in one reply of the whole revision read: every part shows its own revision or
    // "unreadable", never another part's (a late reply must not be taken as the next one's).
    void revisionReadUnderFaults_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("reply"); // which reply of the read: 0 "RVM;", 1 "RVD;", 2 "!0f000000;"
        // The kinds are 1 late, 2 lost, 3 damaged, 4 split and 5 unsolicited text. The reply
        // number matters only for kinds 1 to 3.
        QTest::newRow("late MCU reply") << 1 << 0;
        QTest::newRow("late DSP1 reply") << 1 << 1;
        QTest::newRow("late data-table reply") << 1 << 2;
        QTest::newRow("lost MCU reply") << 2 << 0;
        QTest::newRow("damaged MCU digit") << 3 << 0;
        QTest::newRow("damaged data-table digit") << 3 << 2;
        QTest::newRow("split replies") << 4 << 0;
        QTest::newRow("unsolicited text after the MCU reply") << 5 << 0;
    }
    void revisionReadUnderFaults() {
        QFETCH(int, kind);
        QFETCH(int, reply);
        QVERIFY(f.start([](SimRadio& r) {
            // Gives all seven parts different revisions. By default the auxiliary DSP reports
            // 02.41 like the first one, and a reply credited to the wrong one of the two would go
            // unnoticed.
            r.auxRev = "2.52";
            r.dtbl2Rev = "2.10";
        }));
        RadioFixture::setMain();
        PtyRadio::Faults faults;
        switch (kind) {
        case 1:
            faults.delayReplyN = reply;
            faults.delayMs = 2600;
            break;
        case 2:
            faults.dropReplyN = reply;
            break;
        case 3:
            faults.corruptReplyN = reply;
            // Counted from 0, so in "RVM04.60;" offset 4 is the "4". In the 16-character table
            // reply, 13 lies behind the repeated "!0f000000" and before the closing ";" at 15.
            faults.corruptReplyOffset = reply == 2 ? 13 : 4;
            // Digits have this bit clear, and setting it makes them something else: "4" is 0x34
            // and becomes 0x74, the letter "t". The damage is therefore visible as a non-digit and
            // does not pass for another revision.
            faults.corruptMask = 0x40;
            break;
        case 4:
            faults.splitReplies = true;
            break;
        case 5:
            faults.unsolicited = "AI2;";
            break;
        }
        f.radio->setFaults(faults);
        // A reply later than the query's time-out but within the option string's: only the
        // radio's real waits tell those apart.
        std::optional<RealWaits> real;
        // Only the late replies pay for full waits. The optional keeps them in force until the
        // test returns, not just inside this if.
        if (kind == 1)
            real.emplace();
        QVERIFY(RadioState::ReadFirmWareRevisions());
        // The order is used below: replies 0 and 1 are entries 0 and 1, but reply 2, the first
        // data table, is entry 5.
        const QList<std::pair<QString, QString>> shown = {
            {Globals::m_strMcuRevision, "04.60"},   {Globals::m_strDspRevision, "02.41"},
            {Globals::m_strauxRevision, "02.52"},   {Globals::m_strDvrRevision, "01.05"},
            {Globals::m_strFpfRevision, "01.20"},   {Globals::m_strDtbl1Revision, "01.03"},
            {Globals::m_strDtbl2Revision, "02.10"},
        };
        // Both marks are accepted because the parts differ in how they show an unreadable
        // revision, "N/A" or "99.99".
        for (const auto& [text, right] : shown)
            QVERIFY2(text == right || text == QLatin1String("N/A") || text == QLatin1String("99.99"),
                     qPrintable(text + QStringLiteral(" where ") + right + QStringLiteral(" is right")));
        // A lost or damaged reply is asked once more, and the second answer is the right one.
        if (kind == 2 || kind == 3)
            QCOMPARE(shown[reply == 2 ? 5 : reply].first, shown[reply == 2 ? 5 : reply].second);
    }

    // A byte lost on the way to the radio ("RVM;" without its ";") leaves part of a command
    // in the radio that would swallow the next query: the MCU query is asked once more on a
    // clean line, and neither it nor the DSP query after it stands as unreadable.
    void lostByteInsideAQueryIsAskedAgain() {
        QVERIFY(f.start());
        RadioFixture::setMain();
        PtyRadio::Faults faults;
        // Counted from 0 over the bytes going to the radio. Left with "RVM", the radio would join
        // the next query to it and see "RVMRVD;", which is neither of the two commands.
        faults.dropRxByteN = 3; // the ";" of "RVM;"
        f.radio->setFaults(faults);
        QVERIFY(RadioState::ReadFirmWareRevisions());
        QCOMPARE(Globals::m_strMcuRevision, QStringLiteral("04.60"));
        QCOMPARE(Globals::m_dwMcuRevision, qint64(460));
        QCOMPARE(Globals::m_strDspRevision, QStringLiteral("02.41"));
        QVERIFY(Globals::m_isZ6);
    }

    // Each fault of the line ends in a clear result: the right revision, or "unreadable".
    void lineFaults_data() {
        // These numbers are not those of revisionReadUnderFaults: kind 2 loses a reply there and
        // damages one here.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("split reply") << 0 << "04.60";
        QTest::newRow("late reply") << 1 << "N/A";
        // Stays unreadable because a single query is tested here. The second attempt that puts the
        // same damage right belongs to ReadFirmWareRevisions.
        QTest::newRow("corrupted digit") << 2 << "N/A";
        QTest::newRow("stray bytes before the query") << 3 << "04.60";
        QTest::newRow("unsolicited text after a reply") << 4 << "04.60";
    }
    void lineFaults() {
        QFETCH(int, kind);
        QVERIFY(f.start());
        RadioFixture::setMain();
        PtyRadio::Faults faults;
        switch (kind) {
        case 0:
            faults.splitReplies = true;
            break;
        case 1:
            faults.delayReplyN = 0;
            faults.delayMs = 2600;
            break;
        case 2:
            faults.corruptReplyN = 0;
            faults.corruptReplyOffset = 4;
            faults.corruptMask = 0x40;
            break;
        // Kinds 3 and 4 need no fault setting; their stray text is sent directly further down.
        case 3:
        case 4:
            break;
        }
        f.radio->setFaults(faults);
        // The stray text waits in the port when the query goes out: bytes of no reply, or
        // a message the radio sends on its own after a reply was read.
        if (kind == 4)
            QVERIFY(RadioState::SendReadCommand(4, QStringLiteral("OM;")));
        if (kind == 3 || kind == 4) {
            // The first text contains the terminator twice, so a reader that kept it and stopped
            // at the first ";" would take it for the whole reply.
            const QByteArray stray = kind == 3 ? ";?;" : "AI2;";
            f.radio->sendUnsolicited(stray);
            // Waits until the text has really arrived in the port. Otherwise the query could
            // overtake it and the row would pass without testing anything. Looking ahead leaves
            // the bytes in place for the query to deal with.
            QTRY_COMPARE(ServiceAccess::LookAhead(), stray);
        }
        // True in the unreadable rows as well; whether a revision was read shows only in
        // strRevisionResult.
        QVERIFY(RadioState::SendReadRevisionCommand(0, QStringLiteral("RVM;")));
        // This result holds "99.99" where the displayed MCU revision would say "N/A", so it is
        // translated before the comparison with the row.
        QTEST(RadioState::strRevisionResult == QLatin1String("99.99") ? QStringLiteral("N/A")
                                                                      : RadioState::strRevisionResult,
              "expected");
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file has to be included after the
// class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestRadioState)
#include "tst_radiostate.moc"
