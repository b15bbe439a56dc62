// The preferences store: file format, lookups, conversions and a safe rewrite.

#include "app/EasyPrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Checks the preferences store against the exact bytes of its file, in which a name line is
// followed by its value line. Tests put raw bytes in place with writeFile, call load to make the
// static EasyPrefs read them, and compare either single lookups or the bytes that WritePrefsFile
// leaves. The store is shared by all tests, so each one calls load before it uses a preference.
class TestEasyPrefs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral(".Z6UtilPrefs")); }
    void writeFile(const QByteArray& bytes) {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The bytes may stay buffered until f is destroyed at the end of this function, which
        // closes the file before a later load reads it.
        f.write(bytes);
    }
    QByteArray readFile() {
        QFile f(path());
        // The "<missing>" text keeps a file that cannot be opened apart from an empty one, which
        // the first-start test expects.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void load() {
        // Without the reset, pairs from an earlier test or from before a save could answer the
        // lookups, and a round trip would prove nothing about the file.
        EasyPrefs::Reset();
        EasyPrefs::InitPrefFile(QStringLiteral(".Z6UtilPrefs"));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Has to come before the first load, because InitPrefFile is given only a file name and
        // the folder comes from this variable.
        qputenv("Z6_PREFS_DIR", m_dir.path().toUtf8());
    }
    void init() { QFile::remove(path()); }

    void firstStartCreatesEmptyFileAndWritesPairs() {
        load();
        QVERIFY(QFile::exists(path()));
        QCOMPARE(readFile(), QByteArray());
        EasyPrefs::SetPrefString(QStringLiteral("PortName"), QStringLiteral("ttyUSB0"));
        EasyPrefs::SetPrefNumber(QStringLiteral("Tab"), -3);
        EasyPrefs::SetPrefBoolean(QStringLiteral("Verbose"), true);
        QVERIFY(EasyPrefs::WritePrefsFile());
        QCOMPARE(readFile(), QByteArray("PortName\nttyUSB0\nTab\n-3\nVerbose\ntrue\n"));
    }

    void roundTripKeepsOrderCaseAndUnknownNames() {
        writeFile("Unknown\nkept\nPortName\nttyS0\nFirst\n1\n");
        load();
        // Names match without regard to case, so this replaces the value of PortName in place and
        // the file keeps the name's first spelling. NewOne matches nothing and goes to the end.
        EasyPrefs::SetPrefString(QStringLiteral("PORTNAME"), QStringLiteral("ttyUSB1"));
        EasyPrefs::SetPrefString(QStringLiteral("NewOne"), QStringLiteral("x"));
        QVERIFY(EasyPrefs::WritePrefsFile());
        QCOMPARE(readFile(), QByteArray("Unknown\nkept\nPortName\nttyUSB1\nFirst\n1\nNewOne\nx\n"));
    }

    void conversions_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<bool>("flag");
        QTest::newRow("digits") << QByteArray("42") << qint64(42) << false;
        QTest::newRow("digits then letters") << QByteArray("42abc") << qint64(42) << false;
        // The fraction is cut towards zero: -3.7 gives -3, where rounding down would give -4.
        QTest::newRow("negative fraction") << QByteArray("-3.7") << qint64(-3) << false;
        QTest::newRow("letters") << QByteArray("abc") << qint64(0) << false;
        QTest::newRow("empty") << QByteArray("") << qint64(0) << false;
        QTest::newRow("TRUE in capitals") << QByteArray("TRUE") << qint64(0) << true;
        QTest::newRow("one is not true") << QByteArray("1") << qint64(1) << false;
        QTest::newRow("yes is not true") << QByteArray("yes") << qint64(0) << false;
        // The stored line is "true" followed by CR and LF. The CR counts as part of the line end,
        // so the value still compares as true.
        QTest::newRow("CR LF file") << QByteArray("true\r") << qint64(0) << true;
    }
    void conversions() {
        QFETCH(QByteArray, stored);
        QFETCH(qint64, number);
        QFETCH(bool, flag);
        writeFile("Key\n" + stored + "\n");
        load();
        // No row expects 99, so the default cannot pass for a converted value: "abc" is present
        // but not a number and must give 0.
        QCOMPARE(EasyPrefs::GetPrefNumber(QStringLiteral("key"), 99), number);
        // The default is the opposite of the expected flag, so falling back to it fails. For "yes"
        // the default is true and the answer must be false.
        QCOMPARE(EasyPrefs::GetPrefBoolean(QStringLiteral("KEY"), !flag), flag);
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("Missing"), QStringLiteral("dflt")),
                 QStringLiteral("dflt"));
        QCOMPARE(EasyPrefs::GetPrefNumber(QStringLiteral("Missing"), 7), qint64(7));
        QCOMPARE(EasyPrefs::GetPrefBoolean(QStringLiteral("Missing"), true), true);
    }

    void oddLineCountAndGarbageLoadWhatTheyCan() {
        // Explicit lengths are needed because the second literal contains a zero byte. The file
        // ends up with three lines, and the last one, B plus the odd bytes, has no value line
        // after it; the pair A and 1 must still load.
        writeFile(QByteArray("A\n1\nB", 5) + QByteArray("\x00\xff\xfe", 3));
        load();
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("A"), QString()), QStringLiteral("1"));
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("C"), QStringLiteral("none")),
                 QStringLiteral("none"));
    }

    void duplicateNameReadsFirstAndKeepsLater() {
        writeFile("Key\nfirst\nkey\nsecond\n");
        load();
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("KEY"), QString()), QStringLiteral("first"));
        // Both names match when case is ignored, and the change goes to the first. The second pair
        // must survive the save instead of being merged or dropped.
        EasyPrefs::SetPrefString(QStringLiteral("Key"), QStringLiteral("changed"));
        QVERIFY(EasyPrefs::WritePrefsFile());
        QCOMPARE(readFile(), QByteArray("Key\nchanged\nkey\nsecond\n"));
    }

    void lineEndInValueDoesNotShiftLaterPairs() {
        load();
        // A raw line end in a value would add a line to the file and make every later name read as
        // a value. Both LF and CR LF become one space, giving "a b c".
        EasyPrefs::SetPrefString(QStringLiteral("Folder"), QStringLiteral("a\nb\r\nc"));
        EasyPrefs::SetPrefString(QStringLiteral("After"), QStringLiteral("x"));
        QVERIFY(EasyPrefs::WritePrefsFile());
        load();
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("After"), QString()), QStringLiteral("x"));
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("Folder"), QString()), QStringLiteral("a b c"));
    }

    // A hand-edited file (CR LF line ends, a value that itself ends in CR) reads the same
    // after any number of saves.
    void valueEndingInCrSurvivesSaves() {
        // Only the final CR LF is taken off each line: "/home/x" with two CRs and an LF keeps one
        // CR. The second pair does this for both the name and the value.
        writeFile("Folder\r\n/home/x\r\r\nCR\r\r\n\r\r\nPlain\r\nv\r\n");
        load();
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("Folder"), QString()), QStringLiteral("/home/x\r"));
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("CR\r"), QString()), QStringLiteral("\r"));
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("Plain"), QString()), QStringLiteral("v"));
        for (int save = 0; save < 3; ++save) {
            QVERIFY(EasyPrefs::WritePrefsFile());
            load();
            QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("Folder"), QString()),
                     QStringLiteral("/home/x\r"));
            QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("CR\r"), QString()), QStringLiteral("\r"));
            QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("Plain"), QString()), QStringLiteral("v"));
        }
        // Lines are saved with a bare LF unless the text itself ends in CR. Such a line gets CR
        // LF, because the next load removes one CR, and a bare LF would lose a CR at each save.
        QCOMPARE(readFile(), QByteArray("Folder\n/home/x\r\r\nCR\r\r\n\r\r\nPlain\nv\n"));
    }

    void failedWriteKeepsOldFile() {
        // Permission bits do not stop root, so the save would succeed. The next test provokes a
        // failure that does not depend on them.
        if (::geteuid() == 0)
            QSKIP("root can write into a read-only folder");
        writeFile("Key\nold\n");
        load();
        EasyPrefs::SetPrefString(QStringLiteral("Key"), QStringLiteral("new"));
        ::chmod(qPrintable(m_dir.path()), 0500);
        // Mode 0500 lets the owner read the folder but create nothing in it. The result is kept
        // and the mode restored before any check, because a failing check returns at once and
        // would leave a folder that cannot be emptied.
        const bool ok = EasyPrefs::WritePrefsFile();
        ::chmod(qPrintable(m_dir.path()), 0700);
        QVERIFY(!ok);
        QCOMPARE(readFile(), QByteArray("Key\nold\n"));
    }

    void failedWriteKeepsOldFileEvenAsRoot() {
        // A folder in place of the file cannot be replaced by the atomic save.
        writeFile("Key\nold\n");
        load();
        // The pair is already in memory, so the file can go and a folder can take its name.
        QFile::remove(path());
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral(".Z6UtilPrefs")));
        EasyPrefs::SetPrefString(QStringLiteral("Key"), QStringLiteral("new"));
        QVERIFY(!EasyPrefs::WritePrefsFile());
        QVERIFY(QFileInfo(path()).isDir());
        // init removes only a file, so a folder left here would stand in the way of the next test.
        QDir(path()).removeRecursively();
    }

    void setAfterWriteChangesNothingUntilNextWrite() {
        load();
        EasyPrefs::SetPrefString(QStringLiteral("K"), QStringLiteral("1"));
        QVERIFY(EasyPrefs::WritePrefsFile());
        EasyPrefs::SetPrefString(QStringLiteral("K"), QStringLiteral("2"));
        QCOMPARE(readFile(), QByteArray("K\n1\n"));
    }
};

// The store needs no widgets, so the test runs with a QCoreApplication and no display.
QTEST_GUILESS_MAIN(TestEasyPrefs)
#include "tst_easyprefs.moc"
