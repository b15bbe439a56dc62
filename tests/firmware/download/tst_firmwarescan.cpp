// The local firmware scan over listings: which name each family chooses, the revision
// texts and labels the Firmware tab shows, and when the send buttons must stay off.

#include "firmware/download/FirmwareScan.h"

#include <QTemporaryDir>
#include <QTest>

using namespace FirmwareScan;

// Feeds plain lists of file names to ScanNames and compares the fields of the Result it returns,
// so most cases need no disk. Each slot with a matching _data slot runs once per row, and the
// row's columns carry both the input and the expected values. The number and label conversions
// come first, then the choice among competing names, then complete, incomplete and empty folders.
// The last slot works on a real temporary folder and passes its listing through the same scan. No
// state is shared between slots.
class TestFirmwareScan : public QObject {
    Q_OBJECT
private slots:
    // Expected values are millionths of the number in the text, which keeps the comparison exact.
    // Without a point the digits are a whole number, so "0452" gives 452 * 1000000 while "04.52"
    // gives 4520000, a hundred times less; the two forms must not be compared with each other.
    // Text that does not start with a digit gives 0, and that includes ".5".
    void value_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("millionths");
        QTest::newRow("label") << "04.52" << qint64(4520000);
        QTest::newRow("digits") << "0452" << qint64(452000000);
        // The number ends at the first character that does not belong to it, so a letter after the
        // digits leaves the value unchanged.
        QTest::newRow("trailing letter") << "0452x" << qint64(452000000);
        QTest::newRow("N/A") << "N/A" << qint64(0);
        QTest::newRow("--") << "--" << qint64(0);
        QTest::newRow("??.??") << "??.??" << qint64(0);
        QTest::newRow("missing") << "missing" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("point first") << ".5" << qint64(0);
        QTest::newRow("three decimals") << "1.375" << qint64(1375000);
    }
    void value() {
        QFETCH(QString, text);
        QFETCH(qint64, millionths);
        QCOMPARE(Value(text), millionths);
    }

    // The last two digits become the decimals and the rest is padded to at least two digits: "117"
    // splits into 1 and 17 and gives "01.17", while "12345" keeps all three leading digits.
    void label_data() {
        QTest::addColumn<QString>("revision");
        QTest::addColumn<QString>("label");
        QTest::newRow("0452") << "0452"
                              << "04.52";
        QTest::newRow("117") << "117"
                             << "01.17";
        QTest::newRow("12345") << "12345"
                               << "123.45";
        QTest::newRow("5") << "5"
                           << "00.05";
    }
    void label() {
        QFETCH(QString, revision);
        QFETCH(QString, label);
        QCOMPARE(FormatAvailable(revision), label);
    }

    // One listing per row: the chosen names and what the tab shows for them.
    void scan_data() {
        // The values in each row must follow this column order. All columns but the first are
        // QString, so two swapped values would pass the type check and only show up as a failed
        // comparison.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("mcuFile");
        QTest::addColumn<QString>("mcuBFile");
        QTest::addColumn<QString>("mcuLabel");
        QTest::addColumn<QString>("revO");
        QTest::addColumn<QString>("revA");
        QTest::addColumn<QString>("dsp1File");
        QTest::addColumn<QString>("dsp1Label");
        QTest::addColumn<QString>("fpfFile");

        // Both names have the value 452, since case and leading zeros do not count, and the
        // earlier one in the listing is kept.
        QTest::newRow("equal values: first listed") << QStringList{"hdsp0452.hex", "HDSP452.hex"} << "-"
                                                    << ""
                                                    << "missing"
                                                    << ""
                                                    << ""
                                                    << "hdsp0452.hex"
                                                    << "04.52"
                                                    << "-";
        // The same two names reversed show that the listing order decides, not the spelling.
        QTest::newRow("equal values: other order") << QStringList{"HDSP452.hex", "hdsp0452.hex"} << "-"
                                                   << ""
                                                   << "missing"
                                                   << ""
                                                   << ""
                                                   << "HDSP452.hex"
                                                   << "04.52"
                                                   << "-";
        // The a file is listed first and still loses, so at equal values the plain file wins
        // whatever the order. Both revisions are recorded, not just the winner's.
        QTest::newRow("plain beats a at equal revision")
            << QStringList{"hmcu0452a.hex", "hmcu0452.hex"} << "hmcu0452.hex"
            << "-"
            << "04.52"
            << "0452"
            << "0452"
            << "-"
            << "missing"
            << "-";
        // 460 is greater than 452, so the a file is chosen; revO still holds the plain file's
        // revision.
        QTest::newRow("newer a wins") << QStringList{"hmcu0452.hex", "hmcu0460a.hex"} << "hmcu0460a.hex"
                                      << "-"
                                      << "04.60"
                                      << "0452"
                                      << "0460"
                                      << "-"
                                      << "missing"
                                      << "-";
        // With no other MCU file, the b file fills both mcuFile and mcuBFile, while the plain and
        // a revisions stay empty.
        QTest::newRow("b alone serves both") << QStringList{"hmcu0452b.hex"} << "hmcu0452b.hex"
                                             << "hmcu0452b.hex"
                                             << "04.52"
                                             << ""
                                             << ""
                                             << "-"
                                             << "missing"
                                             << "-";
        QTest::newRow("b of other revision does not pair")
            << QStringList{"hmcu0452a.hex", "hmcu0450b.hex"} << "hmcu0452a.hex"
            << "-"
            << "04.52"
            << ""
            << "0452"
            << "-"
            << "missing"
            << "-";
        // Both names have the value 452, but "0452" and "452" differ as text, so the b file is not
        // paired.
        QTest::newRow("b pairs only by exact text")
            << QStringList{"hmcu0452a.hex", "hmcu452b.hex"} << "hmcu0452a.hex"
            << "-"
            << "04.52"
            << ""
            << "0452"
            << "-"
            << "missing"
            << "-";
        // The revision text is the same in both names. The case of the rest does not matter, and
        // the name is returned as it was listed.
        QTest::newRow("b pairs") << QStringList{"hmcu0452a.hex", "HMCU0452B.HEX"} << "hmcu0452a.hex"
                                 << "HMCU0452B.HEX"
                                 << "04.52"
                                 << ""
                                 << "0452"
                                 << "-"
                                 << "missing"
                                 << "-";
        // The ab file would win on value, 470 against 452, yet it is passed over. The c stays in
        // the recorded revision but is dropped from the label.
        QTest::newRow("c counts as plain, ab never")
            << QStringList{"hmcu0452c.hex", "hmcu0470ab.hex"} << "hmcu0452c.hex"
            << "-"
            << "04.52"
            << "0452c"
            << ""
            << "-"
            << "missing"
            << "-";
        // A name without digits and one with only zeros both have the value 0, which counts as no
        // file.
        QTest::newRow("value 0 never chosen") << QStringList{"hdsp.hex", "hdsp0000.hex"} << "-"
                                              << ""
                                              << "missing"
                                              << ""
                                              << ""
                                              << "-"
                                              << "missing"
                                              << "-";
        QTest::newRow("upper case found as listed") << QStringList{"HFPF0110.HEX"} << "-"
                                                    << ""
                                                    << "missing"
                                                    << ""
                                                    << ""
                                                    << "-"
                                                    << "missing"
                                                    << "HFPF0110.HEX";
        // The whole name has to fit: an added ending, an added first letter or a shortened
        // extension each rule it out.
        QTest::newRow("look-alikes ignored")
            << QStringList{"hdsp0452.hex.bak", "xhdsp0452.hex", "hdsp0452.he"} << "-"
            << ""
            << "missing"
            << ""
            << ""
            << "-"
            << "missing"
            << "-";
    }
    void scan() {
        QFETCH(QStringList, names);
        QFETCH(QString, mcuFile);
        QFETCH(QString, mcuBFile);
        QFETCH(QString, mcuLabel);
        QFETCH(QString, revO);
        QFETCH(QString, revA);
        QFETCH(QString, dsp1File);
        QFETCH(QString, dsp1Label);
        QFETCH(QString, fpfFile);
        const Result r = ScanNames(names);
        QCOMPARE(r.mcuFile, mcuFile);
        // mcuBFileSet is expected exactly when an MCU file was chosen, even if no b file pairs
        // with it; mcuBFile then holds "-".
        QCOMPARE(r.mcuBFileSet, mcuFile != "-");
        // Without an MCU file mcuBFile is not compared, so the empty text in those rows is never
        // checked.
        if (r.mcuBFileSet)
            QCOMPARE(r.mcuBFile, mcuBFile);
        QCOMPARE(r.mcuLabel, mcuLabel);
        QCOMPARE(r.hMcuRevisionO, revO);
        QCOMPARE(r.hMcuRevisionA, revA);
        QCOMPARE(r.dsp1File, dsp1File);
        QCOMPARE(r.dsp1Label, dsp1Label);
        QCOMPARE(r.fpfFile, fpfFile);
        // This holds for every row because none lists a complete folder; a row that did would need
        // its own slot, as completeFolder has.
        QVERIFY(r.anyMissing);
    }

    void completeFolder() {
        // The version file is listed in lower case with spaces around it and must still be
        // recognised, and the unrelated name "sub" must not disturb the result.
        const QStringList names{"hmcu0460.hex",
                                "tboot0102.hex",
                                "hdsp0241.hex",
                                "haux0241.hex",
                                "dtbl0103.hex",
                                "hfpf0120.hex",
                                " z6utilityversioninfo.txt ",
                                "sub"};
        const Result r = ScanNames(names);
        QVERIFY(!r.anyMissing);
        QCOMPARE(r.hMcuRevision, QString("0460"));
        // No b file is listed and nothing is reported missing, so a b file is not required.
        QCOMPARE(r.hMcuRevisionB, QString());
        QCOMPARE(r.tbootFile, QString("tboot0102.hex"));
        QCOMPARE(r.dsp2Label, QString("02.41"));
        // The single dtbl file supplies the revision for both tables.
        QCOMPARE(r.Dtbl1Revision, QString("0103"));
        QCOMPARE(r.Dtbl2Revision, QString("0103"));
        QCOMPARE(r.fpfLabel, QString("01.20"));
        // versionFile gets the constant's spelling, whereas utilVersion gets the listed name with
        // its spaces trimmed.
        QCOMPARE(r.versionFile, VersionFileName);
        QCOMPARE(r.utilVersion, QString("z6utilityversioninfo.txt"));
    }

    void eachMissingFileDisablesSending_data() {
        QTest::addColumn<QString>("left");
        // Each name serves as both the row's title and its data.
        for (const char* n : {"hmcu0460.hex", "tboot0102.hex", "hdsp0241.hex", "haux0241.hex", "dtbl0103.hex",
                              "hfpf0120.hex", "Z6UtilityVersionInfo.txt"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void eachMissingFileDisablesSending() {
        QFETCH(QString, left);
        QStringList names{
            "hmcu0460.hex", "tboot0102.hex",           "hdsp0241.hex", "haux0241.hex", "dtbl0103.hex",
            "hfpf0120.hex", "Z6UtilityVersionInfo.txt"};
        // removeAll compares exact text, so the names here and in the data slot must be spelled
        // alike; otherwise nothing is removed and the check below fails.
        names.removeAll(left);
        QVERIFY(ScanNames(names).anyMissing);
    }

    void emptyFolder() {
        const Result r = ScanNames({});
        for (const QString& l : {r.mcuLabel, r.fpfLabel, r.dsp1Label, r.dsp2Label})
            QCOMPARE(l, Missing);
        for (const QString& f :
             {r.mcuFile, r.tbootFile, r.dsp1File, r.dsp2File, r.dtblFile, r.fpfFile, r.versionFile})
            QCOMPARE(f, NoFile);
        // The flag is what tells an MCU file without a partner from no MCU file at all.
        QVERIFY(!r.mcuBFileSet);
    }

    void listsFilesAndFoldersAndMakesDefault() {
        QTemporaryDir home;
        // HOME has to be redirected before the call, because the folder is expected below it.
        qputenv("HOME", home.path().toUtf8());
        const QString folder = DefaultFirmwareFolder(true);
        // The trailing slash matters: the hidden file's path is built by appending the name
        // directly.
        QCOMPARE(folder, home.path() + "/Zelmora/Z6_Firmware/");
        // QDir::mkdir does not create parent folders, so success here also proves that
        // DefaultFirmwareFolder made the folder.
        QVERIFY(QDir(folder).mkdir("hdsp0300.hex"));
        QFile f(folder + ".hidden");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QStringList names = ListFolder(folder);
        // Sorting makes the comparison independent of the order in which the folder is read. The
        // exact match also shows that hidden entries are listed while "." and ".." are not.
        names.sort();
        QCOMPARE(names, QStringList({".hidden", "hdsp0300.hex"}));
        QCOMPARE(ScanNames(names).dsp1File, QString("hdsp0300.hex")); // a folder counts like a file
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFirmwareScan)
#include "tst_firmwarescan.moc"
