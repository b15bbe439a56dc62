// The version-information file against the utility's own version "1.18.6.28".

#include "firmware/download/VersionCheck.h"

#include <QTest>

using namespace VersionCheck;

// Checks the path from file text to verdict in its stages: Parse collects the values, Number packs
// a version into one comparable number, and Judge compares the results with the utility's own
// version. The last slot covers the download page setting on its own.
class TestVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void number_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<double>("number");
        // Fields after the first are padded to two digits and joined: 1, 18, 06, 28 gives 1180628.
        QTest::newRow("own") << "1.18.6.28" << 1180628.0;
        QTest::newRow("next") << "1.19.0.1" << 1190001.0;
        QTest::newRow("two fields") << "1.19" << 119.0;
        QTest::newRow("three-digit field") << "1.18.100.1" << 11810001.0;
        // Only the first four fields count, here 1, 18, 7 and 11, so the rest of a joined value is
        // ignored.
        QTest::newRow("joined values") << "1.18.7.11.18.7.2" << 1180711.0;
        QTest::newRow("no digits") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void number() {
        QFETCH(QString, version);
        QFETCH(double, number);
        QCOMPARE(Number(version), number);
    }

    void judge_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("available");
        QTest::newRow("newer available") << "Linux_C = 1.18.7.1;\n" << false << true;
        QTest::newRow("equal") << "Linux_C = 1.18.6.28;\n" << false << false;
        // 1.19 packs to 119, far below 1180628, so a version needs all four fields to count as
        // newer.
        QTest::newRow("short version packs low") << "Linux_C = 1.19;\n" << false << false;
        QTest::newRow("three-digit field") << "Linux_C=1.18.100.1;" << false << true;
        QTest::newRow("lower-case key") << "linux_c = 1.18.7.1;" << false << true;
        QTest::newRow("Linux_Mac counts as minimum") << "Linux_Mac = 1.18.7.1;" << true << false;
        QTest::newRow("blanks around") << "   Linux_M   =   1.18.7.1   ;  \r\n" << true << false;
        // The joined text packs to 1180711, which is still above 1180628.
        QTest::newRow("two lines joined") << "Linux_C = 1.18.7.1;\nLinux_C = 1.18.7.2;\n" << false << true;
        QTest::newRow("both") << "Mac_C = 9.9.9.9;\nLinux_M = 1.19.0.0;\nLinux_C = 1.19.0.1;\n"
                              << true << true;
        QTest::newRow("other platforms only") << "Win_C = 9.9.9.9;\nMac_M = 9.9.9.9;" << false << false;
        QTest::newRow("empty file") << "" << false << false;
        // A value without digits packs to 0 and so is never newer.
        QTest::newRow("value without digits") << "Linux_C = new;" << false << false;
    }
    void judge() {
        QFETCH(QString, file);
        QFETCH(bool, required);
        QFETCH(bool, available);
        const Verdict v = Judge(file, "1.18.6.28");
        QCOMPARE(v.newerRequired, required);
        QCOMPARE(v.newerAvailable, available);
    }

    void joinsValuesInFileOrder() {
        const Versions v = Parse("Linux_C = 1.18.7.1;\nLinux_M=1.0.0.0 ; comment\nLinux_C = 1.18.7.2;\n");
        // The values are joined with no separator, so the last 1 of the first and the leading 1 of
        // the second merge into 11. Text after the semicolon is dropped.
        QCOMPARE(v.current, QString("1.18.7.11.18.7.2"));
        QCOMPARE(v.minimum, QString("1.0.0.0"));
    }

    void downloadPageIsASetting() {
        qputenv("Z6_DOWNLOAD_PAGE", "https://example.invalid/z6");
        QCOMPARE(DownloadPageAddress(), QString("https://example.invalid/z6"));
        qunsetenv("Z6_DOWNLOAD_PAGE");
        // With the variable removed only the scheme is checked, so the default address can change
        // without touching this test.
        QVERIFY(DownloadPageAddress().startsWith("https://"));
    }
};

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
