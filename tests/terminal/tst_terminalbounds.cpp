// Input the terminal cannot trust, in bounded memory and bounded work: line noise on the
// text-buffer receive path is dropped past the longest reply (one status line for each
// stretch of it) without losing the reply after it, and the path looks at each received
// character a bounded number of times however the reads split the text; the idle
// time-out from the preferences file is held within the dialog's range.

#include "FakeTerminalHost.h"
#include "terminal/IdleTimeout.h"

#include <QTest>

namespace {
using Terminal::ColourNormal;
constexpr qint64 TextBuffer = 389;
const QString NoiseStatus = QStringLiteral("Line noise from the radio dropped");

struct CountingHost : FakeTerminalHost {
    int noiseLines = 0;
    void setStatus(const QString& text) override {
        FakeTerminalHost::setStatus(text);
        noiseLines += text == NoiseStatus;
    }
};

QByteArray noise(int size) {
    QByteArray b(size, 'x');
    for (int i = 0; i < size; ++i)
        b[i] = char('A' + (i * 7) % 26);
    return b;
}

// A reply of the longest kind: "TB0", two digits of length, that many characters, ";".
QByteArray reply(const QByteArray& text) {
    return "TB0" + QByteArray::number(text.size()).rightJustified(2, '0') + text + ';';
}

QList<QByteArray> split(const QByteArray& text, int readSize) {
    QList<QByteArray> reads;
    for (qsizetype i = 0; i < text.size(); i += readSize)
        reads << text.mid(i, readSize);
    return reads;
}
} // namespace

class TestTerminalBounds : public QObject {
    Q_OBJECT

private slots:
    void noiseIsDropped_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("readSize");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("noiseLines");
        const QByteArray longest = reply(QByteArray(99, 'L'));
        QTest::newRow("noise, then a reply in the same read")
            << noise(5000) + ";" + reply("HELLO") << 6000 << "HELLO" << 1;
        QTest::newRow("noise, then a reply, 20-byte reads")
            << noise(5000) + ";" + reply("HELLO") << 20 << "HELLO" << 1;
        QTest::newRow("noise, then a reply, 1-byte reads")
            << noise(300) + ";" + reply("HI") << 1 << "HI" << 1;
        QTest::newRow("two stretches of noise: two lines")
            << noise(500) + ";" + reply("A") + noise(500) + ";" + reply("B") << 20 << "AB" << 2;
        QTest::newRow("noise after a reply in its read")
            << reply("CQ") + noise(400) + ";" + reply("DE") << 64 << "CQDE" << 1;
        // The bound leaves every reply the radio can send whole.
        QTest::newRow("longest reply in 20-byte reads")
            << longest << 20 << QString(99, QLatin1Char('L')) << 0;
        QTest::newRow("longest reply byte by byte") << longest << 1 << QString(99, QLatin1Char('L')) << 0;
        QTest::newRow("one character longer is noise")
            << "TB099" + QByteArray(100, 'L') + ";" + reply("OK") << 20 << "OK" << 1;
    }
    void noiseIsDropped() {
        QFETCH(QByteArray, text);
        QFETCH(int, readSize);
        CountingHost h;
        for (const QByteArray& read : split(text, readSize)) {
            Terminal::Receive(read, TextBuffer);
            QVERIFY2(Terminal::m_TBdata.size() <= Terminal::MaxReplyLength,
                     qPrintable(QString::number(Terminal::m_TBdata.size())));
        }
        QTEST(h.shownIn(ColourNormal), "shown");
        QTEST(h.noiseLines, "noiseLines");
        QVERIFY(Terminal::m_TBdata.isEmpty());
        QVERIFY(!Terminal::m_fDroppingNoise);
    }

    // Each received character is looked at a bounded number of times: noise was split
    // again on every read, so the work grew with the square of its length.
    void workPerCharacterIsBounded_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("readSize");
        QTest::newRow("noise, 20-byte reads") << noise(200000) << 20;
        QTest::newRow("noise, 1-byte reads") << noise(20000) << 1;
        QTest::newRow("noise broken by a ; now and then") << (noise(90) + ";").repeated(2000) << 7;
        QTest::newRow("replies split anywhere") << reply("THE QUICK BROWN FOX").repeated(5000) << 13;
        QTest::newRow("unfinished replies") << QByteArray("TB0").repeated(30000) << 20;
    }
    void workPerCharacterIsBounded() {
        QFETCH(QByteArray, text);
        QFETCH(int, readSize);
        FakeTerminalHost h;
        const QList<QByteArray> reads = split(text, readSize);
        for (const QByteArray& read : reads)
            Terminal::Receive(read, TextBuffer);
        const quint64 bound =
            3 * quint64(text.size()) + quint64(Terminal::MaxReplyLength + 1) * quint64(reads.size());
        QVERIFY2(Terminal::m_cchReceiveWork <= bound,
                 qPrintable(QStringLiteral("%1 > %2").arg(Terminal::m_cchReceiveWork).arg(bound)));
    }

    void idleTimeoutFromPreferences_data() {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<quint32>("ms");
        QTest::newRow("default") << qint64(3000) << 3000u;
        QTest::newRow("0") << qint64(0) << 0u;
        QTest::newRow("-1 is 0, not 2^32 - 1") << qint64(-1) << 0u;
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << 0u;
        QTest::newRow("largest") << qint64(4294967295) << 4294967295u;
        QTest::newRow("2^32 is the largest, not 0") << qint64(4294967296) << 4294967295u;
        QTest::newRow("2^32 + 5 is the largest, not 5") << qint64(4294967301) << 4294967295u;
        QTest::newRow("most positive") << std::numeric_limits<qint64>::max() << 4294967295u;
    }
    void idleTimeoutFromPreferences() {
        QFETCH(qint64, stored);
        QTEST(IdleTimeout::FromPreference(stored), "ms");
    }
};

QTEST_GUILESS_MAIN(TestTerminalBounds)
#include "tst_terminalbounds.moc"
