// The CW memories' storage in the radio's EEPROM and the power-on banner, on both
// transports, against the simulated radio: the layout read back, the differential
// write's exact bytes and what the EEPROM holds after it, refused and lost writes, and the
// banner's exact commands.

#include "radio/RadioFixture.h"

#include "memories/Banner.h"
#include "memories/CWMemories.h"
#include "memories/Morse.h"
#include "radio/SaveRestoreZ6Config.h"

#include "SimConfigFaults.h"

#include <QTest>

using CWMemories::ByteWrite;
Q_DECLARE_METATYPE(QVector<ByteWrite>)

namespace {

// Codes written straight into the fixture EEPROM (the radio's own view).
constexpr quint8 A = 6, B = 17, C = 21, D = 9, E = 2, Q = 27, End = 204;

// Page `page` holds `codes` from offset 250 down, then `tail` below them.
void putText(SimRadio& r, int page, const QByteArray& codes, int marker = End) {
    for (int k = 0; k < codes.size(); ++k)
        r.eeprom[page][250 - k] = quint8(codes[k]);
    if (marker >= 0 && codes.size() <= 250)
        r.eeprom[page][250 - codes.size()] = quint8(marker);
}

QByteArray repeat(quint8 code, int n) {
    return QByteArray(n, char(code));
}

} // namespace

class TestCWMemories : public QObject {
    Q_OBJECT
    RadioFixture fx;

    QByteArray received() { return fx.radio->receivedBytes(); }
    quint8 at(int page, int offset) {
        return fx.radio->withRadio([&](SimRadio& r) { return r.eeprom[page][offset]; });
    }

private slots:
    void initTestCase() { Morse::FillTables(); }
    void cleanup() {
        SaveRestoreZ6Config::LeaveHiddenCommandMode();
        fx.stop();
    }

    // The layout as read, by blocks and by single bytes.
    void read_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("text");
        for (const qint64 rev : {qint64(382), qint64(383)}) {
            const QString t = rev < 383 ? QStringLiteral("bytes: ") : QStringLiteral("blocks: ");
            QTest::newRow(qPrintable(t + "empty")) << rev << QByteArray() << "";
            QTest::newRow(qPrintable(t + "CQ DE")) << rev << QByteArray("\x15\x1b\x80\x09\x02") << "CQ DE";
            QTest::newRow(qPrintable(t + "250")) << rev << repeat(E, 250) << QString(250, QLatin1Char('E'));
            QTest::newRow(qPrintable(t + "11 then junk"))
                << rev << repeat(A, 11) << QString(11, QLatin1Char('A'));
            QTest::newRow(qPrintable(t + "half space, IM"))
                << rev << QByteArray("\x06\x85\x11\x1c") << "A~B|";
        }
    }
    void read() {
        QFETCH(qint64, revision);
        QFETCH(QByteArray, page);
        QFETCH(QString, text);
        QVERIFY(fx.start([&](SimRadio& r) {
            for (auto& b : r.eeprom[7])
                b = D; // below the marker: never read back
            putText(r, 7, page);
        }));
        RadioFixture::setMain(revision);
        if (revision < 383)
            SaveRestoreZ6Config::EnterHiddenCommandMode();
        CWMemories::Row row;
        QVERIFY(CWMemories::ReadMemory(3, revision >= 383, row));
        QVERIFY(row.complete);
        QCOMPARE(CWMemories::Decode(row.bytes), text);
        QCOMPARE(row.bytes.size(), text.size() + 1);
        // Blocks: only as many as the text needs, from the top of the page.
        if (revision >= 383)
            QCOMPARE(received().count("ER"), text.size() < 59    ? 1
                                             : text.size() < 123 ? 2
                                             : text.size() < 187 ? 3
                                                                 : 4);
        else
            QCOMPARE(received().count("LDPR"), 2 * (text.size() + 1));
    }

    // An erased page reads as empty; one without any marker as 251 characters.
    void erasedAndUnmarkedPages() {
        for (const bool blocks : {false, true}) {
            QVERIFY(fx.start([](SimRadio& r) {
                r.eeprom[4].fill(255);
                r.eeprom[5].fill(E);
            }));
            RadioFixture::setMain(blocks ? 460 : 382);
            if (!blocks)
                SaveRestoreZ6Config::EnterHiddenCommandMode();
            CWMemories::Row row;
            QVERIFY(CWMemories::ReadMemory(0, blocks, row));
            QCOMPARE(CWMemories::Decode(row.bytes), QString());
            QVERIFY(CWMemories::ReadMemory(1, blocks, row));
            QVERIFY(row.complete);
            QCOMPARE(CWMemories::Decode(row.bytes), QString(251, QLatin1Char('E')));
        }
    }

    // A read that fails keeps only what the radio gave, and says it failed.
    void failedReads() {
        QVERIFY(fx.start([](SimRadio& r) {
            putText(r, 6, repeat(A, 100));
            refuseEepromRead(r, 6, 128); // the second block from the top
        }));
        RadioFixture::setMain(460);
        CWMemories::Row row;
        QVERIFY(!CWMemories::ReadMemory(2, true, row));
        QVERIFY(!row.complete);
        QCOMPARE(row.bytes, repeat(A, 59));

        QVERIFY(fx.start([](SimRadio& r) { putText(r, 6, repeat(A, 10)); }));
        RadioFixture::setMain(382);
        SaveRestoreZ6Config::EnterHiddenCommandMode();
        fx.radio->withRadio([](SimRadio& r) { r.unregisterCommand("LDPR"); });
        QVERIFY(!CWMemories::ReadMemory(2, false, row));
        QVERIFY(!row.complete && row.bytes.isEmpty());
    }

    // The bytes a save writes: the changed characters from the first down, then the marker.
    void differentialWrite_data() {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<ByteWrite>>("writes");
        QTest::newRow("unchanged") << "CQ CQ"
                                   << "CQ CQ" << QVector<ByteWrite>{{245, End}};
        QTest::newRow("case only") << "CQ CQ"
                                   << "cq cq" << QVector<ByteWrite>{{245, End}};
        QTest::newRow("third of ten") << "AAAAAAAAAA"
                                      << "AABAAAAAAA" << QVector<ByteWrite>{{248, B}, {240, End}};
        QTest::newRow("shortened") << "AAAAAAAAAA"
                                   << "AAAB" << QVector<ByteWrite>{{247, B}, {246, End}};
        QTest::newRow("longer") << "AB"
                                << "ABCD" << QVector<ByteWrite>{{248, C}, {247, D}, {246, End}};
        QTest::newRow("emptied") << "ABC"
                                 << "" << QVector<ByteWrite>{{250, End}};
        // A newly typed IM sign is a character like any other; the text goes on.
        QTest::newRow("new IM") << "AAAAAAAA"
                                << "AAAA|AAA" << QVector<ByteWrite>{{246, 28}, {242, End}};
        QTest::newRow("unchanged IM") << "AA|AA"
                                      << "AA|AB" << QVector<ByteWrite>{{246, B}, {245, End}};
        QTest::newRow("half space") << ""
                                    << "E~E"
                                    << QVector<ByteWrite>{{250, E}, {249, 133}, {248, E}, {247, End}};
        QTest::newRow("longest") << "" << QString(250, QLatin1Char('E')) << [] {
            QVector<ByteWrite> w;
            for (int k = 0; k < 250; ++k)
                w.append({250 - k, E});
            w.append({0, End});
            return w;
        }();
    }
    void differentialWrite() {
        QFETCH(QString, radio);
        QFETCH(QString, text);
        QFETCH(QVector<ByteWrite>, writes);
        QCOMPARE(CWMemories::DifferentialWrite(radio, text), writes);
        // Confirming every byte makes the reference the new text.
        for (const ByteWrite& w : writes)
            CWMemories::Confirmed(radio, text, w);
        QCOMPARE(radio.toUpper(), text.toUpper());
    }

    // The write against the radio on both transports: what the page holds afterwards, and
    // bytes outside the write untouched.
    void writeToTheRadio_data() {
        QTest::addColumn<qint64>("revision");
        QTest::newRow("bytes") << qint64(382);
        QTest::newRow("blocks") << qint64(383);
    }
    void writeToTheRadio() {
        QFETCH(qint64, revision);
        QVERIFY(fx.start([](SimRadio& r) {
            r.eeprom[8].fill(D);
            putText(r, 8, repeat(A, 10));
        }));
        RadioFixture::setMain(revision);
        const bool blocks = revision >= 383;
        if (!blocks)
            SaveRestoreZ6Config::EnterHiddenCommandMode();
        const QString before = QStringLiteral("AAAAAAAAAA"), after = QStringLiteral("QAA|AB");
        const auto writes = CWMemories::DifferentialWrite(before, after);
        QString reference = before;
        CWMemories::Progress p;
        p.confirmed = [&](const ByteWrite& w) { CWMemories::Confirmed(reference, after, w); };
        QVERIFY(CWMemories::WriteMemory(4, writes, blocks, p));
        QCOMPARE(reference, after);
        const QByteArray expected = QByteArray("\x1b\x06\x06\x1c\x06\x11\xcc\x06\x06\x06\xcc\x09", 12);
        for (int k = 0; k < expected.size(); ++k)
            QCOMPARE(int(at(8, 250 - k)), int(quint8(expected[k])));
        QCOMPARE(int(at(8, 251)), int(D));
        QCOMPARE(int(at(8, 0)), int(D));
        if (blocks) // neighbouring bytes go together: the sixth character with the marker
            QCOMPARE(received().count("EW"), 3);
        else
            QCOMPARE(received().count("LDPW"), 4);
        // Read back the way the editor does.
        CWMemories::Row row;
        QVERIFY(CWMemories::ReadMemory(4, blocks, row));
        QCOMPARE(CWMemories::Decode(row.bytes), after);
    }

    // A write the radio does not take stops there and says so; the reference keeps what
    // the radio holds.
    void refusedWrites() {
        QVERIFY(fx.start([](SimRadio& r) {
            r.eeprom[4].fill(0);
            refuseEepromBlock(r, 4, 245);
        }));
        RadioFixture::setMain(460);
        QString reference = QStringLiteral("");
        const QString text = QStringLiteral("ABCDE");
        auto writes = CWMemories::DifferentialWrite(reference, text);
        writes.prepend({10, A}); // a separate first block that the radio takes
        CWMemories::Progress p;
        QVector<ByteWrite> confirmed;
        p.confirmed = [&](const ByteWrite& w) { confirmed << w; };
        QVERIFY(!CWMemories::WriteMemory(0, writes, true, p));
        QCOMPARE(confirmed, (QVector<ByteWrite>{{10, A}}));
        QCOMPARE(int(at(4, 250)), 0);

        QVERIFY(fx.start([](SimRadio& r) {
            r.eeprom[4].fill(0);
            stickEepromByte(r, 4, 248);
        }));
        RadioFixture::setMain(382);
        SaveRestoreZ6Config::EnterHiddenCommandMode();
        confirmed.clear();
        QVERIFY(!CWMemories::WriteMemory(0, CWMemories::DifferentialWrite(QString(), text), false, p));
        QCOMPARE(confirmed, (QVector<ByteWrite>{{250, A}, {249, B}}));
        QCOMPARE(int(at(4, 247)), 0); // nothing after the byte that did not take
    }

    void cancelledWrite() {
        QVERIFY(fx.start([](SimRadio& r) { r.eeprom[4].fill(0); }));
        RadioFixture::setMain(460);
        int asked = 0;
        CWMemories::Progress p;
        p.cancelled = [&] { return ++asked > 1; };
        bool cancelled = false;
        const QVector<ByteWrite> writes{{250, A}, {200, B}};
        QVERIFY(!CWMemories::WriteMemory(0, writes, true, p, &cancelled));
        QVERIFY(cancelled);
        QCOMPARE(int(at(4, 250)), int(A));
        QCOMPARE(int(at(4, 200)), 0);
    }

    // The banner's exact commands and bytes on both transports (the radio holds "HELLO"): the
    // text and its end as one block, or only the bytes that change, one by one, those beyond
    // the old end first and the old end last.
    void bannerWrite_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("commands");
        QTest::newRow("bytes, empty") << qint64(382) << "" << QByteArray("LDPW131.224.255;");
        QTest::newRow("bytes, HI") << qint64(382) << "HI" << QByteArray("LDPW131.225.073;LDPW131.226.000;");
        QTest::newRow("bytes, HELLO THERE")
            << qint64(382) << "HELLO THERE"
            << QByteArray("LDPW131.230.084;LDPW131.231.072;LDPW131.232.069;LDPW131.233.082;LDPW131.234.069;"
                          "LDPW131.235.000;LDPW131.229.032;");
        QTest::newRow("blocks, empty") << qint64(383) << "" << QByteArray("EW83E001FF9D;");
        QTest::newRow("blocks, HI") << qint64(383) << "HI" << QByteArray("EW83E00348490009;");
        QTest::newRow("blocks, 22") << qint64(460) << QString(22, QLatin1Char('X')) << QByteArray("EW83E017");
    }
    void bannerWrite() {
        QFETCH(qint64, revision);
        QFETCH(QString, text);
        QFETCH(QByteArray, commands);
        QVERIFY(fx.start([](SimRadio& r) {
            const QByteArray hello = "HELLO";
            for (int i = 0; i < 5; ++i)
                r.eeprom[131][224 + i] = quint8(hello[i]);
            r.eeprom[131][229] = 0;
        }));
        RadioFixture::setMain(revision);
        QVERIFY(Banner::Write(text).ok());
        QByteArray writes;
        const QByteArray all = received();
        for (const QByteArray& c : all.split(';'))
            if (c.startsWith("LDPW") || c.startsWith("EW"))
                writes += c + ";";
        if (text.size() == 22)
            QVERIFY(writes.startsWith(commands));
        else
            QCOMPARE(writes, commands);
        QString back;
        QVERIFY(Banner::Read(back));
        QCOMPARE(back, text);
        if (text == QLatin1String("HI")) {
            const QByteArray expected("HI\0LO", 5);
            for (int i = 0; i < 5; ++i)
                QCOMPARE(int(at(131, 224 + i)), int(quint8(expected[i])));
        }
    }

    void bannerRead_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("text");
        for (const qint64 rev : {qint64(382), qint64(460)}) {
            const QString t = rev < 383 ? QStringLiteral("bytes: ") : QStringLiteral("blocks: ");
            QTest::newRow(qPrintable(t + "erased")) << rev << QByteArray("\xff") << "";
            QTest::newRow(qPrintable(t + "zero")) << rev << QByteArray(1, '\0') << "";
            QTest::newRow(qPrintable(t + "22"))
                << rev << QByteArray(23, 'Z') << QString(22, QLatin1Char('Z'));
            QTest::newRow(qPrintable(t + "odd bytes"))
                << rev << QByteArray("A\x07\xe9\0", 4) << "A\x07\u00e9";
        }
    }
    void bannerRead() {
        QFETCH(qint64, revision);
        QFETCH(QByteArray, stored);
        QFETCH(QString, text);
        QVERIFY(fx.start([&](SimRadio& r) {
            for (int i = 0; i < stored.size(); ++i)
                r.eeprom[131][224 + i] = quint8(stored[i]);
        }));
        RadioFixture::setMain(revision);
        QString back;
        QVERIFY(Banner::Read(back));
        QCOMPARE(back, text);
        QVERIFY(!received().contains("LDPR131.246;"));
    }

    void bannerFailures() {
        QVERIFY(fx.start([](SimRadio& r) { refuseEepromRead(r, 131, 224); }));
        RadioFixture::setMain(460);
        QString back = QStringLiteral("x");
        QVERIFY(!Banner::Read(back));
        QCOMPARE(back, QString());
        QVERIFY(fx.start([](SimRadio& r) { refuseEepromBlock(r, 131, 224); }));
        RadioFixture::setMain(460);
        QVERIFY(!Banner::Write(QStringLiteral("HI")).ok());
        QVERIFY(!Banner::Write(QString(23, QLatin1Char('A'))).ok());
        Globals::m_FirmwareStatus = QStringLiteral("Boot");
        QVERIFY(!Banner::Write(QStringLiteral("A")).ok());
    }
};

QTEST_GUILESS_MAIN(TestCWMemories)
#include "tst_cwmemories.moc"
