// The one leading-number rule (revisions, version fields, preference values) and the one
// revision format: scales, what ends a number, texts without one, and digits beyond
// anything qint64 holds.

#include "app/LeadingNumber.h"
#include "app/Revisions.h"

#include <QTest>

// Checks how texts become scaled whole numbers and how hundredths become text again, from tables
// of inputs and expected values. Fixed multiplies by ten for each place, Integer also takes a
// sign, and Revisions::Format writes a revision. No window is needed, hence the GUI-less main.
class TestLeadingNumber : public QObject {
    Q_OBJECT
private slots:
    void fixed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("places");
        QTest::addColumn<qint64>("value");
        QTest::newRow("label in hundredths") << "04.52" << 2 << qint64(452);
        QTest::newRow("label in millionths") << "04.52" << 6 << qint64(4520000);
        QTest::newRow("digits only") << "0452" << 6 << qint64(452000000);
        QTest::newRow("one decimal") << "1.5x" << 2 << qint64(150);
        // Cut and not rounded: rounding would give 38.
        QTest::newRow("extra decimals dropped, not rounded") << "0.379" << 2 << qint64(37);
        QTest::newRow("seven decimals at six places") << "1.2345678" << 6 << qint64(1234567);
        QTest::newRow("whole number, point and nothing") << "2.;" << 2 << qint64(200);
        QTest::newRow("decimals ignored at no places") << "42.9" << 0 << qint64(42);
        // Digits must come before the point; without one the text counts as having no number, so
        // this is 0 and not 50.
        QTest::newRow("point first") << ".5" << 2 << qint64(0);
        QTest::newRow("sign is not a number here") << "-3" << 2 << qint64(0);
        QTest::newRow("N/A") << "N/A" << 6 << qint64(0);
        QTest::newRow("empty") << "" << 2 << qint64(0);
        // U+0663 is a digit to Unicode, but only ASCII digits count, so the result is 1 and not
        // 13.
        QTest::newRow("non-ASCII digit ends it") << QStringLiteral("1\u0663") << 0 << qint64(1);
        // 16 whole digits and two decimals make 18 nines, the largest result at any scale.
        QTest::newRow("largest exact at two places")
            << "9999999999999999.99" << 2 << qint64(999999999999999999);
        // With two places only 16 whole digits fit, so the whole part becomes 16 nines and the
        // scaling adds two zeros.
        QTest::newRow("17 whole digits at two places")
            << "12345678901234567" << 2 << qint64(999999999999999900);
        // This would fit in a qint64, yet the limit stays at 18 digits.
        QTest::newRow("19 digits at no places") << "1234567890123456789" << 0 << qint64(999999999999999999);
        // At six places the whole part is held to 12 nines; the decimals are still read and add
        // 500000.
        QTest::newRow("60 digits at six places")
            << QString(60, QLatin1Char('7')) + ".5" << 6 << qint64(999999999999500000);
        QTest::newRow("leading zeros do not count")
            << QString(30, QLatin1Char('0')) + "12.5" << 2 << qint64(1250);
    }
    void fixed() {
        QFETCH(QString, text);
        QFETCH(int, places);
        QTEST(LeadingNumber::Fixed(text, places), "value");
    }

    // A longer number never compares below a shorter one, however long it is.
    void saturatedComparesHigher() {
        // By the rule in the rows above, this becomes 999999999999999900, against 99999999999999
        // for the shorter number.
        const qint64 big = LeadingNumber::Fixed(QString(25, QLatin1Char('1')), 2);
        QVERIFY(big > LeadingNumber::Fixed(QStringLiteral("999999999999.99"), 2));
    }

    // Unlike Fixed, Integer skips leading blanks and accepts a sign. Decimals are dropped toward
    // zero, so -3.7 gives -3.
    void integer_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("digits then letters") << "42abc" << qint64(42);
        QTest::newRow("negative with decimals") << " -3.7" << qint64(-3);
        QTest::newRow("plus sign and blanks") << "  +17  " << qint64(17);
        QTest::newRow("no number") << "abc" << qint64(0);
        QTest::newRow("sign alone") << "-" << qint64(0);
        // The limit is the same on both sides of zero.
        QTest::newRow("30 digits, negative")
            << "-" + QString(30, QLatin1Char('5')) << qint64(-999999999999999999);
    }
    void integer() {
        QFETCH(QString, text);
        QTEST(LeadingNumber::Integer(text), "value");
    }

    // The whole part has at least two digits and grows when needed: 462 gives 04.62 and 12345
    // gives 123.45. A negative value is written as 00.00.
    void format_data() {
        QTest::addColumn<qint64>("hundredths");
        QTest::addColumn<QString>("text");
        QTest::newRow("4.62") << qint64(462) << "04.62";
        QTest::newRow("0.05") << qint64(5) << "00.05";
        QTest::newRow("three whole digits") << qint64(12345) << "123.45";
        QTest::newRow("unreadable") << qint64(9999) << "99.99";
        QTest::newRow("negative") << qint64(-7) << "00.00";
    }
    void format() {
        QFETCH(qint64, hundredths);
        QTEST(Revisions::Format(hundredths), "text");
    }
};

QTEST_GUILESS_MAIN(TestLeadingNumber)
#include "tst_leadingnumber.moc"
