// The MCU load against the simulated boot loader over the real serial path: the whole
// load with the image the radio keeps compared byte for byte, the handshake's failures,
// the files refused before the radio is touched, the "b" variant, and the line's faults,
// after which the radio holds either the whole new image or waits in its boot loader.

#include "LoaderFixture.h"
#include "common/LoaderFaults.h"

#include "firmware/loaders/MCULoader.h"
#include "radio/RadioState.h"

#include <QElapsedTimer>

namespace {
// Each test drives MCULoader::Load(), or one step of it, through the fixture f, which joins the
// loader to a simulated radio and gathers dialogs, status lines, log lines and labels. A test
// starts the fixture first, then calls prepare(), which writes the image as a hex file and reaches
// into the running radio. After the load it compares the radio's flash with expectedFlash(), and
// in places the received bytes with wireBlock(), so both the outcome and the traffic are checked.
// Globals and file names are static state shared by the tests, so a test changes them only after
// prepare() has set its defaults.
const QString kFailed =
    QStringLiteral("MCU programming failed.\n\nVerify file source and revision.Turn the Z6 off "
                   "and back on, then re-try the firmware load.");

// A block as it must appear on the wire: data, its start address least significant byte
// first, and the byte that makes all 68 add up to 0.
QByteArray wireBlock(quint32 address, const QByteArray& data) {
    // 64 data bytes, 3 address bytes and the checksum make the 68. Address 0x840 goes out as 40 08
    // 00.
    QByteArray b = data;
    b.append(char(address & 0xFF));
    b.append(char((address >> 8) & 0xFF));
    b.append(char((address >> 16) & 0xFF));
    int sum = 0;
    for (char c : b)
        sum += quint8(c);
    // The outer remainder matters when the sum is already a multiple of 256: 256 - 0 is 256, which
    // must become 0. A sum of 0x1FF leaves 255, so the byte is 1.
    b.append(char((256 - sum % 256) % 256));
    return b;
}

// The radio ends up with the file's blocks, except that the first two bytes at 0x800 hold the
// image word, high byte first: a word of 0x1234 gives 12 34. The image must have a block at 0x800,
// since the map would otherwise insert an empty one and the index would be out of range.
QMap<quint32, QByteArray> expectedFlash(const McuImage& m) {
    QMap<quint32, QByteArray> flash = m.blocks;
    flash[0x800][0] = char(m.word >> 8);
    flash[0x800][1] = char(m.word & 0xFF);
    return flash;
}

} // namespace

class TestMcuLoader : public QObject {
    Q_OBJECT
    LoaderFixture f;

    // The files and labels of an MCU load of `m` named `name` (revision in the name).
    void prepare(const McuImage& m, const QString& name = QStringLiteral("hmcu0518.hex")) {
        QVERIFY(f.write(name, Hex::data(m.blocks) + Hex::eof()));
        // The default is a load with no "b" file. Tests of the variant set m_mbstrpath and its
        // revision after this call, or they would be overwritten here.
        RevisionedFilename::m_strpath = RevisionedFilename::m_mstrPath = name;
        RevisionedFilename::m_mbstrpath = RevisionedFilename::NoFile;
        // For hmcu0518.hex the digits are "0518", the label becomes "05.18" and the radio is given
        // "5.18", as toInt() drops the leading zero.
        const QString digits =
            QString::number(RevisionedFilename::RevisionOf(name)).rightJustified(4, QLatin1Char('0'));
        f.labels.hMcuRevision = digits;
        f.labels.available[LoaderDisplay::MCU] = digits.left(2) + QLatin1Char('.') + digits.mid(2);
        // This is the revision the radio reports once it has restarted. It has to agree with the
        // file name for the load to verify, which the fault with another revision makes use of.
        f.radio->withRadio([&](SimRadio& r) {
            r.loads.mcuNewRevision =
                (QString::number(digits.left(2).toInt()) + QLatin1Char('.') + digits.mid(2)).toLatin1();
        });
    }
    static bool has(const QStringList& lines, const QString& text) { return lines.contains(text); }
    // For lines whose end varies from run to run. has() wants the whole line to match.
    static bool hasPrefix(const QStringList& lines, const QString& prefix) {
        for (const QString& l : lines)
            if (l.startsWith(prefix))
                return true;
        return false;
    }

private slots:
    void init() { LoaderFixture::setMain(); }
    void cleanup() {
        f.stop();
        // Reset here and not at the end of traceLines(), because a failed check returns from the
        // test at once and would leave tracing on for the tests after it.
        Globals::m_TraceMode = false;
    }

    void loadsWholeImage_data() {
        QTest::addColumn<bool>("bootLoader");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("zeroWord");
        QTest::addColumn<QString>("name");
        QTest::newRow("from main firmware, Z6A;") << false << QByteArray("Z6A;") << false << "hmcu0518.hex";
        QTest::newRow("already in boot loader, I;") << true << QByteArray("I;") << false << "hmcu0518a.hex";
        QTest::newRow("lower-case identification") << true << QByteArray("z6a;") << false << "hmcu0518.hex";
        QTest::newRow("image word 0 in the file") << false << QByteArray("Z6A;") << true << "hmcu0518.hex";
        // The lowest revision accepted. refusesOlderThan117AndNamesNoFile() covers the other side
        // of the limit with 1.16.
        QTest::newRow("oldest loadable revision 1.17")
            << false << QByteArray("Z6A;") << false << "hmcu0117.hex";
    }
    void loadsWholeImage() {
        QFETCH(bool, bootLoader);
        QFETCH(QByteArray, id);
        QFETCH(bool, zeroWord);
        QFETCH(QString, name);
        QVERIFY(f.start([&](SimRadio& r) {
            r.bootLoaderId = id;
            if (bootLoader)
                r.firmware = SimRadio::Firmware::BootLoader;
        }));
        // The host's idea of the radio's state is set along with the simulated firmware, so both
        // begin from the same side of the switch to the boot loader.
        if (bootLoader)
            Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
        const McuImage m = makeMcuImage(8, 7, zeroWord);
        prepare(m, name);
        QVERIFY(MCULoader::Load());

        f.radio->withRadio([&](SimRadio& r) {
            QCOMPARE(r.loads.mcuFlash, expectedFlash(m));
            // One accepted end block and a return to the main firmware show that the radio
            // finished the load, not merely that the data arrived.
            QCOMPARE(r.loads.mcuEndBlocks, 1);
            QCOMPARE(r.firmware, SimRadio::Firmware::Main);
        });
        QVERIFY(f.dialogs.isEmpty());
        QCOMPARE(f.labels.installed[LoaderDisplay::MCU], f.labels.available[LoaderDisplay::MCU]);
        QVERIFY(has(f.status.lines, QStringLiteral("MCU firmware load is complete")));
        QVERIFY(has(f.progress.log, QStringLiteral("MCU firmware load is complete")));
        // The retry total is reported when a block had to be repeated, so on a clean line its
        // absence proves that each block was taken at the first try.
        QVERIFY(!hasPrefix(f.status.lines, QStringLiteral("Total number of block retries")));

        // On the wire: "LDM;" only from the main firmware, then the handshake, every block
        // in turn and the end block (a copy of the first with the image word and flag 2).
        const QByteArray wire = f.received();
        QCOMPARE(wire.startsWith("LDM;"), !bootLoader);
        // Only the host's bytes are recorded here, so "D" follows "I;" directly although the radio
        // answers in between. The first block starts 3 bytes further on. A position above 0 means
        // that at least one byte, such as a "." probe, came before the query.
        const qsizetype open = wire.indexOf("I;D");
        QVERIFY(open > 0);
        QByteArray blocks = wire.mid(open + 3);
        QByteArray first = m.blocks.value(0x800);
        // In this row the first block must go out with 0xAA as its first byte in place of the
        // file's value. The true word reaches the radio only with the end block.
        if (zeroWord)
            first[0] = char(0xAA);
        QByteArray expected = wireBlock(0x800, first);
        // QMap iterates by ascending key, which is also the order on the wire: with 8 blocks 0x840
        // to 0x9C0 follow the first one.
        for (auto it = std::next(m.blocks.cbegin()); it != m.blocks.cend(); ++it)
            expected += wireBlock(it.key(), it.value());
        QByteArray end = expectedFlash(m).value(0x800);
        QByteArray endBlock = wireBlock(0x800, end);
        // Byte 66 is the top address byte, which is 0 for 0x800, so writing 2 there raises the sum
        // by 2. The checksum in byte 67 drops by 2 to keep the total at 0, wrapping where needed:
        // 0x01 becomes 0xFF.
        endBlock[66] = 2;
        endBlock[67] = char(quint8(endBlock[67]) - 2);
        expected += endBlock;
        // The expected bytes must stand at the very start, with nothing between the handshake and
        // the first block. What follows the end block is not compared.
        const qsizetype tail = blocks.indexOf(expected);
        QCOMPARE(tail, qsizetype(0));
    }

    void refusesOlderThan117AndNamesNoFile() {
        QVERIFY(f.start());
        prepare(makeMcuImage(4, 1), QStringLiteral("hmcu0116.hex"));
        QVERIFY(!MCULoader::Load());
        const QString text = QStringLiteral("Unable to load MCU firmware Revisions earlier than 1.17.");
        QVERIFY(has(f.status.lines, text));
        // The reason comes first and the general failure text last, an order the other refusals
        // keep too.
        QCOMPARE(f.dialogTexts(), QStringList({text, kFailed}));
        QCOMPARE(f.labels.beeps, 1);
        QVERIFY(f.received().isEmpty());
    }

    // Files that would corrupt the radio are refused before anything goes out.
    void refusesBadFilesWithNothingOnTheWire_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("dialog");
        const McuImage m = makeMcuImage(4, 3);
        const QByteArray good = Hex::data(m.blocks);
        QTest::newRow("end record missing") << good << "End File record was not found" << kFailed;
        QByteArray cut = good + Hex::eof();
        // Cuts just behind the first line end at or after the middle, so that the lines left are
        // whole and only the rest of the file is gone. With 100 bytes and a line end at index 59,
        // 40 bytes are chopped and 60 stay.
        cut.chop(cut.size() - cut.indexOf('\n', cut.size() / 2) - 1);
        QTest::newRow("cut short after a line") << cut << "End File record was not found" << kFailed;
        QMap<quint32, QByteArray> eight = m.blocks;
        QTest::newRow("8-byte record in the range")
            << Hex::data(eight, 8) + Hex::eof()
            << "MCU firmware file record at address 0x800 holds 8 data bytes, not 16" << kFailed;
        QMap<quint32, QByteArray> partial = m.blocks;
        // Four blocks fill 0x800 to 0x8FF, so this fifth one starts at 0x900. Its 48 bytes make
        // three records of 16 where a block needs four.
        partial[0x800 + 4 * 64] = Hex::randomBytes(48, 9);
        QTest::newRow("incomplete last block")
            << Hex::data(partial) + Hex::eof()
            << "MCU firmware file ends with an incomplete block at address 0x900" << kFailed;
        QByteArray gap;
        // 0x820 is left out. The four records still add up to 64 bytes, so a count of bytes alone
        // would take them for a full block; only the addresses show the gap.
        for (quint32 a : {0x800u, 0x810u, 0x830u, 0x840u})
            gap += Hex::record(0, quint16(a), Hex::randomBytes(16, a));
        QTest::newRow("records not in a row") << gap + Hex::eof()
                                              << "MCU firmware file record at address 0x830 does not follow "
                                                 "the record before it in its block at 0x800"
                                              << kFailed;
        // This row and the one with the bad digit expect a dialog of their own before the general
        // failure text.
        QMap<quint32, QByteArray> zero;
        zero[0x800] = QByteArray(64, '\0');
        QTest::newRow("image checksum zero")
            << Hex::data(zero) + Hex::eof() << "MCU programming failed."
            << "Checksum is zero -- alert Zelmora.\nNote: A checksum of zero is only valid during\nfirmware "
               "development.";
        // The replacement is 11 characters long, like the start of the record it stands for:
        // colon, length, address, type and first data byte. Only one digit is wrong and the line
        // keeps its length.
        QTest::newRow("bad hexadecimal digit") << QByteArray(":10080000G0") + good.mid(11) + Hex::eof()
                                               << "Verification of MCU firmware file \"hmcu0518.hex\" failed"
                                               << "ERROR: Bad character in BIN file";
    }
    void refusesBadFilesWithNothingOnTheWire() {
        QFETCH(QByteArray, content);
        QFETCH(QString, line);
        QFETCH(QString, dialog);
        QVERIFY(f.start());
        prepare(makeMcuImage(4, 3));
        // Overwrites the good file prepare() wrote, while the names, labels and revision stay
        // those of a normal load.
        QVERIFY(f.write(QStringLiteral("hmcu0518.hex"), content));
        // Counted on the host's side as well, since bytes still on their way would not yet appear
        // in what the radio received.
        const qint64 written = f.port.BytesWritten();
        QVERIFY(!MCULoader::Load());
        QVERIFY2(has(f.status.lines, line), qPrintable(f.status.lines.join(QLatin1Char('|'))));
        QVERIFY(f.dialogTexts().contains(dialog));
        QCOMPARE(f.dialogTexts().last(), kFailed);
        if (dialog == kFailed) {
            QVERIFY(has(f.status.lines,
                        QStringLiteral("Verification of MCU firmware file \"hmcu0518.hex\" failed")));
            QVERIFY(has(f.progress.log, QStringLiteral("\"hmcu0518.hex\" verification failed")));
        }
        QCOMPARE(f.port.BytesWritten(), written);
        QVERIFY(f.received().isEmpty());
        // The label must go back to the revision the radio runs, since nothing was loaded.
        QCOMPARE(f.labels.installed[LoaderDisplay::MCU], Globals::m_strMcuRevision);
    }

    void missingFileIsRefused() {
        QVERIFY(f.start());
        prepare(makeMcuImage(4, 3));
        // Removed only after prepare(), so the load still has a file name and a valid revision and
        // fails on the file itself.
        QFile::remove(Globals::m_FolderPath + QStringLiteral("hmcu0518.hex"));
        QVERIFY(!MCULoader::Load());
        QVERIFY(
            has(f.status.lines, QStringLiteral("Verification of MCU firmware file \"hmcu0518.hex\" failed")));
        QVERIFY(f.received().isEmpty());
    }

    void variantB() {
        QVERIFY(f.start([](SimRadio& r) { r.bootLoaderId = "Z6B;"; }));
        // Different seeds give different contents, so the flash comparison below tells which of
        // the two files was sent.
        const McuImage a = makeMcuImage(4, 11), b = makeMcuImage(4, 12);
        prepare(a, QStringLiteral("hmcu0518a.hex"));
        QVERIFY(f.write(QStringLiteral("hmcu0518b.hex"), Hex::data(b.blocks) + Hex::eof()));
        RevisionedFilename::m_mbstrpath = QStringLiteral("hmcu0518b.hex");
        f.labels.hMcuRevisionB = QStringLiteral("0518");
        QVERIFY(MCULoader::Load());
        QCOMPARE(MCULoader::strLoadFileSuffix, QStringLiteral("B"));
        f.radio->withRadio([&](SimRadio& r) { QCOMPARE(r.loads.mcuFlash, expectedFlash(b)); });
        QVERIFY(has(f.status.lines, QStringLiteral("Sending firmware file \"hmcu0518b.hex\" to MCU")));
    }

    // The boot loader wants the "b" image and none takes part: the load is never opened.
    void variantBWithoutBFileSendsNothing_data() {
        QTest::addColumn<QString>("bName");
        QTest::addColumn<QString>("bRevision");
        QTest::newRow("no b file") << "-"
                                   << "";
        QTest::newRow("b file older than the a file") << "hmcu0517b.hex"
                                                      << "0517";
    }
    void variantBWithoutBFileSendsNothing() {
        QFETCH(QString, bName);
        QFETCH(QString, bRevision);
        QVERIFY(f.start([](SimRadio& r) {
            r.bootLoaderId = "Z6B;";
            r.firmware = SimRadio::Firmware::BootLoader;
        }));
        Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
        prepare(makeMcuImage(4, 11));
        RevisionedFilename::m_mbstrpath = bName;
        f.labels.hMcuRevisionB = bRevision;
        QVERIFY(!MCULoader::Load());
        const QString text =
            QStringLiteral("Z6 boot loader requires MCU firmware variant \"b\", and no suitable \"b\" "
                           "MCU firmware file is in the firmware folder");
        QCOMPARE(f.dialogTexts(), QStringList({text, kFailed}));
        QVERIFY(has(f.progress.log, text));
        // Waits for the line to come to rest before reading it, so that a "D" sent late would
        // still be seen.
        QVERIFY(f.settled());
        const QByteArray wire = f.received();
        // The host stops right after asking for the identification. Without the "D" the boot
        // loader never enters block mode and keeps waiting.
        QVERIFY(wire.endsWith(".I;"));
        f.radio->withRadio([](SimRadio& r) {
            QVERIFY(!r.loads.mcuBlockMode);
            QVERIFY(r.loads.mcuFlash.isEmpty());
        });
    }

    void handshakeFailures_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no echo from the main firmware") << 0 << "Z6 failed to enter MCU firmware load mode";
        QTest::newRow("no answer to I;") << 1 << "Z6 did not respond to I; query";
        QTest::newRow("wrong answer to I;") << 2 << "Z6 responded incorrectly to I; query";
        QTest::newRow("no answer to D") << 3 << "Z6 did not respond to firmware load request";
        QTest::newRow("wrong answer to D") << 4 << "Z6 responded incorrectly to firmware load request";
    }
    void handshakeFailures() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QVERIFY(f.start([kind](SimRadio& r) {
            // With no handler for the command the radio does not leave its main firmware, so the
            // host's probes find no boot loader.
            if (kind == 0)
                r.unregisterCommand("LDM;"); // stays in its main firmware
            if (kind == 1)
                r.bootLoaderId.clear();
            if (kind == 2)
                r.bootLoaderId = "Z6X;";
            if (kind >= 3)
                r.setInterceptor("no D", [kind](SimRadio& radio, quint8 byte, SimOutput& out) {
                    // Limited to the boot loader because "LDM;" also contains a "D", and taking
                    // that one away would stop the switch itself. Returning false leaves the byte
                    // to the radio's normal handling, while true consumes it: unanswered for kind
                    // 3, answered with "X" for kind 4.
                    if (byte != 'D' || radio.firmware != SimRadio::Firmware::BootLoader)
                        return false;
                    if (kind == 4)
                        out.send("X");
                    return true;
                });
        }));
        prepare(makeMcuImage(4, 2));
        QVERIFY(!MCULoader::Load());
        QCOMPARE(f.dialogTexts(), QStringList({message, kFailed}));
        QCOMPARE(f.progress.log.contains(message), kind != 0);
        // The radio starts in its main firmware here, so the status changes only if the switch
        // worked. Later failures must leave it at "BootLoader", which is where the radio still is.
        QCOMPARE(Globals::m_FirmwareStatus,
                 kind == 0 ? QStringLiteral("Main") : QStringLiteral("BootLoader"));
        f.radio->withRadio([](SimRadio& r) { QVERIFY(r.loads.mcuFlash.isEmpty()); });
    }

    // A boot loader that does not echo "." is still identified when the status says so.
    void bootLoaderWithoutEchoIsStillIdentified() {
        QVERIFY(f.start([](SimRadio& r) {
            r.firmware = SimRadio::Firmware::BootLoader;
            // Replaces the radio's own echo.
            r.setInterceptor("boot loader echo", [](SimRadio& radio, quint8 byte, SimOutput&) {
                // In block mode a "." is ordinary data (0x2E) and has to pass.
                return byte == '.' && !radio.loads.mcuBlockMode;
            });
        }));
        Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
        QVERIFY(MCULoader::EnterDownloadMode());
        // All 30 probes go unanswered before the loader falls back on the status and asks for the
        // identification anyway.
        QCOMPARE(f.received().count('.'), 30);
    }

    // Bytes left in the port from an earlier exchange, and echoes a little slow to come: only a
    // probe's own echo ends the probing, so no echo is still on its way to lead the reply to "I;".
    void staleBytesBeforeTheProbes() {
        QVERIFY(f.start());
        const McuImage m = makeMcuImage(4, 23);
        prepare(m);
        f.radio->sendUnsolicited("?;");
        // Makes sure the stray bytes have been sent before the load begins, or they could arrive
        // in the middle of the handshake and test something else.
        QVERIFY(f.radio->waitForSent("?;", 1000));
        PtyRadio::Faults slow;
        slow.everyReplyDelayMs = 5;
        f.radio->setFaults(slow);
        QVERIFY(MCULoader::Load());
        f.radio->withRadio([&](SimRadio& r) { QCOMPARE(r.loads.mcuFlash, expectedFlash(m)); });
        // Exactly one "D" shows that neither the stray bytes nor a late echo was read as part of
        // the reply.
        QCOMPARE(MCULoader::tcResponse, QByteArray("D"));
    }

    // An echo later than its probe's wait ends the next probe, and that probe's own echo
    // comes after the flush, ahead of the answer to "I;": the answer is still read as one.
    void echoLaterThanItsProbe() {
        QVERIFY(f.start([](SimRadio& r) {
            // Held by a shared pointer because the interceptor outlives this setup function, so a
            // reference to a local counter would dangle.
            auto probes = std::make_shared<int>(0);
            // In place of the boot loader's own echo.
            r.setInterceptor("boot loader echo", [probes](SimRadio& radio, quint8 byte, SimOutput& out) {
                if (byte != '.' || radio.firmware != SimRadio::Firmware::BootLoader ||
                    radio.loads.mcuBlockMode)
                    return false;
                // The first probe gets nothing. The second gets one echo at once, which stands for
                // the first probe's late one and ends the probing, and another after a delay of
                // 60, which then lands ahead of the identification.
                const int probe = (*probes)++;
                if (probe == 0)
                    return true; // its echo comes only with the second probe's
                out.send(".", 0);
                if (probe == 1)
                    out.send(".", 60);
                return true;
            });
        }));
        const McuImage m = makeMcuImage(4, 24);
        prepare(m);
        QVERIFY(MCULoader::Load());
        f.radio->withRadio([&](SimRadio& r) { QCOMPARE(r.loads.mcuFlash, expectedFlash(m)); });
    }

    void traceLines() {
        QVERIFY(f.start());
        // Must be on before Load(), since the lines looked for below come from the handshake
        // onwards.
        Globals::m_TraceMode = true;
        const McuImage m = makeMcuImage(4, 21);
        prepare(m);
        const bool ok = MCULoader::Load();
        if (!ok)
            qWarning() << f.progress.log.join(QLatin1Char('\n')).left(3000);
        QVERIFY(ok);
        const QStringList& log = f.progress.log;
        QVERIFY(has(log, QStringLiteral("Send \"LDM;\"")));
        QVERIFY(has(log, QStringLiteral("Timer Elapsed 4000 ms")));
        QVERIFY(has(log, QStringLiteral("Send \"I;\"")));
        QVERIFY(hasPrefix(log, QStringLiteral("Response \"Z6A;\" ")));
        QVERIFY(has(log, QStringLiteral("Send \"D\"")));
        // The block at 0x840 is the second one. The trace shows its whole wire form, address and
        // checksum included, in upper-case hexadecimal.
        QVERIFY(has(log, QStringLiteral("Send 68 bytes 0x") +
                             QString::fromLatin1(wireBlock(0x840, m.blocks[0x840]).toHex().toUpper())));
        // "A" acknowledges a data block and "B" the end block. They are not interchangeable:
        // lineFaults() has an "A" after the end block fail the load.
        QVERIFY(hasPrefix(log, QStringLiteral("Response \"A\" ")));
        QVERIFY(hasPrefix(log, QStringLiteral("Response \"B\" ")));
    }

    void fullSizeImage() {
        QVERIFY(f.start());
        const McuImage m = makeMcuImage(2006, 99);
        // The last block starts at 0x800 + 2005 * 64 = 0x1FD40 and fills the range up to 0x1FD7F.
        QCOMPARE(m.blocks.lastKey(), quint32(0x1FD40));
        prepare(m);
        QElapsedTimer t;
        t.start();
        QVERIFY(MCULoader::Load());
        qInfo("2006 blocks in %lld ms", t.elapsed());
        f.radio->withRadio([&](SimRadio& r) { QCOMPARE(r.loads.mcuFlash, expectedFlash(m)); });
        // The bar's numbers match block addresses divided by 256: 0x800 gives 8 for the first
        // value and 0x1FD40 gives 509 for the last. The final maximum of 0 clears the bar after
        // the load.
        QCOMPARE(f.progress.maxima.first(), qint64(509));
        QCOMPARE(f.progress.maxima.last(), qint64(0));
        QCOMPARE(f.progress.values.first(), qint64(8));
        QCOMPARE(f.progress.values.last(), qint64(509));
    }

    // Records outside the loaded range are passed over; one at 0x20000 ends the image.
    void recordsOutsideTheRange() {
        QVERIFY(f.start());
        const McuImage m = makeMcuImage(4, 31);
        prepare(m);
        QMap<quint32, QByteArray> outside;
        // These two records touch the range from both sides: 0x7F0 ends at 0x7FF, just below the
        // first block, and 0x1FD80 is the first address past the last one. They come first in the
        // file, so passing over them must not end the reading.
        outside[0x7F0] = Hex::randomBytes(16, 1);
        outside[0x1FD80] = Hex::randomBytes(16, 2);
        QMap<quint32, QByteArray> after;
        after[0x20000] = Hex::randomBytes(16, 3);
        // An 8-byte record inside the range makes the load refuse the file, so success here also
        // shows that reading stopped at 0x20000.
        after[0x20100] = Hex::randomBytes(8, 4); // never read: would not fit a block
        QVERIFY(f.write(QStringLiteral("hmcu0518.hex"),
                        Hex::data(outside) + Hex::data(m.blocks) + Hex::data(after) + Hex::eof()));
        QVERIFY(MCULoader::Load());
        f.radio->withRadio([&](SimRadio& r) { QCOMPARE(r.loads.mcuFlash, expectedFlash(m)); });
    }

    void lineFaults_data() {
        QTest::addColumn<LoaderFault>("fault");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("line");
        // Blocks are counted from 0, so block 3 lies at 0x800 + 3 * 64 = 0x8C0, the address used
        // for the wire check in lineFaults().
        QTest::newRow("5 bytes of block 3 lost")
            << LoaderFault::drop(3, 5, 10) << true
            << "Resynchronized at block 3, response N, sent 5, 2 attempts";
        QTest::newRow("a byte of block 2 damaged")
            << LoaderFault::corrupt(2, 5) << true
            << "Resynchronized at block 2, response N, sent 68, 2 attempts";
        QTest::newRow("late acknowledgement")
            << LoaderFault::late(1, 150) << true << "Total number of block retries was 1";
        QTest::newRow("lower-case acknowledgements")
            << LoaderFault::lowerCase() << true << "MCU firmware load is complete";
        QTest::newRow("noise before an acknowledgement")
            << LoaderFault::noise(4) << true << "Greatest number of retries for any block was 1";
        // The failure line gives the address in decimal: 0x800 + 5 * 64 is 2048 + 320 = 2368.
        QTest::newRow("silence from block 5")
            << LoaderFault::silence(5) << false << "MCU Block write failed at address: 2368";
        QTest::newRow("wrong answer to the end block")
            << LoaderFault::wrongEnd("A") << false << "Z6 did not acknowledge end of download";
        QTest::newRow("no restart") << LoaderFault::noRestart() << false << "Z6 is not responding";
        // The load still returns true, because the image was sent and accepted. The differing
        // revision is only reported.
        QTest::newRow("restart with another revision")
            << LoaderFault::otherRevision(&LoaderFault::Loads::mcuNewRevision, "5.19") << true
            << "MCU verification failed";
    }
    void lineFaults() {
        QFETCH(LoaderFault, fault);
        QFETCH(bool, result);
        QFETCH(QString, line);
        QVERIFY(f.start());
        const McuImage m = makeMcuImage(8, 41);
        prepare(m);
        // Applied after prepare(), which sets the revision reported after the restart and would
        // undo the fault that changes it.
        f.radio->withRadio([&](SimRadio& r) { fault.apply(r.loads); });
        QCOMPARE(MCULoader::Load(), result);
        QVERIFY2(has(f.status.lines, line), qPrintable(f.status.lines.join(QLatin1Char('|'))));
        QVERIFY(f.labels.installed[LoaderDisplay::MCU] != QLatin1String("Loading"));
        f.radio->withRadio([&](SimRadio& r) {
            // The whole new image, or a boot loader still waiting for one.
            if (r.loads.mcuEndBlocks == 1) {
                QCOMPARE(r.loads.mcuFlash, expectedFlash(m));
            } else {
                // Without an accepted end block, success must not be reported, and the radio has
                // to be in its boot loader so that the load can be repeated.
                QVERIFY(!result);
                QCOMPARE(r.firmware, SimRadio::Firmware::BootLoader);
            }
            // Silence and a wrong final answer leave the end block uncounted. A radio that does
            // not restart has still accepted it, so its flash is complete although Load() returns
            // false.
            QCOMPARE(r.loads.mcuEndBlocks,
                     fault.kind == LoaderFault::Silence || fault.kind == LoaderFault::WrongEnd ? 0 : 1);
        });
        if (!result)
            QCOMPARE(f.dialogTexts().last(), kFailed);
        if (fault.kind == LoaderFault::Drop) {
            // The lost bytes are made up with exactly as many single fill bytes 0xAA.
            const QByteArray block = wireBlock(0x8C0, m.blocks[0x8C0]);
            const QByteArray wire = f.received();
            const qsizetype firstTry = wire.indexOf(block);
            QVERIFY(firstTry > 0);
            // The first try is found whole, 68 bytes long. Right behind it come the 5 fill bytes
            // that complete the radio's short block, then the same 68 bytes again, so 73 bytes are
            // compared.
            QCOMPARE(wire.mid(firstTry + block.size(), 5 + block.size()), QByteArray(5, char(0xAA)) + block);
        }
        if (fault.kind == LoaderFault::WrongEnd)
            QVERIFY(f.dialogTexts().contains(QStringLiteral(
                "Z6 did not acknowledge end of download.  MCU programming failed. Verify file source and "
                "revision.Turn the Z6 off and back on, then re-try the download.")));
        if (fault.kind == LoaderFault::NoRestart)
            QVERIFY(f.dialogTexts().contains(QStringLiteral("MCU firmware load failed")));
        if (fault.kind == LoaderFault::OtherRevision)
            QCOMPARE(f.dialogTexts(),
                     QStringList(QStringLiteral(
                         "Downloaded MCU revision \"05.18\". Radio responded with revision \"05.19\"")));
    }

    void blockChecksum() {
        // The checksum is what brings the sum to a multiple of 256: 0x01 needs 0xFF. 0x80 + 0x80
        // is already 0x100, so it needs 0, and so does an empty block with a sum of 0.
        const quint8 one = 0x01;
        QCOMPARE(MCULoader::ComputeBlockChecksum(&one, 1), quint8(0xFF));
        const quint8 zeroSum[] = {0x80, 0x80};
        QCOMPARE(MCULoader::ComputeBlockChecksum(zeroSum, 2), quint8(0));
        QCOMPARE(MCULoader::ComputeBlockChecksum(zeroSum, 0), quint8(0));
    }
};

// Runs without a GUI application, which is enough because the fixture collects the dialogs as
// text. The moc include after it is needed since the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestMcuLoader)
#include "tst_mculoader.moc"
