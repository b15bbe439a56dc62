// The FPF load against the simulated radio over the real serial path: "LDF2;", the
// blocks as the radio received them with the image checksum in the 0xFF00 record, the
// revision check; files refused with nothing on the wire; the line's faults.

#include "LoaderFixture.h"
#include "common/LoaderFaults.h"

#include "firmware/loaders/FPFLoader.h"
#include "firmware/loaders/MCULoader.h"

using Target = SimRadio::FirmwareLoads::Target;

namespace {
// The dialog text is compared as a whole, so a change of wording or spacing in the loader must be
// repeated here.
const QString kFailed =
    QStringLiteral("FPF programming failed.\n\nVerify file source and revision.Turn the Z6 off and "
                   "back on, then re-try the firmware load.");
// Unlike the DSP records, these carry their own address, because the address decides what happens
// to a record: skipped below 0x40, treated as the checksum record at 0xFF00, ignored after that.
struct Rec {
    quint16 address;
    QByteArray data;
};
QByteArray hexOf(const QVector<Rec>& recs) {
    QByteArray t;
    for (const Rec& r : recs)
        t += Hex::record(0, r.address, r.data);
    return t + Hex::eof();
}
// Adds the data as 16-bit words, high byte first, and lets the sum wrap at 65536. An odd last byte
// counts as a high byte with a zero after it: 01 02 03 gives 0x0102 + 0x0300 = 0x0402. The quint8
// casts keep bytes from 0x80 up from being added as negative numbers.
quint16 words(const QByteArray& d) {
    quint16 s = 0;
    for (int i = 0; i < d.size(); i += 2)
        s = quint16(s + quint8(d[i]) * 256 + (i + 1 < d.size() ? quint8(d[i + 1]) : 0));
    return s;
}
} // namespace

// The list recs is the one source for both sides of the comparison: write() makes the file from it
// and expected() works out the blocks. A test that edits recs must call write() again before
// FPFLoader::Load(), or the file on disk will still hold the old records.
class TestFpfLoader : public QObject {
    Q_OBJECT
    LoaderFixture f;
    QVector<Rec> recs;

    // Records below 0x40 (never sent), a few 16-byte ones, the checksum record, and one
    // after it (never read).
    void prepare() {
        // The checksum record ends in two zero bytes, the place where the checksum goes. Being
        // zero, they add nothing when expected() sums the record.
        recs = {{0x10, Hex::randomBytes(16, 1)},
                {0x100, Hex::randomBytes(16, 2)},
                {0x110, Hex::randomBytes(16, 3)},
                {0x120, Hex::randomBytes(6, 4)},
                {0xFF00, Hex::randomBytes(14, 5) + QByteArray(2, '\0')},
                {0xFF10, Hex::randomBytes(16, 6)}};
        write();
        f.labels.available[LoaderDisplay::FPF] = QStringLiteral("01.30");
        Globals::m_strFpfRevision = QStringLiteral("01.20");
        f.radio->withRadio([](SimRadio& r) { r.loads.fpfNewRevision = "1.30"; });
    }
    void write() {
        QVERIFY(f.write(QStringLiteral("hfpf0130.hex"), hexOf(recs)));
        RevisionedFilename::m_strpath = RevisionedFilename::m_fstrpath = QStringLiteral("hfpf0130.hex");
    }
    // Works out the blocks independently of the loader. Records below 0x40 are neither sent nor
    // summed. At 0xFF00 the record's own data joins the sum first; then the last two bytes, high
    // byte first, get the value that brings the total to 0 modulo 65536. A sum of 0 gives 65536,
    // which the cast turns back into 0.
    QVector<QByteArray> expected() const {
        QVector<QByteArray> out;
        quint16 s = 0;
        for (const Rec& r : recs) {
            if (r.address < 0x40)
                continue;
            QByteArray d = r.data;
            s = quint16(s + words(d));
            if (r.address == 0xFF00) {
                const quint16 w = quint16(65536 - s);
                d[14] = char(w >> 8);
                d[15] = char(w & 0xFF);
                out << d;
                // Nothing after the checksum record belongs to the image, so the record at 0xFF10
                // must not show up.
                break;
            }
            out << d;
        }
        return out;
    }
    QVector<QByteArray> received() {
        QVector<QByteArray> out;
        f.radio->withRadio([&](SimRadio& r) {
            for (const auto& b : r.loads.blocks)
                if (b.target == Target::Fpf)
                    out << b.data;
        });
        return out;
    }
    static bool has(const QStringList& lines, const QString& text) { return lines.contains(text); }

private slots:
    void init() { LoaderFixture::setMain(); }
    void cleanup() { f.stop(); }

    void loadsImageWithItsChecksum() {
        QVERIFY(f.start());
        prepare();
        QVERIFY(FPFLoader::Load());
        QCOMPARE(received(), expected());
        f.radio->withRadio([](SimRadio& r) {
            QVERIFY(r.loads.fpfChecksumOk);
            QCOMPARE(r.loads.commands, QVector<QByteArray>{"LDF2;"});
            // The checksum block carries the flag 0x80 in its count byte. With 16 data bytes that
            // makes 0x90, seen on the wire as "LDF290", while ordinary blocks of 16 and 6 bytes
            // start with "LDF210" and "LDF206".
            QCOMPARE(r.loads.blocks.last().flag, 0x80);
        });
        const QByteArray wire = f.received();
        QVERIFY(wire.startsWith("LDF2;LDF210"));
        QVERIFY(wire.contains("LDF290"));
        QVERIFY(wire.contains("LDF206"));
        QCOMPARE(f.labels.installed[LoaderDisplay::FPF], QStringLiteral("01.30"));
        QVERIFY(has(f.status.lines, QStringLiteral("Erasing Flash Memory")));
        QVERIFY(has(f.status.lines, QStringLiteral("FPF verification succeeded")));
        QVERIFY(has(f.status.lines, QStringLiteral("FPF firmware load is complete")));
        QVERIFY(has(f.progress.log, QStringLiteral("Sending \"hfpf0130.hex\" to FPF")));
        // Progress counts the characters of each record sent, without its line end: 11 plus two
        // per data byte. Records of 16, 16 and 6 bytes take 43, 43 and 23, hence 43, 86 and 109.
        // The skipped record and the checksum record add no step.
        QCOMPARE(f.progress.values, (QVector<qint64>{43, 86, 109}));
        // The maximum is the size of the whole file, with line ends and unsent records included,
        // so it lies above the last value reported.
        QCOMPARE(f.progress.maxima.first(), qint64(hexOf(recs).size()));
        QVERIFY(f.dialogs.isEmpty());
    }

    // A checksum that can be followed by hand, as a guard against the same mistake in expected()
    // and in the loader. The words 0x1234 and 0x0100 add up to 0x1334, and 0x10000 - 0x1334 =
    // 0xECCC.
    void workedChecksum() {
        QVERIFY(f.start());
        prepare();
        QByteArray a(16, '\0'), c(16, '\0');
        a[0] = 0x12, a[1] = 0x34;
        c[0] = 0x01, c[1] = 0x00;
        recs = {{0x100, a}, {0xFF00, c}};
        write();
        QVERIFY(FPFLoader::Load());
        const QVector<QByteArray> got = received();
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.last().mid(14, 2), QByteArray::fromHex("ECCC"));
    }

    // Without a checksum record the FPF never completes its load: no success is reported.
    void withoutChecksumRecordTheRadioDoesNotAnswer() {
        QVERIFY(f.start());
        prepare();
        // Keeps the first four records: the one below 0x40, which is skipped, and the three that
        // are sent, so the radio ends up with 3 blocks.
        recs.resize(4);
        write();
        QVERIFY(!FPFLoader::Load());
        QCOMPARE(received().size(), 3);
        QVERIFY(has(f.status.lines, QStringLiteral("Z6 is not responding")));
        QCOMPARE(f.dialogTexts(), QStringList(QStringLiteral("FPF firmware load failed")));
        // "Loading" must not remain as the installed revision once the load has ended, even in
        // failure.
        QVERIFY(f.labels.installed[LoaderDisplay::FPF] != QLatin1String("Loading"));
    }

    // An "A" left in the port before the load must not stand in for the first block's answer:
    // each answer would then be taken for the next block's, down to a refused checksum block.
    void staleAcknowledgementBeforeTheLoad() {
        QVERIFY(f.start());
        prepare();
        // Refusing the checksum block is what makes a shift visible. If the stale "A" were used,
        // that block would be matched with the answer to the block before it, and the "N" would
        // stay unread.
        f.radio->withRadio([](SimRadio& r) { r.loads.endReply = "N"; });
        f.radio->sendUnsolicited("A");
        // The "A" has to be sent before the load begins; otherwise it could arrive in the middle
        // and test something else.
        QVERIFY(f.radio->waitForSent("A", 1000));
        QVERIFY(!FPFLoader::Load());
        // 109 is the position at which the checksum block starts, after 43 + 43 + 23 characters,
        // so the refusal was matched with the right block.
        QVERIFY2(has(f.status.lines, QStringLiteral("Send FPF firmware failed at load address 109")),
                 qPrintable(f.status.lines.join(QLatin1Char('|'))));
        f.radio->withRadio([](SimRadio& r) { QVERIFY(!r.loads.fpfChecksumOk); });
    }

    // The limit of 16 data bytes holds for the whole file up to the checksum record, even for
    // records below 0x40 that would not be sent. The checksum record must have exactly 16, since
    // its last two bytes take the checksum.
    void refusalsSendNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("boot loader running")
            << 0 << "The Z6 must run its main firmware to load FPF firmware.";
        QTest::newRow("17 bytes below 0x40")
            << 1 << "FPF firmware file record at address 0x10 holds 17 data bytes, more than 16";
        QTest::newRow("checksum record of 8 bytes")
            << 2 << "FPF firmware file checksum record at address 0xFF00 holds 8 data bytes, not 16";
        QTest::newRow("end record missing")
            << 3 << "Verification of FPF firmware file \"hfpf0130.hex\" failed";
    }
    void refusalsSendNothing() {
        QFETCH(int, kind);
        QFETCH(QString, line);
        QVERIFY(f.start());
        prepare();
        if (kind == 0)
            Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
        if (kind == 1)
            recs[0].data = Hex::randomBytes(17, 9);
        if (kind == 2)
            recs[4].data = QByteArray(8, '\0');
        // Kinds 1 and 2 change recs and therefore come before this call. Kind 3 comes after it,
        // because it replaces the finished file with one that is 13 characters shorter, the length
        // of the end record with CR LF.
        write();
        if (kind == 3)
            QVERIFY(f.write(QStringLiteral("hfpf0130.hex"), hexOf(recs).chopped(13)));
        const qint64 written = f.port.BytesWritten();
        QVERIFY(!FPFLoader::Load());
        QVERIFY2(has(f.status.lines, line), qPrintable(f.status.lines.join(QLatin1Char('|'))));
        QCOMPARE(f.dialogTexts().last(), kFailed);
        // The label must show the revision from before the load, as nothing was sent.
        QCOMPARE(f.labels.installed[LoaderDisplay::FPF], QStringLiteral("01.20"));
        QCOMPARE(f.port.BytesWritten(), written);
        QVERIFY(f.received().isEmpty());
    }

    // Fault numbers count the blocks sent, from 0, so the record below 0x40 has none. Block 1 is
    // the record at 0x110, which starts at position 43 after one 16-byte record; the checksum
    // block is number 3, at 109.
    void lineFaults_data() {
        QTest::addColumn<LoaderFault>("fault");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("line");
        QTest::newRow("bytes of block 1 lost")
            << LoaderFault::drop(1, 4, 20) << true
            << "Resynchronized at block 43, response N, sent 4, 2 attempts";
        QTest::newRow("a byte of block 1 damaged")
            << LoaderFault::corrupt(1, 9) << true
            << "Resynchronized at block 43, response N, sent 1, 2 attempts";
        QTest::newRow("late acknowledgement")
            << LoaderFault::late(1, 120) << true << "Late acknowledgement of block 43 accepted";
        QTest::newRow("lower-case acknowledgements")
            << LoaderFault::lowerCase() << true << "FPF firmware load is complete";
        QTest::newRow("noise before an acknowledgement")
            << LoaderFault::noise(1) << true << "FPF firmware load is complete";
        QTest::newRow("silence from block 1")
            << LoaderFault::silence(1) << false << "Send FPF firmware failed at load address 43";
        QTest::newRow("checksum block refused")
            << LoaderFault::wrongEnd("N") << false << "Send FPF firmware failed at load address 109";
        QTest::newRow("no restart") << LoaderFault::noRestart() << false << "Z6 is not responding";
        // A different revision after the restart does not make FPFLoader::Load() return false: the
        // mismatch is reported by the status line and a dialog. DSPLoader::Load2() returns false
        // for the same fault.
        QTest::newRow("restart with another revision")
            << LoaderFault::otherRevision(&LoaderFault::Loads::fpfNewRevision, {}) << true
            << "FPF verification failed";
    }
    void lineFaults() {
        QFETCH(LoaderFault, fault);
        QFETCH(bool, result);
        QFETCH(QString, line);
        QVERIFY(f.start());
        prepare();
        f.radio->withRadio([&](SimRadio& r) { fault.apply(r.loads); });
        QCOMPARE(FPFLoader::Load(), result);
        QVERIFY2(has(f.status.lines, line), qPrintable(f.status.lines.join(QLatin1Char('|'))));
        QVERIFY(f.labels.installed[LoaderDisplay::FPF] != QLatin1String("Loading"));
        if (result)
            QCOMPARE(received(), expected()); // every block once: a late answer sends none again
        // The three image blocks were accepted before the refusal, so they remain on record. The
        // refused checksum block is not among them, and the radio must not have restarted.
        if (fault.kind == LoaderFault::WrongEnd) {
            QCOMPARE(received(), expected().mid(0, 3));
            f.radio->withRadio([](SimRadio& r) { QCOMPARE(r.loads.restarts, 0); });
        }
        // Both faults stop the load while blocks are being sent, and the user must see this one
        // dialog and no other.
        if (fault.kind == LoaderFault::Silence || fault.kind == LoaderFault::WrongEnd)
            QCOMPARE(f.dialogTexts(), QStringList(kFailed));
        if (fault.kind == LoaderFault::OtherRevision)
            QCOMPARE(f.dialogTexts(),
                     QStringList(QStringLiteral(
                         "Loaded FPF revision \"01.30\". Radio responded with revision \"01.20\"")));
    }
};

QTEST_GUILESS_MAIN(TestFpfLoader)
#include "tst_fpfloader.moc"
