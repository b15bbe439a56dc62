// The radio's 16 stored macros: where each record lives, the images the two transports
// write and how a record reads back, and both transfers against the simulated radio's
// EEPROM, with refused and lost replies, a radio that stops answering, and cancels.

#include "../radio/RadioFixture.h"

#include "SimConfigFaults.h"
#include "macros/RadioMacros.h"
#include "radio/SaveRestoreZ6Config.h"

using RadioMacros::Macro;

namespace {

// Sixteen distinct macros, "M1" with "FA7000000;" up to "M16" with "FA7000015;", so a record
// stored in the wrong place shows. An image of one is 8 + 10 + 1 = 19 bytes, which fits one
// 64-byte block; the command counts in the block tests rest on that.
QVector<Macro> sampleMacros() {
    QVector<Macro> m(16);
    for (int i = 0; i < 16; ++i)
        m[i] = {QStringLiteral("M%1").arg(i + 1), QStringLiteral("FA%1;").arg(7000000 + i)};
    return m;
}

// Puts macro i's record into the simulated EEPROM as the radio would hold it.
void putRecord(SimRadio& r, int i, const QByteArray& label, const QByteArray& text) {
    // Two 128-byte records share a page: i = 3 gives page 117 + 1 = 118 and base 128, the upper
    // half.
    auto& page = r.eeprom[117 + i / 2];
    const int base = 128 * (i % 2);
    for (int k = 0; k < 128; ++k)
        page[base + k] = 0xAA; // old contents, to see what a writer touches
    for (int k = 0; k < label.size(); ++k)
        page[base + k] = quint8(label[k]);
    // The label's end is stored before the text. With an eight-character label it would fall on
    // byte 8, where the text's first byte, or its end, then replaces it.
    page[base + label.size()] = 0;
    for (int k = 0; k < text.size(); ++k)
        page[base + 8 + k] = quint8(text[k]);
    page[base + 8 + text.size()] = 0;
}

// Copies the record out inside withRadio, so the caller compares a snapshot and holds no reference
// into the simulated EEPROM.
QByteArray recordOf(PtyRadio& radio, int i) {
    return radio.withRadio([i](SimRadio& r) {
        QByteArray b(128, '\0');
        for (int k = 0; k < 128; ++k)
            b[k] = char(r.eeprom[117 + i / 2][128 * (i % 2) + k]);
        return b;
    });
}

// The ';'-ended commands the radio received, in order.
QStringList commandsOf(PtyRadio& radio) {
    QStringList out;
    // Splitting drops the ';', so it is put back, and the empty piece after the last ';' is
    // skipped. The list covers whatever was received since the radio started, so the tests that
    // count commands rely on nothing else being sent.
    for (const QByteArray& c : radio.receivedBytes().split(';'))
        if (!c.isEmpty())
            out << QString::fromLatin1(c + ";");
    return out;
}

// Lets the given number of checks pass and answers yes from the next one on: with checks = 2 the
// third call cancels. The hook keeps a reference to asked, so the caller's counter must outlive
// the transfer.
RadioMacros::Hooks cancelAfter(int checks, int& asked) {
    RadioMacros::Hooks h;
    h.cancelled = [checks, &asked] { return ++asked > checks; };
    return h;
}

} // namespace

// Qt Test runs the private slots, once for each row where a _data slot exists. The tests that need
// a radio share the one fixture f: they start it with known old records, run a transfer, then
// compare the commands received and the EEPROM with what the Result reports.
class TestRadioMacros : public QObject {
    Q_OBJECT
    RadioFixture f;

    // Fills all 16 records with "OLDn" and "OLDTEXTn" before the test talks to the radio. The
    // callers pass 460 for the block transfer and 350 for the single-byte one, which also needs
    // hidden = true. Returns whether the start worked, so callers wrap it in QVERIFY.
    bool startWith(qint64 revision, bool hidden = false) {
        const bool ok = f.start([hidden](SimRadio& r) {
            r.hiddenMode = hidden;
            for (int i = 0; i < 16; ++i)
                putRecord(r, i, "OLD" + QByteArray::number(i + 1), "OLDTEXT" + QByteArray::number(i + 1));
        });
        RadioFixture::setMain(revision);
        return ok;
    }

private slots:
    // Runs after every test and every data row, so faults and EEPROM contents from one row do not
    // reach the next. It also runs after tests that never started a radio.
    void cleanup() { f.stop(); }

    // Both halves of a page and both ends of the range: macro 8 is index 7, so page 117 + 7 / 2 =
    // 120 and base 128, while macro 9 moves on to page 121 at base 0.
    void recordPlace_data() {
        QTest::addColumn<int>("macro");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("base");
        QTest::newRow("macro 1") << 0 << 117 << 0;
        QTest::newRow("macro 2") << 1 << 117 << 128;
        QTest::newRow("macro 8") << 7 << 120 << 128;
        QTest::newRow("macro 9") << 8 << 121 << 0;
        QTest::newRow("macro 16") << 15 << 124 << 128;
    }
    void recordPlace() {
        QFETCH(int, macro);
        QFETCH(int, page);
        QFETCH(int, base);
        QCOMPARE(RadioMacros::Page(macro), page);
        QCOMPARE(RadioMacros::Base(macro), base);
    }

    // An image is seven label bytes padded with blanks, a 0 at byte 7, the text from byte 8 and a
    // final 0. "AB" with "X" gives 41 42, five times 20, 00, 58, 00: ten bytes. With both empty,
    // nine bytes remain.
    void blockImage_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("short") << "AB"
                               << "X" << QByteArray("41422020202020005800");
        QTest::newRow("empty") << ""
                               << "" << QByteArray("202020202020200000");
        // An eight-character default label keeps its first seven: the text stays at byte 8.
        QTest::newRow("label cut") << "Macro 10"
                                   << "fa;" << QByteArray("4d4143524f2031004641 3b00").replace(" ", "");
        // Only a to z change case.
        QTest::newRow("ascii only") << "a" << QString(QChar(0xe9)) << QByteArray("4120202020202000e900");
    }
    void blockImage() {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QByteArray, hex);
        QCOMPARE(RadioMacros::BlockImage({label, text}).toHex(), hex);
    }

    void blockImageNeverPassesItsRecord() {
        // A text of 200 characters has to be cut to 119: bytes 8 to 126 hold it and byte 127 keeps
        // the final 0. One byte more would run into the next macro's record.
        const QByteArray image =
            RadioMacros::BlockImage({QStringLiteral("LONGLABEL12345"), QString(200, 'x')});
        QCOMPARE(image.size(), 128);
        QCOMPARE(image.at(7), '\0');
        QCOMPARE(image.at(127), '\0');
        // The last two digits are a checksum that brings the sum of the bytes to a multiple of
        // 256. Here 75, 00, 0A and the ten data bytes add up to 506; 506 + 6 = 512.
        QCOMPARE(SaveRestoreZ6Config::FormatEWCommand(0x75, 0, 10, RadioMacros::BlockImage({"AB", "X"})),
                 QStringLiteral("EW75000A4142202020202000580006;"));
    }

    void decodeRecord_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        // Forces the label field to exactly eight bytes, then fills the record after the text with
        // 0x77, a printable 'w', so a decoder that reads past the text's end returns visible extra
        // characters.
        auto rec = [](QByteArray label8, QByteArray text) {
            label8 = label8.leftJustified(8, '\0', true);
            return (label8 + text).leftJustified(128, char(0x77), true);
        };
        // The explicit length 4 takes in the literal's closing 0, which is the text's end in the
        // record.
        QTest::newRow("padded label") << rec("AB     ", QByteArray("FA;", 4)) << "AB"
                                      << "FA;";
        QTest::newRow("eight characters") << rec("ABCDEFGH", QByteArray("T", 2)) << "ABCDEFGH"
                                          << "T";
        // 255 ends a field just as 0 does, so an erased record decodes as an empty macro and not
        // as 128 odd characters.
        QTest::newRow("erased") << QByteArray(128, char(0xff)) << ""
                                << "";
        QTest::newRow("255 ends the text") << rec("A", QByteArray("XY\xffZ", 4)) << "A"
                                           << "XY";
        QTest::newRow("blanks only") << rec("       ", QByteArray(1, '\0')) << ""
                                     << "";
        // 8 + 120 = 128: with no end byte, the end of the record itself has to stop the text.
        QTest::newRow("no end in the text") << rec("A", QByteArray(120, 'Q')) << "A" << QString(120, 'Q');
    }
    void decodeRecord() {
        QFETCH(QByteArray, record);
        QFETCH(QString, label);
        QFETCH(QString, text);
        const Macro m = RadioMacros::DecodeRecord(record);
        QCOMPARE(m.label, label);
        QCOMPARE(m.text, text);
    }

    // The whole string must be a single "Z6" reply with a digit. Two replies run together are
    // turned down even though each would pass alone.
    void z6ModeReply_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("kept");
        QTest::newRow("digit") << "Z61;" << true;
        QTest::newRow("hidden letter") << "Z6H;" << false;
        QTest::newRow("two replies") << "Z61;Z61;" << false;
        QTest::newRow("other command") << "FA7;" << false;
        QTest::newRow("empty") << "" << false;
    }
    void z6ModeReply() {
        QFETCH(QString, reply);
        QFETCH(bool, kept);
        QCOMPARE(RadioMacros::IsZ6ModeReply(reply), kept);
    }

    // ---- Block transfer (revision 3.83 on) ----

    void blockReadSendsFourBlocksAPage() {
        QVERIFY(startWith(460));
        QVector<Macro> got;
        QVector<int> done;
        RadioMacros::Hooks h;
        // Collects the per-macro callback; 16 calls are expected, one for each record, although
        // the radio is asked for two blocks per record.
        h.macroDone = [&](int i) { done << i; };
        const RadioMacros::Result r = RadioMacros::ReadBlocks(got, h);
        QVERIFY(r.failed.isEmpty());
        QCOMPARE(r.handled, 16);
        QCOMPARE(done.size(), 16);
        const QStringList sent = commandsOf(*f.radio);
        QCOMPARE(sent.size(), 32);
        // Page 117 is hex 75, and the four blocks start at 00, 40, 80 and C0, each 40 hex (64)
        // bytes long. The checksum follows: 75 + 00 + 40 = B5, and B5 + 4B = 100 hex.
        QCOMPARE(sent.mid(0, 4), (QStringList{"ER7500404B;", "ER7540400B;", "ER758040CB;", "ER75C0408B;"}));
        QCOMPARE(sent.mid(28, 4), (QStringList{"ER7C004044;", "ER7C404004;", "ER7C8040C4;", "ER7CC04084;"}));
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(got[i].label, QStringLiteral("OLD%1").arg(i + 1));
            QCOMPARE(got[i].text, QStringLiteral("OLDTEXT%1").arg(i + 1));
        }
    }

    void blockWriteStoresEveryRecordAndLeavesTheRest() {
        QVERIFY(startWith(460));
        QVector<Macro> m = sampleMacros();
        m[3].text = QString(56, 'a'); // 65-byte image: two pieces, the second the final 0
        const RadioMacros::Result r = RadioMacros::WriteBlocks(m, {});
        QVERIFY(r.failed.isEmpty());
        // Fifteen macros take one command each and macro 4 takes two: 15 + 2 = 17.
        QCOMPARE(commandsOf(*f.radio).size(), 17);
        for (int i = 0; i < 16; ++i) {
            const QByteArray rec = recordOf(*f.radio, i);
            const QByteArray image = RadioMacros::BlockImage(m[i]);
            QCOMPARE(rec.left(image.size()), image);
            // The 0xAA filler from putRecord must survive just past the image. This works because
            // the new images are longer than the old contents: 19 bytes against at most 18.
            if (image.size() < 128)
                QCOMPARE(quint8(rec.at(image.size())), quint8(0xAA)); // bytes after the end untouched
        }
        // What was written reads back as the upper-cased macros.
        QVector<Macro> back;
        QVERIFY(RadioMacros::ReadBlocks(back, {}).failed.isEmpty());
        QCOMPARE(back[3].text, QString(56, 'A'));
        QCOMPARE(back[9].label, QStringLiteral("M10"));
    }

    // A bank and offset lead to the macro index: (118 - 117) * 2 + 64 / 128 = 2, which is macro 3,
    // and 124 with 192 gives 14 + 1 = 15. A count of -1 refuses for good; a count of 2 lets the
    // third try through, so the transfer must then report no failure.
    void blockFaults_data() {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("times");
        QTest::addColumn<QVector<int>>("failed");
        QTest::newRow("read, second block of macro 3 refused") << false << 118 << 64 << -1 << QVector<int>{2};
        QTest::newRow("read, refused twice then answered") << false << 118 << 64 << 2 << QVector<int>{};
        QTest::newRow("read, last block refused") << false << 124 << 192 << -1 << QVector<int>{15};
        QTest::newRow("write, macro 3 refused") << true << 118 << 0 << -1 << QVector<int>{2};
        QTest::newRow("write, refused twice then taken") << true << 118 << 0 << 2 << QVector<int>{};
        QTest::newRow("write, macro 16 refused") << true << 124 << 128 << -1 << QVector<int>{15};
    }
    void blockFaults() {
        QFETCH(bool, writing);
        QFETCH(int, bank);
        QFETCH(int, offset);
        QFETCH(int, times);
        QFETCH(QVector<int>, failed);
        QVERIFY(startWith(460));
        f.radio->withRadio([&](SimRadio& r) {
            if (writing)
                refuseEepromBlock(r, bank, offset, times, "EW00000000;"); // a well-formed refusal
            else
                refuseEepromRead(r, bank, offset, times);
        });
        // For a read, the list starts with the sample macros, so an entry left alone ("M3") can be
        // told from one that was read ("OLD3").
        QVector<Macro> m = sampleMacros();
        const QVector<Macro> before = m;
        const RadioMacros::Result r =
            writing ? RadioMacros::WriteBlocks(m, {}) : RadioMacros::ReadBlocks(m, {});
        QCOMPARE(r.failed, failed);
        // A refusal is still an answer, so it must not be reported as a silent radio, and the
        // macros after the refused one are still handled.
        QVERIFY(!r.silent);
        for (int i = 0; i < 16; ++i) {
            if (writing) {
                // Each record is checked, not just the failed one: macro 4 shares page 118 with
                // macro 3 and must still be stored when macro 3 is refused.
                const bool stored = recordOf(*f.radio, i).startsWith(RadioMacros::BlockImage(before[i]));
                QCOMPARE(stored, !failed.contains(i));
            } else if (failed.contains(i)) {
                QCOMPARE(m[i].label, before[i].label); // an unread macro keeps what it had
                QCOMPARE(m[i].text, before[i].text);
            } else {
                QCOMPARE(m[i].label, QStringLiteral("OLD%1").arg(i + 1));
            }
        }
    }

    void blockReadOfARadioThatStopsAnswering() {
        QVERIFY(startWith(460));
        // The second block of page 118 (hex 76, offset 40) is the last one answered. It completes
        // macro 3; the next block, at offset 80, begins macro 4.
        f.radio->withRadio([](SimRadio& r) { stopAnsweringAfter(r, "ER7640"); });
        QVector<Macro> m = sampleMacros();
        const RadioMacros::Result r = RadioMacros::ReadBlocks(m, {});
        // Silence ends the whole transfer, unlike a refusal, so failed also lists the macros that
        // were never asked for.
        QVERIFY(r.silent);
        // Macro 3's record was whole before the radio fell silent; macro 4's was not.
        QCOMPARE(r.failed, (QVector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
        QCOMPARE(m[2].label, QStringLiteral("OLD3"));
        QCOMPARE(m[3].label, QStringLiteral("M4"));
        // It gave up on the silent block and sent nothing further.
        QCOMPARE(commandsOf(*f.radio).filter("ER7680").size(), 3);
        QCOMPARE(commandsOf(*f.radio).filter("ER77").size(), 0);
    }

    // The read asks about cancelling once a page: two checks pass, giving 2 * 4 = 8 commands. The
    // write asks once a macro: three pass, giving 3 commands, and macro 4 keeps its old record.
    void blockCancelStopsAtAPageOrAMacro_data() {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("checks");
        QTest::addColumn<int>("commands");
        QTest::newRow("read: pages 117 and 118 only") << false << 2 << 8;
        QTest::newRow("write: macros 1 to 3 only") << true << 3 << 3;
    }
    void blockCancelStopsAtAPageOrAMacro() {
        QFETCH(bool, writing);
        QFETCH(int, checks);
        QFETCH(int, commands);
        QVERIFY(startWith(460));
        int asked = 0;
        QVector<Macro> m = sampleMacros();
        const RadioMacros::Result r = writing ? RadioMacros::WriteBlocks(m, cancelAfter(checks, asked))
                                              : RadioMacros::ReadBlocks(m, cancelAfter(checks, asked));
        QVERIFY(r.cancelled);
        QCOMPARE(commandsOf(*f.radio).size(), commands);
        if (writing)
            QVERIFY(recordOf(*f.radio, 3).startsWith("OLD4"));
    }

    // ---- Single-byte transfer (below 3.83, in the hidden command mode) ----

    void byteReadUsesTheRecordRuleForEveryMacro() {
        // The radio has to be in the hidden mode already: the commands checked below are all
        // single-byte reads, so ReadBytes does not switch the mode itself.
        QVERIFY(startWith(350, true));
        QVector<Macro> got;
        const RadioMacros::Result r = RadioMacros::ReadBytes(got, {});
        QVERIFY(r.failed.isEmpty());
        const QStringList sent = commandsOf(*f.radio);
        // Labels first ("OLDn" and its end), then the texts ("OLDTEXTn" and its end).
        QCOMPARE(sent.mid(0, 5), (QStringList{"LDPR117.000;", "LDPR117.001;", "LDPR117.002;", "LDPR117.003;",
                                              "LDPR117.004;"}));
        QCOMPARE(sent.at(5), QStringLiteral("LDPR117.128;"));
        QVERIFY(sent.contains("LDPR124.128;"));
        QVERIFY(sent.contains("LDPR124.136;")); // text of macro 16 on its own page
        // The end byte of each field is read too, hence the + 1. Labels take 9 * 5 + 7 * 6 = 87
        // reads and texts 9 * 9 + 7 * 10 = 151, so 238 commands in all; one read past an end would
        // change the count.
        int labelBytes = 0, textBytes = 0;
        for (int i = 0; i < 16; ++i) {
            labelBytes += QStringLiteral("OLD%1").arg(i + 1).size() + 1;
            textBytes += QStringLiteral("OLDTEXT%1").arg(i + 1).size() + 1;
        }
        QCOMPARE(sent.size(), labelBytes + textBytes);
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(got[i].label, QStringLiteral("OLD%1").arg(i + 1));
            QCOMPARE(got[i].text, QStringLiteral("OLDTEXT%1").arg(i + 1));
        }
    }

    void byteLabelReadStopsAtRecordByteSeven() {
        QVERIFY(f.start([](SimRadio& r) {
            r.hiddenMode = true;
            for (int i = 0; i < 16; ++i)
                putRecord(r, i, "", "T");
            // Overwrites the end that putRecord left at byte 0, so all eight label bytes are
            // filled and the field's length has to stop the read.
            for (int k = 0; k < 8; ++k)
                r.eeprom[117][k] = 'A' + k; // no end among the label bytes
            r.eeprom[117][8] = 'T';
            r.eeprom[117][9] = 0;
        }));
        RadioFixture::setMain(350);
        QVector<Macro> got;
        QVERIFY(RadioMacros::ReadBytes(got, {}).failed.isEmpty());
        QCOMPARE(got[0].label, QStringLiteral("ABCDEFGH"));
        QCOMPARE(got[0].text, QStringLiteral("T"));
        // The eight label bytes are commands 1 to 8. The ninth must move on to another record,
        // since byte 8 already belongs to the text.
        QVERIFY(!commandsOf(*f.radio).mid(0, 9).contains("LDPR117.008;"));
    }

    void byteWriteWritesAndReadsBackEachByte() {
        QVERIFY(startWith(350, true));
        QVector<Macro> m = sampleMacros();
        m[0] = {QStringLiteral("AB"), QStringLiteral("x;")};
        QVERIFY(RadioMacros::WriteBytes(m, {}).failed.isEmpty());
        const QStringList sent = commandsOf(*f.radio);
        // Each write is followed by a read of the same address, which is how a byte that did not
        // take is noticed. The value is sent in decimal, 'A' as 065, and the label's end as 000.
        QCOMPARE(sent.mid(0, 6), (QStringList{"LDPW117.000.065;", "LDPR117.000;", "LDPW117.001.066;",
                                              "LDPR117.001;", "LDPW117.002.000;", "LDPR117.002;"}));
        const QByteArray rec0 = recordOf(*f.radio, 0);
        QCOMPARE(rec0.left(3), QByteArray("AB\0", 3));
        // The label is not padded here as it is in a block image: "AB" and its end are three
        // bytes, so the fourth byte of the old label stays. It does no harm to a reader, which
        // stops at the 0.
        QCOMPARE(quint8(rec0.at(3)), quint8('1'));       // old "OLD1" byte kept
        QCOMPARE(rec0.mid(8, 3), QByteArray("x;\0", 3)); // text as typed
        const QByteArray rec15 = recordOf(*f.radio, 15);
        QCOMPARE(rec15.left(4), QByteArray("M16\0", 4));
        QCOMPARE(rec15.mid(8, 11), QByteArray("FA7000015;\0", 11));
    }

    // Offset 129 is the second byte of macro 2's label and offset 9 the second byte of macro 9's
    // text. The old and new values differ there ('L' against '2' and 'A'), so the byte read back
    // cannot match by chance.
    void byteFaults_data() {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QVector<int>>("failed");
        QTest::newRow("write: a byte of macro 2's label does not take")
            << true << 117 << 129 << QVector<int>{1};
        QTest::newRow("write: a text byte of macro 9 does not take") << true << 121 << 9 << QVector<int>{8};
    }
    void byteFaults() {
        QFETCH(bool, writing);
        QFETCH(int, bank);
        QFETCH(int, offset);
        QFETCH(QVector<int>, failed);
        QVERIFY(startWith(350, true));
        f.radio->withRadio([&](SimRadio& r) { stickEepromByte(r, bank, offset); });
        QVector<Macro> m = sampleMacros();
        const RadioMacros::Result r = RadioMacros::WriteBytes(m, {});
        Q_UNUSED(writing);
        QCOMPARE(r.failed, failed);
        // The stuck byte was tried eleven times, then the macro was left.
        QCOMPARE(commandsOf(*f.radio)
                     .filter(QStringLiteral("LDPR%1.%2;").arg(bank).arg(offset, 3, 10, QLatin1Char('0')))
                     .size(),
                 11);
        // Macro 3 is in neither row's failed list, so its new label shows that giving up on one
        // macro does not hold back the others.
        const QByteArray rec = recordOf(*f.radio, 2);
        QVERIFY(rec.startsWith("M3\0"));
    }

    void byteReadOfALostReply() {
        QVERIFY(startWith(350, true));
        PtyRadio::Faults faults;
        // The count starts at 0, so 3 hits the reply for byte 117.003, the '1' of "OLD1". A byte
        // skipped instead of asked again would spoil the label checked below.
        faults.dropReplyN = 3; // the fourth reply never comes: that byte is asked again
        f.radio->setFaults(faults);
        QVector<Macro> got;
        const RadioMacros::Result r = RadioMacros::ReadBytes(got, {});
        QVERIFY(r.failed.isEmpty());
        QCOMPARE(got[0].label, QStringLiteral("OLD1"));
    }

    void byteCancelStopsAfterTheByte() {
        QVERIFY(startWith(350, true));
        int asked = 0;
        QVector<Macro> m = sampleMacros();
        // Two checks pass and the third cancels. Six commands are three write and read-back pairs,
        // so the check comes after a byte is finished and a stop never leaves one written but
        // unverified.
        const RadioMacros::Result r = RadioMacros::WriteBytes(m, cancelAfter(2, asked));
        QVERIFY(r.cancelled);
        // Two bytes, each written and read back, then the third and no more.
        QCOMPARE(commandsOf(*f.radio).size(), 6);
    }
};

// The Q_OBJECT class is declared in this .cpp, so its moc output is included below; without it the
// meta-object that lets Qt Test find the slots would be missing at link time.
QTEST_MAIN(TestRadioMacros)
#include "tst_radiomacros.moc"
