// The one EEPROM writer against the simulated radio, on both transports: every way a write
// can end (kept cleanly, kept behind a damaged answer, a lost write, a refusal, a cut line,
// a silent radio, a stop, a put-back), each checked against what the radio holds afterwards.

#include "RadioFixture.h"
#include "SimConfigFaults.h"

#include "radio/EepromWriter.h"

#include <QTest>

#include <functional>

using EepromWriter::Change;
using EepromWriter::Outcome;

Q_DECLARE_METATYPE(EepromWriter::Outcome)

namespace {

constexpr int Bank = 117;

quint8 oldByte(int offset) {
    return quint8(offset * 7 + 3);
}
quint8 newByte(int offset) {
    return quint8(oldByte(offset) ^ 0xA5);
}

// Where the changes go, one piece (a block, or a byte) after another: blocks 0-63, 64-69
// and 128-137; bytes 0, 1, 2, 128 and 129.
QVector<QPair<int, int>> pieces(bool blocks) {
    if (blocks)
        return {{0, 64}, {64, 6}, {128, 10}};
    return {{0, 1}, {1, 1}, {2, 1}, {128, 1}, {129, 1}};
}

QVector<Change> changes(bool blocks) {
    auto run = [](int offset, int count) {
        Change c;
        c.bank = Bank;
        c.offset = quint8(offset);
        for (int i = offset; i < offset + count; ++i) {
            c.bytes += char(newByte(i));
            c.old += char(oldByte(i));
        }
        return c;
    };
    return blocks ? QVector<Change>{run(0, 70), run(128, 10)} : QVector<Change>{run(0, 3), run(128, 2)};
}

// The second piece's address, as a command names it.
QByteArray secondPiece(bool blocks, const QByteArray& blockCommand, const QByteArray& byteCommand) {
    return blocks ? blockCommand + "7540" : byteCommand + "117.001";
}

} // namespace

// What goes wrong on the radio's side, set up before it serves (blocks: the transport).
using Fault = std::function<void(SimRadio&, bool blocks)>;
Q_DECLARE_METATYPE(Fault)

class TestEepromWriter : public QObject {
    Q_OBJECT
    RadioFixture fx;

    bool startRadio(bool blocks, const Fault& fault) {
        const bool ok = fx.start([&](SimRadio& r) {
            for (int i = 0; i < 256; ++i)
                r.eeprom[Bank][i] = oldByte(i);
            if (fault)
                fault(r, blocks);
        });
        RadioFixture::setMain(blocks ? 460 : 382);
        return ok;
    }
    // How many leading pieces hold their new bytes, when all others hold their old ones;
    // -1 when the radio holds anything else.
    int newPieces(bool blocks) {
        return fx.radio->withRadio([&](SimRadio& r) {
            const auto list = pieces(blocks);
            int leading = 0;
            bool seenOld = false;
            for (const auto& [offset, count] : list) {
                bool allNew = true, allOld = true;
                for (int i = offset; i < offset + count; ++i) {
                    allNew = allNew && r.eeprom[Bank][i] == newByte(i);
                    allOld = allOld && r.eeprom[Bank][i] == oldByte(i);
                }
                if (allNew && !seenOld)
                    ++leading;
                else if (allOld)
                    seenOld = true;
                else
                    return -1;
            }
            for (int i = 0; i < 256; ++i) { // nothing outside the changes moved
                bool inside = false;
                for (const auto& [offset, count] : list)
                    inside = inside || (i >= offset && i < offset + count);
                if (!inside && r.eeprom[Bank][i] != oldByte(i))
                    return -1;
            }
            return leading;
        });
    }

private slots:
    void init() { Globals::Reset(); }

    // Each row on both transports: the fault, whether a put-back is asked for, a stop after
    // the first piece; then the outcome, how many leading pieces the radio holds new (all
    // others old), the flags and where it failed (-1: nothing failed; -2: not checked).
    void outcomes_data() {
        QTest::addColumn<bool>("blocks");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("putBack");
        QTest::addColumn<bool>("stopAfterFirst");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("leadingNew"); // -1: every piece
        QTest::addColumn<bool>("lineLost");
        QTest::addColumn<bool>("putBackDone");
        QTest::addColumn<int>("failedPiece"); // index into pieces(); -1 none, -2 not checked

        const Fault none;
        for (const bool blocks : {true, false}) {
            const char* t = blocks ? "blocks: " : "bytes: ";
            auto row = [&](const char* name) { return &QTest::newRow((QByteArray(t) + name).constData()); };
            *row("kept cleanly") << blocks << none << false << false << Outcome::Written << -1 << false
                                 << false << -1;
            // Blocks: every acknowledgement of the second block damaged, the radio kept it.
            // Bytes: the read-back of a byte answered wrongly once, then right.
            *row("kept behind damaged answers") << blocks << Fault([](SimRadio& r, bool b) {
                if (b)
                    damageEepromAck(r, Bank, 64);
                else
                    r.disagreeingReads = 1;
            }) << false << false << Outcome::Written
                                                << -1 << false << false << -1;
            *row("a write lost once on the line is sent again")
                << blocks
                << Fault([](SimRadio& r, bool b) { loseByteOfCommand(r, secondPiece(b, "EW", "LDPW")); })
                << false << false << Outcome::Written << -1 << false << false << -1;
            const Fault refuseSecond = [](SimRadio& r, bool b) {
                if (b)
                    refuseEepromBlock(r, Bank, 64);
                else
                    stickEepromByte(r, Bank, 1);
            };
            *row("second piece refused") << blocks << refuseSecond << false << false << Outcome::MayBePartial
                                         << 1 << false << false << 1;
            *row("second piece refused, put back")
                << blocks << refuseSecond << true << false << Outcome::NotWritten << 0 << false << true << 1;
            *row("first piece refused") << blocks << Fault([](SimRadio& r, bool b) {
                if (b)
                    refuseEepromBlock(r, Bank, 0);
                else
                    stickEepromByte(r, Bank, 0);
            }) << false << false << Outcome::NotWritten
                                        << 0 << false << false << 0;
            const Fault cut = [](SimRadio& r, bool b) {
                stopAnsweringAfter(r, secondPiece(b, "EW", "LDPR"), true);
            };
            *row("line cut after the second piece")
                << blocks << cut << false << false << Outcome::MayBePartial << 2 << true << false << -2;
            *row("line cut, no put-back possible")
                << blocks << cut << true << false << Outcome::MayBePartial << 2 << true << false << -2;
            *row("radio silent after the second piece")
                << blocks
                << Fault([](SimRadio& r, bool b) { stopAnsweringAfter(r, secondPiece(b, "EW", "LDPR")); })
                << true << false << Outcome::MayBePartial << 2 << false << false << (blocks ? 2 : 1);
            *row("stopped after the first piece")
                << blocks << none << false << true << Outcome::MayBePartial << 1 << false << false << -1;
            *row("stopped after the first piece, put back")
                << blocks << none << true << true << Outcome::NotWritten << 0 << false << true << -1;
            // The radio kept the second piece but its read-back failed: the put-back writes
            // the failing piece back too.
            const Fault unreadable = [](SimRadio& r, bool b) {
                if (b)
                    refuseEepromRead(r, Bank, 64, 6);
                else
                    refuseCommand(r, "LDPR117.001", 5);
            };
            *row("read-back failed, kept") << blocks << unreadable << false << false << Outcome::MayBePartial
                                           << (blocks ? -1 : 2) << false << false << 1;
            *row("read-back failed, put back including the failing piece")
                << blocks << unreadable << true << false << Outcome::NotWritten << 0 << false << true << 1;
        }
    }

    void outcomes() {
        QFETCH(bool, blocks);
        QFETCH(Fault, fault);
        QFETCH(bool, putBack);
        QFETCH(bool, stopAfterFirst);
        QFETCH(Outcome, outcome);
        QFETCH(int, leadingNew);
        QFETCH(bool, lineLost);
        QFETCH(bool, putBackDone);
        QFETCH(int, failedPiece);
        QVERIFY(startRadio(blocks, fault));

        int done = 0;
        EepromWriter::Options o;
        o.putBack = putBack;
        o.progress = [&](int d, int) { done = d; };
        if (stopAfterFirst)
            o.cancelled = [&] { return done >= pieces(blocks).first().second; };
        const EepromWriter::Result r = EepromWriter::Write(changes(blocks), o);

        QCOMPARE(r.outcome, outcome);
        QCOMPARE(r.lineLost, lineLost);
        QCOMPARE(r.putBack, putBackDone);
        // A block the radio refused to have written back reads back as it held it: that
        // put-back is told as refused, not as written back.
        const bool refusedBack =
            blocks && putBack && QByteArray(QTest::currentDataTag()).contains("second piece refused");
        QCOMPARE(r.putBackRefused, refusedBack);
        if (putBackDone)
            QCOMPARE(r.detail.contains(QLatin1String("refused the write-back")), refusedBack);
        QCOMPARE(r.cancelled, stopAfterFirst);
        if (failedPiece == -1) {
            QCOMPARE(r.failedBank, -1);
        } else if (failedPiece >= 0) {
            QCOMPARE(r.failedBank, Bank);
            QCOMPARE(r.failedOffset, pieces(blocks)[failedPiece].first);
        }
        QCOMPARE(newPieces(blocks), leadingNew < 0 ? int(pieces(blocks).size()) : leadingNew);
        // The byte path leaves the hidden mode whatever happened, while the radio listens.
        const bool listening = !lineLost && !QByteArray(QTest::currentDataTag()).contains("silent");
        if (!blocks && listening) {
            QVERIFY(r.hiddenModeLeft);
            QVERIFY(!fx.radio->withRadio([](SimRadio& s) { return s.hiddenMode; }));
        }
        QCOMPARE(r.written.size(), 2);
        if (outcome == Outcome::Written)
            QVERIFY(r.written[0] && r.written[1]);

        const QString words = EepromWriter::Describe(r, QStringLiteral("banner"), QStringLiteral("Save"));
        switch (outcome) {
        case Outcome::Written:
            QCOMPARE(words, QStringLiteral("The Z6 now holds the new banner."));
            break;
        case Outcome::NotWritten:
            QVERIFY2(words.startsWith(QStringLiteral("The new banner was not written: the Z6 still holds its "
                                                     "earlier values")),
                     qPrintable(words));
            QVERIFY(words.endsWith(QStringLiteral("Press Save to try again.")));
            break;
        case Outcome::MayBePartial:
            QVERIFY2(words.startsWith(QStringLiteral("The Z6 may now hold part of the new banner")),
                     qPrintable(words));
            QVERIFY(words.contains(QStringLiteral("Press Save to try again.")));
            if (lineLost)
                QVERIFY(words.contains(QStringLiteral("the line to the Z6 was lost")));
            break;
        }
    }

    // Leaving the hidden mode is checked: a lost byte of "Z60;" leaves the radio in it, so
    // the leave goes again; one the radio never takes is reported.
    void hiddenModeLeftConfirmed_data() {
        QTest::addColumn<int>("lostLeaves");
        QTest::addColumn<bool>("left");
        QTest::newRow("first leave lost") << 1 << true;
        QTest::newRow("every leave lost") << -1 << false;
    }
    void hiddenModeLeftConfirmed() {
        QFETCH(int, lostLeaves);
        QFETCH(bool, left);
        QVERIFY(startRadio(false, [&](SimRadio& r, bool) { loseByteOfCommand(r, "Z60;", lostLeaves, 2); }));
        const EepromWriter::Result r = EepromWriter::Write(changes(false));
        QCOMPARE(r.outcome, Outcome::Written);
        QCOMPARE(newPieces(false), 5);
        QCOMPARE(r.hiddenModeLeft, left);
        QCOMPARE(fx.radio->withRadio([](SimRadio& s) { return s.hiddenMode; }), !left);
        QCOMPARE(EepromWriter::Describe(r, QStringLiteral("banner"), QStringLiteral("Save"))
                     .contains(QStringLiteral("hidden command mode")),
                 !left);
    }

    // Addresses no tool may write (the serial number, pages outside the tools') are refused
    // before a byte is sent; so is a radio in its boot loader.
    void refusedBeforeSending_data() {
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("main");
        QTest::newRow("serial number") << 131 << 250 << true;
        QTest::newRow("banner run into the serial number") << 131 << 245 << true; // 245..250
        QTest::newRow("page outside every tool") << 12 << 0 << true;
        QTest::newRow("configuration page end") << 0 << 252 << true;
        QTest::newRow("boot loader") << int(Bank) << 0 << false;
    }
    void refusedBeforeSending() {
        QFETCH(int, bank);
        QFETCH(int, offset);
        QFETCH(bool, main);
        for (const bool blocks : {true, false}) {
            QVERIFY(startRadio(blocks, {}));
            if (!main)
                Globals::m_FirmwareStatus = QStringLiteral("Boot");
            const QByteArray bytes(6, '\x11');
            const EepromWriter::Result r =
                EepromWriter::Write({{quint8(bank), quint8(offset), bytes, QByteArray(6, '\0')}});
            QCOMPARE(r.outcome, Outcome::NotWritten);
            QVERIFY(fx.radio->withRadio([](SimRadio& s) { return s.eepromWrites.isEmpty(); }));
            QVERIFY(!fx.received().contains("Z6H;"));
        }
    }

    // The runs a tool hands over: changed bytes only, neighbours joined over short gaps
    // when asked, none longer than a block.
    void difference_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("joinGap");
        QTest::addColumn<int>("maxRun");
        QTest::addColumn<QStringList>("runs"); // "offset:new bytes"
        QTest::newRow("same") << QByteArray("abcdef") << QByteArray("abcdef") << 0 << 64 << QStringList();
        QTest::newRow("two runs") << QByteArray("abcdef") << QByteArray("xbcdyz") << 0 << 64
                                  << QStringList{"10:x", "14:yz"};
        QTest::newRow("joined over a gap")
            << QByteArray("abcdef") << QByteArray("xbcdyz") << 3 << 64 << QStringList{"10:xbcdyz"};
        QTest::newRow("gap too wide")
            << QByteArray("abcdef") << QByteArray("xbcdyz") << 2 << 64 << QStringList{"10:x", "14:yz"};
        QTest::newRow("split at the block size")
            << QByteArray("abcdef") << QByteArray("uvwxyz") << 0 << 4 << QStringList{"10:uvwx", "14:yz"};
        QTest::newRow("last byte") << QByteArray("abc") << QByteArray("abz") << 0 << 64
                                   << QStringList{"12:z"};
    }
    void difference() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, joinGap);
        QFETCH(int, maxRun);
        QFETCH(QStringList, runs);
        QStringList got;
        for (const Change& c : EepromWriter::Difference(5, 10, before, after, joinGap, maxRun)) {
            QCOMPARE(int(c.bank), 5);
            QCOMPARE(c.old, before.mid(c.offset - 10, c.bytes.size()));
            got << QString::number(c.offset) + QLatin1Char(':') + QString::fromLatin1(c.bytes);
        }
        QCOMPARE(got, runs);
    }
};

QTEST_GUILESS_MAIN(TestEepromWriter)
#include "tst_eepromwriter.moc"
