// The Morse tables and codec.

#include "memories/Morse.h"

#include <QTest>

// Checks the Morse lookups in both directions, the decoding of stored code bytes into text and the
// clean-up of typed text. Apart from tablesAreComplete, the tests take their rows from a _data
// slot, and Qt Test runs the slot of the same name once for each row. The lookup tables are static
// and shared: initTestCase fills them once, before the first row, so a test that ran without it
// would look into unfilled tables.
class TestMorse : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Morse::FillTables(); }

    // Every character with a code, and its code; each comes back through the code.
    void roundTrip_data() {
        QTest::addColumn<QString>("c");
        QTest::addColumn<int>("code");
        // The codes 128 and 133 lie above the 120 entries that tablesAreComplete expects in the
        // code-to-character table, so GetChar cannot find the blank and ~ by plain indexing with
        // the code.
        const QList<QPair<const char*, int>> table{
            {" ", 128}, {"A", 6},  {"B", 17},  {"C", 21}, {"D", 9},  {"E", 2},   {"F", 20}, {"G", 11},
            {"H", 16},  {"I", 4},  {"J", 30},  {"K", 13}, {"L", 18}, {"M", 7},   {"N", 5},  {"O", 15},
            {"P", 22},  {"Q", 27}, {"R", 10},  {"S", 8},  {"T", 3},  {"U", 12},  {"V", 24}, {"W", 14},
            {"X", 25},  {"Y", 29}, {"Z", 19},  {"0", 63}, {"1", 62}, {"2", 60},  {"3", 56}, {"4", 48},
            {"5", 32},  {"6", 33}, {"7", 35},  {"8", 39}, {"9", 47}, {",", 115}, {"-", 97}, {".", 106},
            {"/", 41},  {"?", 76}, {"@", 86},  {"_", 26}, {"+", 42}, {"%", 34},  {"=", 49}, {"(", 45},
            {"*", 104}, {"!", 40}, {"~", 133}, {"|", 28}};
        for (const auto& [c, code] : table)
            QTest::newRow(c) << QString::fromLatin1(c) << code;
    }
    void roundTrip() {
        QFETCH(QString, c);
        QFETCH(int, code);
        QCOMPARE(int(Morse::GetMorse(c)), code);
        QCOMPARE(Morse::GetChar(quint8(code)), c);
        QVERIFY(Morse::IsValidChar(c));
        // A lower-case letter shares the code of its capital and comes back as the capital. Digits
        // and signs have no case to try.
        if (c.at(0).isLetter()) {
            QCOMPARE(int(Morse::GetMorse(c.toLower())), code);
            QCOMPARE(Morse::GetChar(Morse::GetMorse(c.toLower())), c);
        }
    }

    // The table as a whole: 52 characters with codes, no two alike.
    void tablesAreComplete() {
        QCOMPARE(Morse::s_rgbCharToMorse.size(), 64);
        QCOMPARE(Morse::s_rgcMorseToChar.size(), 120);
        QSet<int> codes;
        int withCode = 0;
        // The characters 32 to 95 are 64, the size of the character table. The rows | (124) and ~
        // (126) of roundTrip lie outside, which leaves 50 of its 52.
        for (int ch = 32; ch <= 95; ++ch) {
            const int code = Morse::GetMorse(QChar(ch));
            if (code) {
                ++withCode;
                QVERIFY2(!codes.contains(code), qPrintable(QString(QChar(ch))));
                codes.insert(code);
            }
        }
        QCOMPARE(withCode, 50);
    }

    void noCode_data() {
        QTest::addColumn<QString>("c");
        // The first 14 entries are what remains of the characters 32 to 95 once the 50 with a code
        // are taken out. The last three lie outside that range.
        for (const char* c :
             {"\"", "#", "$", "&", "'", ")", ":", ";", "<", ">", "[", "\\", "]", "^", "`", "{", "\t"})
            QTest::newRow(c) << QString::fromLatin1(c);
        QTest::newRow("empty") << QString();
        QTest::newRow("accent") << QStringLiteral("\u00e9");
    }
    void noCode() {
        QFETCH(QString, c);
        QCOMPARE(int(Morse::GetMorse(c)), 0);
        QVERIFY(!Morse::IsValidChar(c));
    }

    void charsOfCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("c");
        // An unused code gives a blank, as 128 does, so a blank from GetChar does not prove that
        // the code was 128.
        QTest::newRow("0") << 0 << " ";
        QTest::newRow("1") << 1 << " ";
        QTest::newRow("23 unused") << 23 << " ";
        QTest::newRow("119 unused") << 119 << " ";
        for (int code = 120; code <= 127; ++code)
            QTest::newRow(qPrintable(QString::number(code))) << code << " ";
        QTest::newRow("200") << 200 << " ";
        QTest::newRow("204") << 204 << " ";
    }
    void charsOfCodes() {
        QFETCH(int, code);
        QFETCH(QString, c);
        QCOMPARE(Morse::GetChar(quint8(code)), c);
    }

    void decode_data() {
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("text");
        // Traced: 06 gives A, 80 the blank, 02 gives E, and cc (204) ends the text before 03 is
        // reached, although the last index is 4. GetChar by itself turns 204 into a blank.
        QTest::newRow("to the marker") << QByteArray("\x06\x80\x02\xcc\x03") << 4 << "A E";
        QTest::newRow("last index read") << QByteArray("\x06\x80\x02\xcc\x03") << 1 << "A ";
        QTest::newRow("erased") << QByteArray("\xff\x06") << 1 << "";
        // The length 3 is needed because the text holds a zero byte, at which QByteArray would
        // otherwise stop.
        QTest::newRow("no character") << QByteArray("\x02\x00\x02", 3) << 2 << "E E";
        QTest::newRow("short array") << QByteArray("\x06") << 250 << "A";
        QTest::newRow("code 125") << QByteArray("\x06\x7d\x06") << 2 << "A A";
    }
    void decode() {
        QFETCH(QByteArray, codes);
        QFETCH(int, last);
        QFETCH(QString, text);
        QCOMPARE(Morse::MorseToCString(codes, last), text);
    }

    void cleanse_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("mixed case") << "cq de Ab1cd, k."
                                    << "CQ DE AB1CD, K.";
        // Characters without a code vanish and leave no blank behind, control characters included.
        QTest::newRow("dropped") << "a;b$c\"d\te\nf"
                                 << "ABCDEF";
        QTest::newRow("half space and IM") << "a~b|c"
                                           << "A~B|C";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cleanse() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(Morse::CleanseText(in), out);
    }
};

QTEST_GUILESS_MAIN(TestMorse)
#include "tst_morse.moc"
