// The DSP load through the simulated radio's running MCU over the real serial path: the
// load command, boot file, erase, program and data table as the radio received them,
// the end block and the revision check; refusals that send nothing; a file that fails
// half-way; and the line's faults.

#include "LoaderFixture.h"
#include "common/LoaderFaults.h"

#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/MCULoader.h"
#include "radio/RadioState.h"

using Target = SimRadio::FirmwareLoads::Target;

namespace {
// Each entry is the data of one hex record and also one block on the wire, so the lists serve
// twice: hexOf() turns them into the files the loader reads, and expectedBlocks() strings them
// together as what the radio must have received.
struct DspFiles {
    QVector<QByteArray> boot, program, table; // data of the records, in file order
};

// Addresses start at 0 and run on with the size of each record, so records of 16 and 32 bytes land
// at 0x0000 and 0x0010. With withEmpty set, a data record of count 0 follows the second record. It
// does not move the address and is not in the input list, so a loader that sent it would no longer
// match expectedBlocks().
QByteArray hexOf(const QVector<QByteArray>& records, bool withEmpty = false) {
    QByteArray text;
    quint16 address = 0;
    for (int i = 0; i < records.size(); ++i) {
        text += Hex::record(0, address, records[i]);
        address = quint16(address + records[i].size());
        if (withEmpty && i == 1)
            text += Hex::record(0, address, QByteArray()); // must not go out as an end block
    }
    return text + Hex::eof();
}

} // namespace

// A test typically starts the simulated radio, calls prepare(), makes its own change to a file, a
// global or the radio, and then runs DSPLoader::Load2(). The outcome is judged from three sides:
// the blocks the radio recorded, the raw bytes on the wire, and the status lines, labels and
// dialogs shown to the user.
class TestDspLoader : public QObject {
    Q_OBJECT
    LoaderFixture f;
    DspFiles files;

    // The hdsp and haux files get the same contents, so expectedBlocks() fits either processor.
    // With dsp2 set only m_strpath differs, and that is what steers the load to DSP2. A test that
    // wants a damaged file or another path must make the change after this call, which writes all
    // files and paths anew.
    void prepare(bool dsp2 = false) {
        files.boot = {Hex::randomBytes(16, 1), Hex::randomBytes(32, 2)};
        // The program records exercise the frame fields: five bytes with a sum that is easy to
        // follow, sixteen 0xFF whose sum overflows a byte, 255 bytes as the largest count two hex
        // digits can hold, and a short last record that marks where the program ends on the wire.
        files.program = {Hex::randomBytes(16, 3), QByteArray::fromHex("0102030400"),
                         QByteArray(16, char(0xFF)), Hex::randomBytes(255, 4), Hex::randomBytes(7, 5)};
        files.table = {Hex::randomBytes(16, 6), Hex::randomBytes(16, 7)};
        QVERIFY(f.write(QStringLiteral("tboot0102.hex"), hexOf(files.boot)));
        QVERIFY(f.write(QStringLiteral("hdsp0250.hex"), hexOf(files.program, true)));
        QVERIFY(f.write(QStringLiteral("haux0250.hex"), hexOf(files.program, true)));
        QVERIFY(f.write(QStringLiteral("dtbl0103.hex"), hexOf(files.table)));
        RevisionedFilename::m_tstrpath = QStringLiteral("tboot0102.hex");
        RevisionedFilename::m_dstrPath = QStringLiteral("hdsp0250.hex");
        RevisionedFilename::m_astrPath = QStringLiteral("haux0250.hex");
        RevisionedFilename::m_dtstrpath = QStringLiteral("dtbl0103.hex");
        RevisionedFilename::m_strpath =
            dsp2 ? RevisionedFilename::m_astrPath : RevisionedFilename::m_dstrPath;
        f.labels.available[LoaderDisplay::DSP1] = QStringLiteral("02.50");
        f.labels.available[LoaderDisplay::DSP2] = QStringLiteral("02.50");
        // The globals hold the revision installed before the load, while the labels and the
        // simulated radio carry the new one. Because 02.41 and 02.50 differ, a test can tell an
        // updated revision from one that was never touched.
        Globals::m_strDspRevision = Globals::m_strauxRevision = QStringLiteral("02.41");
        f.radio->withRadio([](SimRadio& r) { r.loads.dspNewRevision = r.loads.auxNewRevision = "2.50"; });
    }
    // The order is what the radio needs: boot records, one byte of erase code, the program, the
    // table if wanted, and an empty block that closes the load. With the files of prepare() that
    // makes 2 + 1 + 5 + 1 = 9 blocks, or 11 with the table.
    QVector<QByteArray> expectedBlocks(quint8 erase, bool table) const {
        QVector<QByteArray> b = files.boot;
        b << QByteArray(1, char(erase));
        b += files.program;
        if (table)
            b += files.table;
        b << QByteArray();
        return b;
    }
    // Blocks recorded for another target are left out, so a load that went to the wrong processor
    // shows up as an empty list.
    QVector<QByteArray> received(Target target) {
        QVector<QByteArray> out;
        f.radio->withRadio([&](SimRadio& r) {
            for (const auto& b : r.loads.blocks)
                if (b.target == target)
                    out << b.data;
        });
        return out;
    }
    static bool has(const QStringList& lines, const QString& text) { return lines.contains(text); }

private slots:
    // Globals outlive a row: one row sets the firmware status to "BootLoader", another lowers the
    // MCU revision. Calling setMain() before each row keeps such a change from reaching the next.
    // The radio is started by the tests themselves, since loadsBootProgramAndTable() has to pass
    // start() a revision.
    void init() { LoaderFixture::setMain(); }
    // This runs after a failed row too, where the early return of a QVERIFY would have skipped a
    // stop() at the end of the test.
    void cleanup() { f.stop(); }

    // The erase code depends on the table: 7 when one is sent, 8 when not. The command depends on
    // the processor and the MCU revision: 1.37 and 4.60 get "LDD2;" or "LDA2;", while 1.36 gets
    // "LDD;" or "LDA;". The rows for 1.36 and 1.37 sit on either side of that step.
    void loadsBootProgramAndTable_data() {
        QTest::addColumn<bool>("dsp2");
        QTest::addColumn<qint64>("mcu");
        QTest::addColumn<bool>("table");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("erase");
        QTest::newRow("DSP1 with the table") << false << qint64(460) << true << "LDD2;" << 7;
        QTest::newRow("DSP1 without the table") << false << qint64(460) << false << "LDD2;" << 8;
        QTest::newRow("DSP2 with the table") << true << qint64(460) << true << "LDA2;" << 7;
        QTest::newRow("MCU 1.37") << false << qint64(137) << false << "LDD2;" << 8;
        QTest::newRow("MCU 1.36") << false << qint64(136) << false << "LDD;" << 8;
        QTest::newRow("DSP2, MCU 1.36") << true << qint64(136) << true << "LDA;" << 7;
    }
    void loadsBootProgramAndTable() {
        QFETCH(bool, dsp2);
        QFETCH(qint64, mcu);
        QFETCH(bool, table);
        QFETCH(QString, command);
        QFETCH(int, erase);
        // 137 becomes "1.37". The padding to two digits matters for a revision such as 405, which
        // would otherwise read "4.5" instead of "4.05".
        QVERIFY(f.start([mcu](SimRadio& r) {
            r.mcuRev =
                QByteArray::number(mcu / 100) + "." + QByteArray::number(mcu % 100).rightJustified(2, '0');
        }));
        // init() has already set the default revision; this replaces it with the row's, so that it
        // agrees with what the simulated MCU reports.
        LoaderFixture::setMain(mcu);
        Globals::m_LoadDataTable = table;
        prepare(dsp2);
        QVERIFY(DSPLoader::Load2());

        const Target target = dsp2 ? Target::Dsp2 : Target::Dsp1;
        QCOMPARE(received(target), expectedBlocks(quint8(erase), table));
        f.radio->withRadio(
            [&](SimRadio& r) { QCOMPARE(r.loads.commands, QVector<QByteArray>{command.toLatin1()}); });
        const QString cpu = dsp2 ? QStringLiteral("DSP2") : QStringLiteral("DSP1");
        const LoaderDisplay::Part part = dsp2 ? LoaderDisplay::DSP2 : LoaderDisplay::DSP1;
        // The installed revision is kept as a label, as text and as a number in hundredths, 02.50
        // being 250. All three must follow a successful load.
        QCOMPARE(f.labels.installed[part], QStringLiteral("02.50"));
        QCOMPARE(dsp2 ? Globals::m_strauxRevision : Globals::m_strDspRevision, QStringLiteral("02.50"));
        QCOMPARE(dsp2 ? Globals::m_dwauxRevision : Globals::m_dwDspRevision, qint64(250));
        QVERIFY(has(f.status.lines, cpu + QStringLiteral(" firmware load is complete")));
        QVERIFY(has(f.status.lines, cpu + QStringLiteral(" verification succeeded")));
        QVERIFY(has(f.progress.log, QStringLiteral(" verification succeeded ")));
        QVERIFY(has(f.status.lines, QStringLiteral("Erasing %1 %2")
                                        .arg(cpu, erase == 7 ? QStringLiteral("program and table memory")
                                                             : QStringLiteral("program memory"))));
        QVERIFY(f.dialogs.isEmpty());

        // The frames: the prefix, count and sum fields, the raw data; one end block only.
        const QByteArray prefix = command.toLatin1().chopped(1);
        // The command without its semicolon also opens each block, followed by two hex digits of
        // count, two of sum and a semicolon. The bytes 01 02 03 04 00 give count 05 and sum 0A;
        // sixteen 0xFF add up to 0xFF0, of which the low byte F0 is sent.
        const QByteArray wire = f.received();
        QVERIFY(wire.startsWith(command.toLatin1() + prefix));
        QVERIFY(wire.contains(prefix + "050A;" + QByteArray::fromHex("0102030400")));
        QVERIFY(wire.contains(prefix + "10F0;" + QByteArray(16, char(0xFF))));
        QVERIFY(wire.contains(prefix + "FF"));
        // Count 0 with sum 0 is the end block. Finding exactly one shows that the empty record in
        // the program file was dropped; finding it after the 7-byte record shows that the load was
        // not closed in the middle of the program.
        QCOMPARE(wire.count(prefix + "0000;"), 1);
        QVERIFY(wire.indexOf(prefix + "0000;") > wire.lastIndexOf(prefix + "07"));
        QCOMPARE(f.progress.maxima.last(), qint64(0));
    }

    // The data table goes with an older DSP1 label too, and is then checked as well.
    void tableCheckedWheneverSent() {
        QVERIFY(f.start());
        Globals::m_LoadDataTable = true;
        prepare();
        f.labels.available[LoaderDisplay::DSP1] = QStringLiteral("01.36");
        QVERIFY(
            f.write(QStringLiteral("dtbl0103.hex"), hexOf(files.table).chopped(13))); // lost its end record
        // The table is the last file to be sent, yet damage to it has to stop the load before the
        // boot file goes out. Hence both ends are checked: the port's byte count must not move,
        // and the radio must have received nothing.
        const qint64 written = f.port.BytesWritten();
        QVERIFY(!DSPLoader::Load2());
        QVERIFY(has(f.status.lines,
                    QStringLiteral("Verification of DSP1 firmware file \"dtbl0103.hex\" failed")));
        QCOMPARE(f.port.BytesWritten(), written);
        QVERIFY(f.received().isEmpty());
    }

    // A raw file has no records, so it is cut into blocks of 96 bytes. The boot file of 193 bytes
    // gives 96 + 96 + 1. The program of exactly 96 gives one block and no empty one after it,
    // which the radio would take for the end of the load.
    void rawFilesInChunks() {
        QVERIFY(f.start());
        prepare();
        const QByteArray boot = Hex::randomBytes(193, 8), program = Hex::randomBytes(96, 9);
        QVERIFY(f.write(QStringLiteral("tboot0102.bin"), boot));
        QVERIFY(f.write(QStringLiteral("hdsp0250.bin"), program));
        QVERIFY(f.write(QStringLiteral("empty.bin"), QByteArray()));
        RevisionedFilename::m_tstrpath = QStringLiteral("tboot0102.bin");
        RevisionedFilename::m_dstrPath = RevisionedFilename::m_strpath = QStringLiteral("hdsp0250.bin");
        QVERIFY(DSPLoader::Load2());
        QCOMPARE(received(Target::Dsp1),
                 (QVector<QByteArray>{boot.left(96), boot.mid(96, 96), boot.right(1), QByteArray(1, char(8)),
                                      program, QByteArray()}));
        // With raw files the position counts the bytes sent: 193 of boot file, 1 of erase code and
        // 96 of program, 290 together.
        QCOMPARE(DSPLoader::m_dwProgressPosBase, qint64(193 + 1 + 96));
    }

    // The number in kind picks the change that refusalsSendNothing() makes after prepare().
    // Revision 131 is the highest one below the required 01.32.
    void refusalsSendNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("MCU 1.31") << 0 << "MCU revision 01.32 or later is required.";
        QTest::newRow("boot loader running")
            << 1 << "The Z6 must run its main firmware to load DSP1 firmware.";
        QTest::newRow("boot file damaged")
            << 2 << "Verification of DSP1 firmware file \"tboot0102.hex\" failed";
        QTest::newRow("program file damaged")
            << 3 << "Verification of DSP1 firmware file \"hdsp0250.hex\" failed";
        QTest::newRow("raw boot file missing") << 4 << "Firmware file tboot0999.bin missing";
    }
    void refusalsSendNothing() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QVERIFY(f.start());
        prepare();
        if (kind == 0)
            LoaderFixture::setMain(131);
        if (kind == 1)
            Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
        // One space before the first colon is enough to fail the check, because a record has to
        // begin with the colon.
        if (kind == 2)
            QVERIFY(f.write(QStringLiteral("tboot0102.hex"), " " + hexOf(files.boot)));
        // The end record goes together with the line end in front of it, so the file still closes
        // with a line end but has no end record.
        if (kind == 3)
            QVERIFY(
                f.write(QStringLiteral("hdsp0250.hex"), hexOf(files.program).replace("\r\n:00000001FF", "")));
        if (kind == 4)
            RevisionedFilename::m_tstrpath = QStringLiteral("tboot0999.bin");
        const qint64 written = f.port.BytesWritten();
        QVERIFY(!DSPLoader::Load2());
        // The reason may reach the user as a status line or as a dialog; either one counts.
        QVERIFY2(has(f.status.lines, message) || f.dialogTexts().contains(message),
                 qPrintable(f.status.lines.join(QLatin1Char('|'))));
        // After a refusal the label must show the revision that is still in the radio.
        QCOMPARE(f.labels.installed[LoaderDisplay::DSP1], QStringLiteral("02.41"));
        QCOMPARE(f.port.BytesWritten(), written);
        QVERIFY(f.received().isEmpty());
    }

    // A program block that never got through: the end block still restarts the MCU and the
    // radio even reports the new revision, but the DSP holds no complete program.
    void programFailingHalfWayIsAFailure() {
        QVERIFY(f.start());
        prepare();
        // The interceptor stays in the radio after withRadio() has returned and is called byte by
        // byte, so its counter is shared rather than a plain local.
        auto swallowed = std::make_shared<int>(0);
        f.radio->withRadio([swallowed](SimRadio& r) {
            r.setInterceptor("lost block", [swallowed](SimRadio& radio, quint8, SimOutput&) {
                // From the program's second block: the block and all 120 fill bytes vanish.
                const int programSecond = 2 + 1 + 1; // boot records, erase, first program record
                // Bytes vanish only while four blocks are acknowledged and fewer than 134 bytes
                // are gone: 9 of header ("LDD2", count, sum, semicolon), 5 of data and 120 of
                // fill. After that, bytes pass again, which lets the end block through.
                if (radio.loads.target != Target::Dsp1 || radio.loads.acked != programSecond ||
                    *swallowed >= 9 + 5 + 120)
                    return false;
                ++*swallowed;
                return true;
            });
        });
        QVERIFY(!DSPLoader::Load2());
        QVERIFY(has(f.status.lines,
                    QStringLiteral("DSP1 firmware load failed: \"hdsp0250.hex\" was not sent completely")));
        QCOMPARE(received(Target::Dsp1).size(), 2 + 1 + 1 + 1); // and the end block
        f.radio->withRadio([](SimRadio& r) { QCOMPARE(r.loads.restarts, 1); });
        QVERIFY(!has(f.status.lines, QStringLiteral("DSP1 firmware load is complete")));
    }

    // The block number in a status line is a position, not an index: the hex digits and colons of
    // the records sent so far, without line ends. Boot records of 16 and 32 bytes count 43 and 75
    // and the erase code 1, so block 3 stands at 119; the 16-byte program record moves block 4 to
    // 162.
    void lineFaults_data() {
        QTest::addColumn<LoaderFault>("fault");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("line");
        QTest::newRow("3 data bytes of block 4 lost")
            << LoaderFault::drop(4, 3, 12) << true
            << "Resynchronized at block 162, response N, sent 3, 2 attempts";
        QTest::newRow("a byte of block 3 damaged")
            << LoaderFault::corrupt(3, 9) << true
            << "Resynchronized at block 119, response N, sent 1, 2 attempts";
        QTest::newRow("late acknowledgement")
            << LoaderFault::late(0, 120) << true << "Late acknowledgement of block 0 accepted";
        QTest::newRow("lower-case acknowledgements")
            << LoaderFault::lowerCase() << true << "DSP1 firmware load is complete";
        QTest::newRow("noise before an acknowledgement")
            << LoaderFault::noise(2) << true << "DSP1 firmware load is complete";
        // Blocks are numbered from 0 in the faults, so 2 boot records, 1 erase code and 5 program
        // records take 0 to 7, and 8 is the end block.
        QTest::newRow("end block unanswered")
            << LoaderFault::silence(2 + 1 + 5) << false << "Waiting for MCU reset to complete";
        QTest::newRow("end block refused")
            << LoaderFault::wrongEnd("N") << false << "Waiting for MCU reset to complete";
        QTest::newRow("no restart") << LoaderFault::noRestart() << false << "DSP1 verification failed";
        QTest::newRow("restart with another revision")
            << LoaderFault::otherRevision(&LoaderFault::Loads::dspNewRevision, {}) << false
            << "DSP1 verification failed";
    }
    void lineFaults() {
        QFETCH(LoaderFault, fault);
        QFETCH(bool, result);
        QFETCH(QString, line);
        QVERIFY(f.start());
        prepare();
        // The fault has to be applied after prepare(), which sets the new revision in the same
        // loads structure and would overwrite the one a revision fault puts there.
        f.radio->withRadio([&](SimRadio& r) { fault.apply(r.loads); });
        QCOMPARE(DSPLoader::Load2(), result);
        QVERIFY2(has(f.status.lines, line), qPrintable(f.status.lines.join(QLatin1Char('|'))));
        // Whether the load worked or not, the label must agree with the revision held in the
        // globals.
        QCOMPARE(f.labels.installed[LoaderDisplay::DSP1], Globals::m_strDspRevision);
        // A block that had to be repeated may appear only once among those the radio accepted. The
        // erase code 8 fits because this test does not ask for the data table.
        if (result)
            QCOMPARE(received(Target::Dsp1), expectedBlocks(8, false));
        if (fault.kind == LoaderFault::Silence || fault.kind == LoaderFault::WrongEnd) {
            // No verification of a load the radio never closed: it is still in it, not restarted.
            QVERIFY(!has(f.progress.log, QStringLiteral(" verification failed ")));
            f.radio->withRadio([](SimRadio& r) {
                QCOMPARE(r.loads.restarts, 0);
                QCOMPARE(r.loads.target, Target::Dsp1);
            });
        }
        if (fault.kind == LoaderFault::NoRestart)
            QVERIFY(f.dialogs.isEmpty());
        if (fault.kind == LoaderFault::OtherRevision) {
            QCOMPARE(f.dialogTexts(),
                     QStringList(QStringLiteral(
                         "Downloaded DSP1 revision \"02.50\". Radio responded with revision \"02.41\"")));
            QCOMPARE(f.labels.beeps, 1);
        }
    }

    void blockSums() {
        // Sixteen times 255 is 4080, or 0xFF0, and only the low byte is kept. The null pointer
        // with length 0 is the case of an empty block, whose sum must be 0 without any byte being
        // read.
        const quint8 ff[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        QCOMPARE(DSPLoader::AccumulateSum(ff, 16), quint8(0xF0));
        QCOMPARE(DSPLoader::AccumulateSum(nullptr, 0), quint8(0));
    }
};

// The tests need no window system, since dialogs are recorded instead of shown. The .moc file has
// to be included because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDspLoader)
#include "tst_dsploader.moc"
