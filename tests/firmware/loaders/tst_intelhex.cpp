// The Intel HEX reader, the whole-file check and the shape checks the loaders run before
// the radio is touched, and the revision a firmware file's name carries.

#include "LoaderFixture.h"

#include "firmware/loaders/MCULoader.h"

namespace {
// A record of 45 characters: colon, count 10, address 0800, type 00, 32 data digits, checksum and
// CR LF. Its bytes add up to 0xA0, so the checksum is 0x60, which brings the sum to 0 modulo 256.
const QByteArray kData = Hex::record(0, 0x0800, QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10"));
const QByteArray kEof = ":00000001FF\r\n";
// These texts are compared whole and in order with the status lines, so they must match the
// reader's wording exactly.
const QString kNoStart = QStringLiteral("Expected start character \":\" not found");
const QString kNoEnd = QStringLiteral("End File record was not found");
const QString kChecksum = QStringLiteral("Intel Hex checksum verification failed");
const QString kType = QStringLiteral("Intel Hex file contains an unrecognized record type");
} // namespace

// The reader in MCULoader is static and shared, with its open file, position, address and data
// buffer left visible, so the tests can look at its state after each call. No radio is involved:
// each test writes a small file, runs a reader or check function on it and looks at the recorded
// output.
class TestIntelHex : public QObject {
    Q_OBJECT
    RecordingStatus status;
    RecordingProgress progress;
    QVector<DialogRequest> dialogs;
    QTemporaryDir dir;

    // Returns the full path, as Verify(), OpenHex() and CheckShape() take it; ValidateForLoad()
    // and ValidateIntelHex() get a bare name and find the file through m_FolderPath. The file is
    // closed, and so flushed, when f goes out of scope. A second call with the same name replaces
    // the contents. If the file can't be opened the path is empty.
    QString write(const QByteArray& content, const QString& name = QStringLiteral("hmcu0518.hex")) {
        QFile f(dir.path() + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(content);
        return f.fileName();
    }

private slots:
    // The directory and recorders are members that live through all rows, so what the previous row
    // recorded has to be cleared here, or the exact comparisons of lines and dialogs would fail.
    void init() {
        Globals::setStatusSink(&status);
        Progress::SetCurrent(&progress);
        // Dialogs are only collected, and answered with 0 at once, so that no test waits for a
        // user.
        UserDialogs::setHandler([this](const DialogRequest& r) {
            dialogs << r;
            return 0;
        });
        Globals::m_FolderPath = dir.path() + QLatin1Char('/');
        Globals::m_Verbose = true;
        status.lines.clear();
        // The new value is assigned to the same object, so the pointer given to
        // Progress::SetCurrent() above remains valid.
        progress = RecordingProgress();
        dialogs.clear();
    }
    // The sinks and the handler point into this test object. They are taken out again so that the
    // globals don't refer to it after it is gone.
    void cleanup() {
        Globals::setStatusSink(nullptr);
        Progress::SetCurrent(nullptr);
        UserDialogs::setHandler(nullptr);
    }

    // lines holds the exact status output of a row, so an empty list means that nothing may be
    // reported. boxes counts the dialogs, which appear only for characters that are not hex
    // digits.
    void verify_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("boxes");
        QByteArray lf = kData + kEof;
        lf.replace("\r\n", "\n");
        QByteArray none = kData + kEof;
        none.replace("\r\n", "");
        // Position 9 is just behind ":10080000", so the line end falls between the record's header
        // and its first data byte. Line ends are skipped there too.
        QByteArray broken = kData;
        broken.insert(9, "\r\n");
        QTest::newRow("CR LF") << kData + kEof << true << QStringList() << 0;
        QTest::newRow("LF alone") << lf << true << QStringList() << 0;
        QTest::newRow("no line ends") << none << true << QStringList() << 0;
        QTest::newRow("digits broken across lines") << broken + kEof << true << QStringList() << 0;
        QTest::newRow("lower and mixed case")
            << Hex::record(0, 0x0800, QByteArray::fromHex("ABCDEF"), true) + ":00000001Ff\n"
            << true << QStringList() << 0;
        QTest::newRow("text after the end record") << kData + kEof + "not hex at all\n"
                                                   << true << QStringList() << 0;
        QTest::newRow("types 03 and 05 skipped")
            << Hex::record(3, 0, QByteArray::fromHex("00001000")) +
                   Hex::record(5, 0, QByteArray::fromHex("00001000")) + kData + kEof
            << true << QStringList() << 0;
        QTest::newRow("count 255") << Hex::record(0, 0x0800, Hex::randomBytes(255, 1)) + kEof << true
                                   << QStringList() << 0;
        // Line ends between records are skipped but a space is not: it stands where a colon has to
        // be.
        QTest::newRow("blank line with a space")
            << kData + " \r\n" + kEof << false << QStringList{kNoStart} << 0;
        QTest::newRow("leading space") << " " + kData + kEof << false << QStringList{kNoStart} << 0;
        QTest::newRow("byte-order mark")
            << "\xEF\xBB\xBF" + kData + kEof << false << QStringList{kNoStart} << 0;
        // A file that lost its end record must not pass, with or without a last line end.
        QTest::newRow("no end record, line end") << kData << false << QStringList{kNoEnd, kNoStart} << 0;
        QTest::newRow("no end record, no line end")
            << kData.left(kData.size() - 2) << false << QStringList{kNoEnd} << 0;
        // Twenty characters reach into the data digits: 9 of header and 11 of the 32.
        QTest::newRow("cut inside a record") << kData.left(20) << false << QStringList{kNoEnd} << 0;
        QTest::newRow("empty file") << QByteArray() << false << QStringList{kNoEnd, kNoStart} << 0;
        // The same header and data as kData, but with checksum 00 where 60 would be right.
        QTest::newRow("bad checksum") << QByteArray(":10080000") + kData.mid(9, 32) + "00\r\n" + kEof << false
                                      << QStringList{kChecksum} << 0;
        QTest::newRow("bad checksum on an end record")
            << QByteArray(":00000001FE\r\n") << false << QStringList{kChecksum} << 0;
        // With a right checksum, the type is the one thing left to refuse the record for.
        QTest::newRow("type 06 with a right checksum")
            << Hex::record(6, 0, QByteArray::fromHex("01")) + kEof << false << QStringList{kType} << 0;
        // An extended address without its two bytes would build its base from the bytes of
        // the record before it and misplace every record after it.
        QTest::newRow("type 04 without data")
            << QByteArray(":020800001234B0\r\n:00000004FC\r\n:0108000056A1\r\n") + kEof << false
            << QStringList{QStringLiteral(
                   "Intel Hex record on line 2 holds 0 data bytes; a record of type 04 holds 2")}
            << 0;
        QTest::newRow("type 02 with one byte, LF line ends")
            << QByteArray("\n") + kData + Hex::record(2, 0, QByteArray::fromHex("10")) + kEof << false
            << QStringList{QStringLiteral(
                   "Intel Hex record on line 3 holds 1 data bytes; a record of type 02 holds 2")}
            << 0;
        QTest::newRow("type 05 with two bytes")
            << Hex::record(5, 0, QByteArray::fromHex("0800")) + kEof << false
            << QStringList{QStringLiteral(
                   "Intel Hex record on line 1 holds 2 data bytes; a record of type 05 holds 4")}
            << 0;
        QTest::newRow("end record with data")
            << kData + Hex::record(1, 0, QByteArray::fromHex("00")) << false
            << QStringList{QStringLiteral(
                   "Intel Hex record on line 2 holds 1 data bytes; a record of type 01 holds 0")}
            << 0;
        // The digits pair up as 01 08 00 0G X0 FF. G and X are the two bad ones and each brings
        // its own dialog, while no status line is added.
        QTest::newRow("two bad digits")
            << QByteArray(":0108000GX0FF\r\n") + kEof << false << QStringList() << 2;
    }
    void verify() {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QStringList, lines);
        QFETCH(int, boxes);
        QCOMPARE(MCULoader::Verify(write(content)), ok);
        QCOMPARE(status.lines, lines);
        QCOMPARE(dialogs.size(), boxes);
        for (const DialogRequest& r : dialogs)
            QCOMPARE(r.message, QStringLiteral("ERROR: Bad character in BIN file"));
        // Verify() must close the file on each outcome, as the reader is shared with the loaders
        // that run next.
        QVERIFY(!MCULoader::bs.open);
    }

    // ReadNext() takes in extended address records on its way and returns with the next data
    // record. Type 04 with 0001 gives the base 0x0001 * 65536 = 0x10000, and type 02 with 1000
    // gives 0x1000 * 16 = 0x10000. Both data records thus come out at 0x10800. The second base
    // replaces the first; adding them would give 0x20800.
    void recordsAndAddresses() {
        const QByteArray file = Hex::record(4, 0, QByteArray::fromHex("0001")) +
                                Hex::record(0, 0x0800, "ab") +
                                Hex::record(2, 0, QByteArray::fromHex("1000")) +
                                Hex::record(0, 0x0800, "cd") + Hex::record(0, 0x0810, QByteArray()) + kEof;
        QVERIFY(MCULoader::OpenHex(write(file)));
        QVERIFY(MCULoader::ReadNext());
        QCOMPARE(MCULoader::m_dwAddress, quint32(0x10800));
        QCOMPARE(MCULoader::m_bcb, quint8(2));
        QCOMPARE(MCULoader::m_abData[0], quint8('a'));
        QVERIFY(MCULoader::ReadNext());
        QCOMPARE(MCULoader::m_dwAddress, quint32(0x10800));
        QCOMPARE(MCULoader::m_abData[1], quint8('d'));
        QVERIFY(MCULoader::ReadNext()); // a record of count 0 comes back like any other
        QCOMPARE(MCULoader::m_bcb, quint8(0));
        // Reaching the end record is a success, not a failure, so a caller has to test
        // m_fIsEndOfFile to leave its loop.
        QVERIFY(MCULoader::ReadNext());
        QVERIFY(MCULoader::m_fIsEndOfFile);
        // A second file starts again from base 0.
        QVERIFY(MCULoader::OpenHex(write(kData + kEof, QStringLiteral("other.hex"))));
        QVERIFY(MCULoader::ReadNext());
        QCOMPARE(MCULoader::m_dwAddress, quint32(0x800));
        MCULoader::CloseHex();
    }

    void nothingIsReadAfterAFailure() {
        QVERIFY(MCULoader::OpenHex(write(" " + kData + kEof)));
        QVERIFY(!MCULoader::ReadNext());
        // After a failure the reader must stay where it is: the second call returns false without
        // moving the position or reporting the same error again.
        const qsizetype pos = MCULoader::bs.pos;
        QVERIFY(!MCULoader::ReadNext());
        QCOMPARE(MCULoader::bs.pos, pos);
        QCOMPARE(status.lines, QStringList{kNoStart});
        MCULoader::CloseHex();
    }

    void shortExtendedAddressFailsTheLoadCheck() {
        // Sixteen-byte records in whole blocks after a type 04 record that lost its bytes: the
        // shape check must not pass the file with its later blocks dropped.
        QByteArray file = Hex::record(0, 0x0800, Hex::randomBytes(16, 7)) + ":00000004FC\r\n";
        // The four records run from 0x0840 to 0x087F, 64 bytes without a gap, so their layout
        // gives no reason to refuse the file. Only the type 04 record does.
        for (int i = 0; i < 4; ++i)
            file += Hex::record(0, quint16(0x0840 + 16 * i), Hex::randomBytes(16, 8 + i));
        write(file + kEof);
        QCOMPARE(MCULoader::ValidateForLoad(QStringLiteral("hmcu0518.hex"), MCULoader::Shape::Mcu),
                 MCULoader::ShapeResult::Misfit);
        QVERIFY(status.lines.contains(
            QStringLiteral("Intel Hex record on line 2 holds 0 data bytes; a record of type 04 holds 2")));
        QCOMPARE(status.lines.last(),
                 QStringLiteral("Verification of MCU firmware file \"hmcu0518.hex\" failed"));
        QString reason;
        // The shape check is also called on its own, to show that it finds the misfit itself and
        // does not depend on the file check before it.
        QCOMPARE(MCULoader::CheckShape(dir.path() + "/hmcu0518.hex", MCULoader::Shape::Mcu, reason),
                 MCULoader::ShapeResult::Misfit);
    }

    // The kind comes from the name alone: hfpf in either case means FPF, and other names, even
    // x.hex, are reported as MCU. The name is shown as it was given.
    void validateNamesTheKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("good");
        QTest::addColumn<QString>("line");
        QTest::newRow("fpf good") << "hfpf0120.hex" << true << "FPF firmware file \"hfpf0120.hex\" verified";
        QTest::newRow("FPF upper case bad")
            << "HFPF0120.HEX" << false << "Verification of FPF firmware file \"HFPF0120.HEX\" failed";
        QTest::newRow("mcu bad") << "hmcu0518.hex" << false
                                 << "Verification of MCU firmware file \"hmcu0518.hex\" failed";
        QTest::newRow("anything else good") << "x.hex" << true << "MCU firmware file \"x.hex\" verified";
    }
    void validateNamesTheKind() {
        QFETCH(QString, name);
        QFETCH(bool, good);
        QFETCH(QString, line);
        // The bad file is kData without an end record.
        write(good ? kData + kEof : kData, name);
        QCOMPARE(MCULoader::ValidateIntelHex(name), good);
        QCOMPARE(status.lines.last(), line);
        // Only a failure goes to the progress log; a good file is reported in the status line
        // alone.
        QCOMPARE(progress.log,
                 good ? QStringList() : QStringList(QLatin1Char('"') + name + "\" verification failed"));
    }

    // The rows cover the limits on either side of the checksum record: up to and including 0xFF00
    // the record sizes matter, while a 32-byte record after it is accepted because the load has
    // already stopped reading.
    void fpfShape_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("fits");
        const QByteArray sixteen = Hex::record(0, 0x100, Hex::randomBytes(16, 1));
        QTest::newRow("16-byte records and a whole checksum record")
            << sixteen + Hex::record(0, 0xFF00, QByteArray(16, '\0')) + kEof << true;
        QTest::newRow("17 bytes below 0x40")
            << Hex::record(0, 0x10, Hex::randomBytes(17, 2)) + sixteen + kEof << false;
        QTest::newRow("checksum record of 8 bytes")
            << sixteen + Hex::record(0, 0xFF00, QByteArray(8, '\0')) + kEof << false;
        QTest::newRow("long record after the checksum record is never sent")
            << sixteen + Hex::record(0, 0xFF00, QByteArray(16, '\0')) +
                   Hex::record(0, 0xFF10, Hex::randomBytes(32, 3)) + kEof
            << true;
    }
    void fpfShape() {
        QFETCH(QByteArray, content);
        QFETCH(bool, fits);
        QString reason;
        QCOMPARE(MCULoader::CheckShape(write(content), MCULoader::Shape::Fpf, reason) ==
                     MCULoader::ShapeResult::Fits,
                 fits);
        // A reason must be given exactly when the file does not fit.
        QCOMPARE(reason.isEmpty(), fits);
    }

    // The revision is the run of digits after the leading letters and before the first point, in
    // hundredths: hmcu0117a.hex gives 117, and the letter behind the digits is ignored. Names that
    // begin with a digit, have none before the point or stand for no file give 0.
    void revisionFromName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("revision");
        QTest::newRow("a variant") << "hmcu0117a.hex" << qint64(117);
        QTest::newRow("plain") << "hmcu0117.hex" << qint64(117);
        QTest::newRow("b variant") << "hmcu0117b.hex" << qint64(117);
        QTest::newRow("boot file") << "tboot0102.hex" << qint64(102);
        // 1.15 has no exact binary form: 1.15 * 100 comes out just below 115 in double precision
        // and would be cut to 114. This row catches such a conversion.
        QTest::newRow("exact hundredths") << "hmcu0115.hex" << qint64(115);
        QTest::newRow("no digit") << "hmcu.hex" << qint64(0);
        QTest::newRow("no file") << "-" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("begins with a digit") << "0117hmcu.hex" << qint64(0);
        QTest::newRow("digits after the first point") << "hmcu.0117.hex" << qint64(0);
        QTest::newRow("no extension") << "hmcu0452" << qint64(452);
    }
    void revisionFromName() {
        QFETCH(QString, name);
        QFETCH(qint64, revision);
        // Both functions work on the global path, so it has to be set before either is called;
        // GetFileName() must give the name back unchanged, even when it carries no revision.
        RevisionedFilename::m_strpath = name;
        QCOMPARE(RevisionedFilename::GetRevision(), revision);
        QCOMPARE(RevisionedFilename::GetFileName(), name);
    }
};

QTEST_GUILESS_MAIN(TestIntelHex)
#include "tst_intelhex.moc"
