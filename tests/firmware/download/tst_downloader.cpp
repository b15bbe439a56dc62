// The download through curl: which server names may be used, the choice of newer files,
// the Intel HEX check of what arrived, the output lines, and whole checks against a real
// FTP server on 127.0.0.1 (and a port where nothing listens, and one that never answers),
// checking what ends up in the firmware folder.

#include "firmware/download/Downloader.h"

#include "FtpFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Downloader;

namespace {
QStringList folderNames(const QString& folder) {
    QStringList n = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    n.sort();
    return n;
}
} // namespace

class TestDownloader : public QObject {
    Q_OBJECT

    struct Line {
        QString text;
        bool verbose;
    };
    QVector<Line> m_log;
    QTemporaryDir m_work;

    QString makeFolder() {
        static int n = 0;
        const QString folder = m_work.path() + QString("/fw%1/").arg(++n);
        QDir().mkpath(folder);
        return folder;
    }
    bool logHas(const QString& text, bool verbose = false) const {
        for (const Line& l : m_log)
            if (l.text == text && l.verbose == verbose)
                return true;
        return false;
    }
    QString logText() const {
        QString s;
        for (const Line& l : m_log)
            s += (l.verbose ? "  v " : "    ") + l.text + "\n";
        return s;
    }
    Check::Outcome runCheck(const QString& server, const QString& folder, const LocalRevisions& local) {
        Settings s;
        s.server = server;
        s.connectTimeoutS = 2;
        s.listTimeoutS = 3;
        s.fetchTimeoutS = 10;
        s.killGraceS = 2;
        QProcess proc;
        m_log.clear();
        Check check(proc, s, [this](const QString& t, bool v) { m_log.push_back({t, v}); });
        return check.run(folder, local);
    }

private slots:
    void acceptedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("dsp") << "hdsp0460.hex" << true;
        QTest::newRow("upper case") << "HDSP0460.HEX" << true;
        QTest::newRow("mcu a") << "hmcu0460a.hex" << true;
        QTest::newRow("mcu b") << "hmcu0460B.hex" << true;
        QTest::newRow("version file") << "Z6UtilityVersionInfo.txt" << true;
        QTest::newRow("notes") << "hfwnotes.rtf" << true;
        QTest::newRow("mcu c") << "hmcu0460c.hex" << false;
        QTest::newRow("letter on dsp") << "hdsp0460a.hex" << false;
        QTest::newRow("no digits") << "hdsp.hex" << false;
        QTest::newRow("slash") << "x/hdsp0460.hex" << false;
        QTest::newRow("dot dot") << "../hdsp0460.hex" << false;
        QTest::newRow("blank") << "hdsp 0460.hex" << false;
        QTest::newRow("control") << "hdsp0460\x01.hex" << false;
        QTest::newRow("shell text") << "hdsp0460.hex;rm" << false;
        QTest::newRow("option-like") << "-o.hex" << false;
        QTest::newRow("other file") << "readme.txt" << false;
    }
    void acceptedNames() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(IsAcceptedServerName(name), accepted);
    }

    void newerOnServer_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("chosen"); // empty: none
        QTest::newRow("same revision not fetched") << QStringList{"hdsp0452.hex"} << "hdsp"
                                                   << ".hex"
                                                   << "0452"
                                                   << "";
        QTest::newRow("higher fetched") << QStringList{"hdsp0452.hex", "hdsp0460.hex"} << "hdsp"
                                        << ".hex"
                                        << "0452"
                                        << "hdsp0460.hex";
        QTest::newRow("empty local family") << QStringList{"haux0001.hex"} << "haux"
                                            << ".hex"
                                            << ""
                                            << "haux0001.hex";
        QTest::newRow("plain row skips a and b") << QStringList{"hmcu0460a.hex", "hmcu0460b.hex"} << "hmcu"
                                                 << ".hex"
                                                 << ""
                                                 << "";
        QTest::newRow("a row") << QStringList{"hmcu0470.hex", "hmcu0460a.hex"} << "hmcu"
                               << "a.hex"
                               << "0452"
                               << "hmcu0460a.hex";
        QTest::newRow("b row") << QStringList{"hmcu0460a.hex", "hmcu0460b.hex"} << "hmcu"
                               << "b.hex"
                               << ""
                               << "hmcu0460b.hex";
        QTest::newRow("tie: first listed") << QStringList{"hdsp0460.hex", "HDSP460.HEX"} << "hdsp"
                                           << ".hex"
                                           << ""
                                           << "hdsp0460.hex";
        QTest::newRow("case ignored, kept as listed") << QStringList{"HDSP0460.HEX"} << "hdsp"
                                                      << ".hex"
                                                      << "0452"
                                                      << "HDSP0460.HEX";
        QTest::newRow("value 0 never") << QStringList{"hdsp0000.hex"} << "hdsp"
                                       << ".hex"
                                       << ""
                                       << "";
    }
    void newerOnServer() {
        QFETCH(QStringList, names);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, local);
        QFETCH(QString, chosen);
        QString name = "unchanged";
        QCOMPARE(NewerOnServer(names, prefix, suffix, local, name), !chosen.isEmpty());
        QCOMPARE(name, chosen.isEmpty() ? QString("unchanged") : chosen);
    }

    void listingWithCrLf() {
        const Listing l = ParseListing("hdsp0460.hex\r\nhfwnotes.rtf\r\n\r\nevil name.hex\r\n");
        QCOMPARE(l.names, QStringList({"hdsp0460.hex", "hfwnotes.rtf"}));
        QCOMPARE(l.rejected, QStringList({"evil name.hex"}));
    }

    void verifyHex_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        const QByteArray good = FtpFixture::sampleHex(0x11);
        QTest::newRow("good") << good << true;
        QTest::newRow("no line ends") << QByteArray(good).replace("\r\n", "") << true;
        QTest::newRow("no end-of-file record") << good.left(good.lastIndexOf(":")) << false;
        QTest::newRow("cut mid-record") << good.left(30) << false;
        QTest::newRow("bad checksum") << QByteArray(good).replace(9, 1, "F") << false;
        QTest::newRow("not hex") << QByteArray("hello\n") << false;
        QTest::newRow("unknown type") << QByteArray(":00000006FA\r\n:00000001FF\r\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("type 04 without data")
            << QByteArray(":020800001234B0\r\n:00000004FC\r\n:0108000056A1\r\n:00000001FF\r\n") << false;
        QTest::newRow("type 02 with one byte") << QByteArray(":0100000210ED\r\n:00000001FF\r\n") << false;
        QTest::newRow("type 03 with four bytes")
            << QByteArray(":0400000300001000E9\r\n:00000001FF\r\n") << true;
        QTest::newRow("end record with data") << QByteArray(":0100000100FE\r\n") << false;
    }
    void verifyHex() {
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        QString why;
        QCOMPARE(VerifyHex(data, &why), ok);
        QCOMPARE(why.isEmpty(), ok);
    }
    void verifyHexNamesTheLine() {
        QString why;
        QVERIFY(!VerifyHex(":020800001234B0\r\n\r\n:00000004FC\r\n:00000001FF\r\n", &why));
        QCOMPARE(why, QStringLiteral("the record on line 3 holds 0 data bytes; a record of type 04 holds 2"));
    }

    void outputLines() {
        OutputLines o;
        QCOMPARE(o.feed("* Connected to 127.0.0.1 (127.0.0.1) port 2121 (#0)\n> USER anon"),
                 QStringList({"* Connected to 127.0.0.1 (127.0.0.1) port 2121 (#0)"}));
        QCOMPARE(o.pending(), QString("> USER anon")); // kept until its line end comes
        QCOMPARE(
            o.feed("ymous\r\n> PASS secret\r\n\r######## 100.0%* Remembering we are in dir\n\n#=#=#   \r"),
            QStringList({"> USER ****", "> PASS ****", "* Remembering we are in dir"}));
        QCOMPARE(Redact("ftp://joe:pw@host/Z6/"), QString("ftp://****@host/Z6/"));
    }

    void commandHasNoShellAndCarriesTimeouts() {
        Settings s;
        s.server = "ftp.example.invalid";
        const QStringList list = ListingArguments(s);
        QCOMPARE(list.last(), QString("ftp://ftp.example.invalid/Z6/firmware/"));
        QVERIFY(list.contains("--connect-timeout") && list.contains("--max-time") && list.contains("-l"));
        const QStringList fetch = FetchArguments(s, {"hdsp0460.hex", "hfwnotes.rtf"});
        QCOMPARE(fetch.count("-O"), 2);
        QVERIFY(fetch.contains("--fail-early"));
        QVERIFY(fetch.contains("ftp://ftp.example.invalid/Z6/firmware/hdsp0460.hex"));
        QCOMPARE(s.displayServer(), QString("ftp.example.invalid"));
        s.server = "ftp://user:secret@127.0.0.1:21";
        QVERIFY(!s.displayServer().contains("secret"));
    }

    // ---- whole checks against the real server ----
    void nothingNewer() {
        FtpFixture ftp;
        QString why;
        QVERIFY2(
            ftp.start({{"hdsp0452.hex", FtpFixture::sampleHex(1)}, {"hfwnotes.rtf", "{\\rtf1 notes}"}}, &why),
            qPrintable(why));
        const QString folder = makeFolder();
        LocalRevisions local;
        local.dsp1 = "0452";
        const Check::Outcome o = runCheck(ftp.address(), folder, local);
        QVERIFY2(o.listed, qPrintable(logText()));
        QVERIFY(!o.fetchRan);
        QVERIFY(logHas("Your folder has the most recent Z6 firmware files from Zelmora."));
        QCOMPARE(folderNames(folder), QStringList());
    }

    void oneNewerFile() {
        FtpFixture ftp;
        const QByteArray hex = FtpFixture::sampleHex(7);
        QVERIFY(ftp.start({{"hdsp0452.hex", FtpFixture::sampleHex(1)},
                           {"hdsp0460.hex", hex},
                           {"Z6UtilityVersionInfo.txt", "Linux_C = 1.18.6.28;\n"},
                           {"hfwnotes.rtf", "{\\rtf1 notes}"}}));
        const QString folder = makeFolder();
        LocalRevisions local;
        local.dsp1 = "0452";
        const Check::Outcome o = runCheck(ftp.address(), folder, local);
        QVERIFY2(o.fetchOk, qPrintable(logText()));
        QCOMPARE(o.plan.requests(),
                 QStringList({"hdsp0460.hex", "Z6UtilityVersionInfo.txt", "hfwnotes.rtf"}));
        QCOMPARE(folderNames(folder),
                 QStringList({"Z6UtilityVersionInfo.txt", "hdsp0460.hex", "hfwnotes.rtf"}));
        QFile f(folder + "hdsp0460.hex");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), hex);
        QVERIFY2(logHas("Copied 3 files from Zelmora."), qPrintable(logText()));
        QVERIFY(logHas("Connected to Zelmora server."));
        QVERIFY(logHas(QString("Copying files to \"%1\"").arg(folder)));
        QVERIFY(logHas("Copied \"hdsp0460.hex\" from Zelmora"));
        int connected = 0;
        for (const Line& l : m_log)
            connected += l.text == "Connected to Zelmora server.";
        QCOMPARE(connected, 1);
        for (const Line& l : m_log)
            QVERIFY2(!l.text.contains("ftp@example.com"), qPrintable(l.text)); // curl's anonymous password
        // Nothing is left of the temporary folder beside the firmware folder.
        QCOMPARE(QDir(m_work.path()).entryList({".z6-fetch-*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    void versionFileOnly() {
        FtpFixture ftp;
        QVERIFY(
            ftp.start({{"Z6UtilityVersionInfo.txt", "Linux_C = 1.18.7.1;\n"}, {"hfwnotes.rtf", "notes"}}));
        const QString folder = makeFolder();
        const Check::Outcome o = runCheck(ftp.address(), folder, {});
        QVERIFY2(o.fetchOk, qPrintable(logText()));
        QCOMPARE(folderNames(folder), QStringList({"Z6UtilityVersionInfo.txt"})); // no release notes
        QVERIFY(logHas("Your folder has the most recent Z6 firmware files from Zelmora."));
    }

    void badNameInListing() {
        FtpFixture ftp;
        QVERIFY(ftp.start({{"hdsp0460.hex", FtpFixture::sampleHex(3)},
                           {"hdsp0470.hex;touch x", FtpFixture::sampleHex(4)},
                           {"hdsp 0480.hex", FtpFixture::sampleHex(5)},
                           {"-ohdsp0490.hex", FtpFixture::sampleHex(6)}}));
        const QString folder = makeFolder();
        const Check::Outcome o = runCheck(ftp.address(), folder, {});
        QVERIFY2(o.fetchOk, qPrintable(logText()));
        QCOMPARE(o.listing.rejected.size(), 3);
        QVERIFY(logHas("Ignored \"hdsp 0480.hex\" in the server's listing: not a Z6 firmware file name"));
        QCOMPARE(folderNames(folder), QStringList({"hdsp0460.hex"}));
        QVERIFY(logHas("Copied 1 files from Zelmora."));
    }

    void truncatedFile() {
        FtpFixture ftp;
        const QByteArray good = FtpFixture::sampleHex(8);
        QVERIFY(ftp.start({{"hdsp0460.hex", good.left(good.lastIndexOf(":"))}, // end-of-file record lost
                           {"tboot0105.hex", good},
                           {"hfwnotes.rtf", "notes"}}));
        const QString folder = makeFolder();
        QFile old(folder + "hdsp0452.hex");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(FtpFixture::sampleHex(1));
        old.close();
        LocalRevisions local;
        local.dsp1 = "0452";
        const Check::Outcome o = runCheck(ftp.address(), folder, local);
        QVERIFY2(o.fetchOk, qPrintable(logText()));
        QCOMPARE(o.install.installed, QStringList({"tboot0105.hex", "hfwnotes.rtf"}));
        QCOMPARE(folderNames(folder), QStringList({"hdsp0452.hex", "hfwnotes.rtf", "tboot0105.hex"}));
        QVERIFY2(logHas("Not copied: hdsp0460.hex: not a complete Intel HEX file (no end-of-file record)"),
                 qPrintable(logText()));
        QVERIFY(logHas("Copied 2 files from Zelmora."));
    }

    void listedFileCannotBeFetched() {
        FtpFixture ftp;
        QVERIFY(ftp.start({{"hdsp0460.hex", FtpFixture::sampleHex(3)}}));
        // The listing names a file the fetch cannot get (a dangling link on the server):
        // curl fails, and nothing is installed, not even the file that did arrive.
        QVERIFY(QFile::link("/nonexistent/haux0460.hex", ftp.firmwareDir() + "/haux0460.hex"));
        const QString folder = makeFolder();
        const Check::Outcome o = runCheck(ftp.address(), folder, {});
        QVERIFY(o.fetchRan);
        QVERIFY(!o.fetchOk);
        QCOMPARE(folderNames(folder), QStringList());
        QVERIFY2(logHas("Unable to copy files from Zelmora server. Error: 78. No file was changed."),
                 qPrintable(logText()));
        QVERIFY(logHas("Copied 0 files from Zelmora."));
    }

    void serverDown() {
        const QString folder = makeFolder();
        const int port = FtpFixture::freePort();
        const Check::Outcome o = runCheck(QString("ftp://127.0.0.1:%1").arg(port), folder, {});
        QVERIFY(!o.listed);
        QVERIFY2(logHas("Unable to connect to Zelmora server. Error: 7"), qPrintable(logText()));
        QCOMPARE(folderNames(folder), QStringList());
    }

    void stall() {
        FtpFixture ftp;
        QVERIFY(ftp.startStall() > 0);
        const QString folder = makeFolder();
        QElapsedTimer t;
        t.start();
        int ticks = 0;
        QTimer alive; // the event loop keeps running while curl waits
        connect(&alive, &QTimer::timeout, [&] { ++ticks; });
        alive.start(100);
        const Check::Outcome o = runCheck(ftp.stallAddress(), folder, {});
        QVERIFY(!o.listed);
        QVERIFY2(t.elapsed() < 8000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(ticks >= 5);
        QVERIFY2(logHas("Unable to connect to Zelmora server. Error: 28"), qPrintable(logText()));
    }
};

QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
