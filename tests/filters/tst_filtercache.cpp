// The filter cache against the simulated radio: the per-byte reads in their exact order and
// their failures, the block reads with every check of the reply, and both ways of applying
// changes, with the radio's EEPROM compared afterwards.

#include "FilterFixture.h"

#include "SimConfigFaults.h"
#include "filters/FilterApply.h"
#include "filters/FilterCache.h"

using namespace FilterFixture;

namespace {
// Builds the hidden-mode read command as the radio receives it, with page and offset as three
// zero-padded decimal digits: page 3, offset 5 gives "LDPR003.005;". An offset written in hex at
// the call comes out in decimal, so 0x2D appears as 045.
QString ldpr(int page, int offset) {
    return QStringLiteral("LDPR%1.%2;")
        .arg(page, 3, 10, QLatin1Char('0'))
        .arg(offset, 3, 10, QLatin1Char('0'));
}

// What an editor showing the cache for receiver r would show.
FilterView viewOfCache(int r) {
    // Starting point for the apply tests: an unedited copy of the cache, in which a test alters
    // single fields while the rest still compares equal. Receiver r must have been read first,
    // because GetFilter gives null for a slot that no read has filled.
    FilterView v;
    v.receiver = r;
    for (int k = 0; k < 5; ++k) {
        const XtalFilter* f = RadioState::GetFilter(r, k);
        v.bandwidth[k] = f->GetBandwidth();
        v.offset[k] = f->GetFrequencyOffset();
        v.loss[k] = f->GetLossCompensation();
        for (int m = 0; m < 6; ++m)
            v.enable[k][m] = RadioState::GetFilterMap(r, m)->IsEnabled(k);
    }
    // One EEPROM byte (page 0, 0x2D) serves LSB, USB and data, so the LSB entry stands for all
    // three here.
    v.txCW = RadioState::GetTxFilter(Globals::ModeCW);
    v.txSSB = RadioState::GetTxFilter(Globals::ModeLSB);
    v.txAM = RadioState::GetTxFilter(Globals::ModeAM);
    return v;
}

// Drops the commands around the byte reads, such as Z6H; and AI0;, so that the read order can be
// compared alone. Repeats stay in, because reading a byte twice is part of what is checked.
QStringList readsOf(PtyRadio& radio) {
    QStringList out;
    for (const QString& c : commandsOf(radio))
        if (c.startsWith(QLatin1String("LDPR")))
            out << c;
    return out;
}
} // namespace

// Each test starts the simulated radio at a revision that decides how ApplyChanges works: 382 for
// the per-byte commands (LDPR, LDPW), 383 for the checksummed blocks (ER, EW). It then reads or
// applies filters and compares the commands the radio received, its EEPROM and the cache in
// RadioState. That cache is static and outlives a test, so both start() and cleanup() empty it.
class TestFilterCache : public QObject {
    Q_OBJECT
    RadioFixture f;

private slots:
    // QtTest runs this after every test function and data row, failed ones included, so a failure
    // cannot leave its radio or its cached records to the next case.
    void cleanup() {
        f.stop();
        RadioState::ClearFilterCache();
    }

    // The sub receiver's bytes lie at 5 + k (bandwidth), 15 + k (offset) and 37 + k (gain), with
    // its six maps from 26. That is 5 x 3 + 6 = 21 bytes and, read twice each, 42 commands.
    void perByteReadsInOrder() {
        QVERIFY(start(f, 382));
        QVERIFY(RadioState::ReadFilters(Globals::SubReceiver));
        QStringList expected;
        for (int k = 0; k < 5; ++k)
            for (int offset : {5 + k, 15 + k, 37 + k})
                expected << ldpr(3, offset) << ldpr(3, offset); // every byte read twice and compared
        for (int m = 0; m < 6; ++m)
            expected << ldpr(3, 26 + m) << ldpr(3, 26 + m);
        QCOMPARE(readsOf(*f.radio), expected);
        // The closing commands may still be on their way when ReadFilters returns. The list is
        // taken after the radio has them, or the check of its last two entries could look at too
        // short a list.
        QVERIFY(f.radio->waitForReceived("Z60;AI0;", 2000));
        const QStringList all = commandsOf(*f.radio);
        QCOMPARE(all.first(), QStringLiteral("Z6H;"));
        QCOMPARE(all.mid(all.size() - 2), QStringList({"Z60;", "AI0;"}));
        // Byte 16 is 0xF6, which is -10 as a signed byte; at 10 Hz a step that makes -100 Hz.
        QCOMPARE(RadioState::GetFilter(1, 1)->GetFrequencyOffset(), -100);
        QCOMPARE(RadioState::GetFilter(1, 1)->GetLossCompensation(), 6);
        // This slot is empty (bandwidth 0) and valid all the same: the flag tells that the bytes
        // were read, not that a filter is fitted.
        QVERIFY(RadioState::GetFilter(1, 4)->m_bValid);
        QVERIFY(RadioState::GetFilterMap(1, Globals::ModeFM)->m_bValid);
        QVERIFY(!RadioState::HasFilterRecords(0));

        f.radio->clearReceived();
        // The modes take entries 0 to 5. The marker in entry 6 shows that the transmit read does
        // not touch what lies behind them.
        RadioState::m_abTxFilter[6] = 99;
        QVERIFY(RadioState::ReadTxFilters());
        // Byte 0x2D is fetched anew for LSB, USB and data, and each fetch reads twice, hence six
        // equal commands between the pairs for CW and AM. FM has no read here; its entry is 0.
        QCOMPARE(readsOf(*f.radio),
                 QStringList({ldpr(0, 0x26), ldpr(0, 0x26), ldpr(0, 0x2D), ldpr(0, 0x2D), ldpr(0, 0x2D),
                              ldpr(0, 0x2D), ldpr(0, 0x2D), ldpr(0, 0x2D), ldpr(0, 0x5C), ldpr(0, 0x5C)}));
        QCOMPARE(int(RadioState::GetTxFilter(Globals::ModeUSB)), int(TxSsb));
        QCOMPARE(int(RadioState::GetTxFilter(Globals::ModeData)), int(TxSsb));
        QCOMPARE(int(RadioState::GetTxFilter(Globals::ModeAM)), int(TxAm));
        QCOMPARE(int(RadioState::GetTxFilter(Globals::ModeFM)), 0);
        QCOMPARE(int(RadioState::m_abTxFilter[6]), 99);
    }

    // Byte 12 is 10 + 2, the offset of the third main filter. The failure ends the loop over the
    // filters: the third has a record that is not valid, the fourth has none. The maps are a
    // separate step that still runs, although the call as a whole reports failure.
    void perByteReadStopsAtTheFailedFilter() {
        QVERIFY(start(f, 382));
        f.radio->withRadio([](SimRadio& r) { unreadableByte(r, 3, 12); }); // offset of main filter 3
        QVERIFY(!RadioState::ReadFilters(Globals::MainReceiver));
        QVERIFY(RadioState::GetFilter(0, 1)->m_bValid);
        QVERIFY(!RadioState::GetFilter(0, 2)->m_bValid);
        QVERIFY(!RadioState::GetFilter(0, 3)); // never reached
        const QStringList reads = readsOf(*f.radio);
        QVERIFY(!reads.contains(ldpr(3, 32 + 2))); // no loss byte after the failed offset
        QVERIFY(!reads.contains(ldpr(3, 3)));
        QVERIFY(reads.contains(ldpr(3, 25))); // the maps are read all the same
        QVERIFY(RadioState::GetFilterMap(0, Globals::ModeFM)->m_bValid);
        QVERIFY(f.radio->waitForReceived("Z60;AI0;", 2000)); // the hidden mode is left
    }

    // One command fetches all 42 bytes. Its check byte brings the sum to a multiple of 256: 0x03 +
    // 0x00 + 0x2A + 0xD3 = 0x100. The reply is 8 characters of header, 84 of data, 2 of check and
    // the semicolon, 95 in all.
    void blockReadFillsBothReceivers() {
        QVERIFY(start(f, 383));
        QVERIFY(FilterBlocks::ReadFilterBlock());
        QCOMPARE(commandsOf(*f.radio), QStringList{QStringLiteral("ER03002AD3;")});
        const QByteArray reply = f.radio->sentBytes();
        QCOMPARE(reply.size(), 95);
        QVERIFY(reply.startsWith("ER03002A"));
        QCOMPARE(FilterBlocks::BuildFilterBlock(), fixtureBlock());
        QCOMPARE(RadioState::GetFilter(1, 1)->GetFrequencyOffset(), -100); // byte F6
        // The bandwidth byte counts 50 Hz steps except at its top, where 255 means 13000 Hz and
        // not 12750. The valid flags stay false after a block read, so they cannot tell whether
        // one has filled the cache.
        QCOMPARE(RadioState::GetFilter(0, 0)->GetBandwidth(), 13000);
        QVERIFY(!RadioState::GetFilter(0, 0)->m_bValid);
        QVERIFY(!RadioState::GetFilterMap(0, 0)->m_bValid);
    }

    // The rows are built from a correct reply, each spoiled in its own way. The second % 256 in
    // the check byte matters when the sum is already a multiple of 256: 256 - 0 would otherwise
    // give three hex digits.
    void invalidBlockRepliesChangeNothing_data() {
        QTest::addColumn<QByteArray>("reply");
        QByteArray good = "ER03002A";
        int sum = 3 + 0 + 42;
        for (int i = 0; i < 42; ++i) {
            good += QByteArray::number(Block[i], 16).rightJustified(2, '0').toUpper();
            sum += Block[i];
        }
        const QByteArray check =
            QByteArray::number((256 - sum % 256) % 256, 16).rightJustified(2, '0').toUpper();
        QByteArray badSum = good + check + ";";
        // The first data byte is FF, so its low digit becomes 0. Length and digits remain valid
        // and the sum alone is wrong, by 15.
        badSum[9] = badSum[9] == '0' ? '1' : '0';
        QTest::newRow("checksum") << badSum;
        QTest::newRow("other offset") << QByteArray("ER03012A" + good.mid(8) + check + ";");
        QTest::newRow("short") << QByteArray("ER03002A00;");
        QByteArray nonHex = good + check + ";";
        nonHex[8] = 'G';
        QTest::newRow("non-hex digit") << nonHex;
        QTest::newRow("refusal") << QByteArray("?;");
    }
    void invalidBlockRepliesChangeNothing() {
        QFETCH(QByteArray, reply);
        QVERIFY(start(f, 383));
        f.radio->withRadio([&](SimRadio& r) { refuseEepromRead(r, 3, 0, -1, reply); });
        // A record planted before the read. Finding the same pointer and value afterwards, and
        // still no record in the next slot, shows that the reply is checked in full before the
        // cache is touched.
        auto earlier = std::make_shared<XtalFilter>();
        earlier->m_bBandwidth = 7;
        RadioState::m_aFilter[0][0] = earlier;
        QVERIFY(!FilterBlocks::ReadFilterBlock());
        QCOMPARE(RadioState::GetFilter(0, 0), earlier.get());
        QCOMPARE(int(earlier->m_bBandwidth), 7);
        QVERIFY(!RadioState::GetFilter(0, 1));
    }

    void silentRadioLeavesTheCacheAsItWas() {
        QVERIFY(start(f, 383));
        QVERIFY(FilterBlocks::ReadFilterBlock());
        XtalFilter* const earlier = RadioState::GetFilter(1, 4);
        PtyRadio::Faults silent;
        silent.silent = true;
        f.radio->setFaults(silent);
        QVERIFY(!FilterBlocks::ReadFilterBlock());
        QVERIFY(!FilterBlocks::ReadTxFilterBlocks());
        QCOMPARE(RadioState::GetFilter(1, 4), earlier);
        QCOMPARE(FilterBlocks::BuildFilterBlock(), fixtureBlock());
        // A write the radio never acknowledges is not taken for done either.
        FilterView v;
        v.receiver = Globals::SubReceiver;
        v.bandwidth[0] = 2700;
        bool changed = false;
        QString failure;
        QVERIFY(!FilterApply::ApplyChanges(v, changed, failure));
        QCOMPARE(FilterBlocks::BuildFilterBlock(), fixtureBlock());
    }

    void nonHexDigitFailsEvenWithAGoodSum() {
        // "0G" read as 0x00 by a lax reader: make the sum right for that reading.
        QByteArray body = "ER030001";
        const QByteArray reply = body + "0G" + "FC;"; // 3 + 0 + 1 + 0 + 0xFC = 256
        QVERIFY(!SaveRestoreZ6Config::ParseResponse(3, 1, 0, QStringLiteral("ER030001FC;"),
                                                    QString::fromLatin1(reply)));
        // The same reply with its data byte intact and in lower case is accepted, so the refusal
        // above is due to the digit G and not to the sum or the length.
        QVERIFY(SaveRestoreZ6Config::ParseResponse(3, 1, 0, QStringLiteral("ER030001FC;"),
                                                   QStringLiteral("er03000100fc;")));
    }

    // Byte 0x2D is refused while its neighbours answer. The call reports failure, yet CW and AM
    // are taken, LSB keeps its earlier 4, and FM goes from 3 to 0 without depending on a read.
    void transmitBytesAreIndependent() {
        QVERIFY(start(f, 383));
        RadioState::m_abTxFilter[Globals::ModeLSB] = RadioState::m_abTxFilter[Globals::ModeUSB] = 4;
        RadioState::m_abTxFilter[Globals::ModeFM] = 3;
        f.radio->withRadio([](SimRadio& r) { refuseEepromRead(r, 0, 0x2D); });
        QVERIFY(!FilterBlocks::ReadTxFilterBlocks());
        QCOMPARE(int(RadioState::GetTxFilter(Globals::ModeLSB)), 4);
        QCOMPARE(int(RadioState::GetTxFilter(Globals::ModeCW)), int(TxCw));
        QCOMPARE(int(RadioState::GetTxFilter(Globals::ModeAM)), int(TxAm));
        QCOMPARE(int(RadioState::GetTxFilter(Globals::ModeFM)), 0);
        QVERIFY(commandsOf(*f.radio).contains(QStringLiteral("ER002601D9;")));
    }

    // Fixes the order of a block apply: filter block, SSB, CW and AM bytes, then the read-back of
    // all four, then the reset. The CW and AM bytes are sent although only SSB was edited.
    void blockApplyWritesTheWholeBlockAndResets() {
        QVERIFY(start(f, 383));
        QVERIFY(FilterBlocks::ReadFilterBlock());
        QVERIFY(FilterBlocks::ReadTxFilterBlocks());
        XtalFilter* const cached = RadioState::GetFilter(0, 0);
        FilterView v = viewOfCache(Globals::MainReceiver);
        // The lowest offset a signed byte can hold: -1280 Hz / 10 = -128, stored as 0x80 in byte
        // 10.
        v.offset[0] = -1280;
        v.txSSB = 1;
        v.enable[0][Globals::ModeFM] = false; // FM map 0xA1 -> 0xA0: bits 5 and 7 stay
        f.radio->clearReceived();
        bool changed = false;
        QString failure;
        QVERIFY2(FilterApply::ApplyChanges(v, changed, failure), qPrintable(failure));
        QVERIFY(changed);
        QByteArray expected = fixtureBlock();
        expected[10] = char(0x80);
        expected[25] = char(0xA0);
        QCOMPARE(page3(*f.radio), expected);
        QCOMPARE(int(eeprom(*f.radio, 0, 0x2D)), 1);
        const QStringList sent = commandsOf(*f.radio);
        QCOMPARE(sent.at(0).size(), 95);
        QCOMPARE(sent.at(1), QStringLiteral("EW002D0101D1;"));
        QVERIFY(sent.at(2).startsWith(QLatin1String("EW002601")));
        QVERIFY(sent.at(3).startsWith(QLatin1String("EW005C01")));
        // Every block written is read back before the reset.
        QCOMPARE(sent.mid(4, 4), QStringList({"ER03002AD3;", "ER002D01D2;", "ER002601D9;", "ER005C01A3;"}));
        QCOMPARE(sent.at(8), QStringLiteral("LDD20000;"));
        QCOMPARE(restarts(*f.radio), 1);
        // The cache holds the written values in the same objects.
        QCOMPARE(RadioState::GetFilter(0, 0), cached);
        QCOMPARE(cached->GetFrequencyOffset(), -1280);
        QCOMPARE(int(RadioState::GetTxFilter(Globals::ModeData)), 1);
        QCOMPARE(FilterBlocks::BuildFilterBlock(), expected);
    }

    // The block covers both receivers, so an edit of the sub receiver also sends the main half,
    // taken from the cache. Both halves must therefore be loaded before an apply. Byte 41 is 37 +
    // 4, the gain of the fifth sub filter.
    void blockApplyOfTheSubReceiverSendsTheCachedRest() {
        QVERIFY(start(f, 383));
        QVERIFY(FilterBlocks::ReadFilterBlock());
        QVERIFY(FilterBlocks::ReadTxFilterBlocks());
        FilterView v = viewOfCache(Globals::SubReceiver);
        v.loss[4] = 8;
        bool changed = false;
        QString failure;
        QVERIFY(FilterApply::ApplyChanges(v, changed, failure));
        QByteArray expected = fixtureBlock();
        expected[41] = 8;
        QCOMPARE(page3(*f.radio), expected);
        QCOMPARE(commandsOf(*f.radio).filter(QStringLiteral("EW00")).size(), 3);
    }

    void nothingChangedSendsNothing() {
        QVERIFY(start(f, 383));
        QVERIFY(FilterBlocks::ReadFilterBlock());
        QVERIFY(FilterBlocks::ReadTxFilterBlocks());
        f.radio->clearReceived();
        // Starts out true so that the check below proves that ApplyChanges sets it to false
        // itself.
        bool changed = true;
        QString failure;
        QVERIFY(FilterApply::ApplyChanges(viewOfCache(0), changed, failure));
        QVERIFY(!changed);
        QVERIFY(f.radio->receivedBytes().isEmpty());
    }

    // The rows follow the order of writing: refused at the first block, in the middle and at the
    // end. In the later two, blocks already accepted have to be put back.
    void refusedBlockWriteCommitsNothing_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("offset");
        QTest::newRow("filter block") << 3 << 0;
        QTest::newRow("CW byte, after the block and SSB") << 0 << 0x26;
        QTest::newRow("AM byte, the last") << 0 << 0x5C;
    }
    void refusedBlockWriteCommitsNothing() {
        QFETCH(int, page);
        QFETCH(int, offset);
        QVERIFY(start(f, 383));
        QVERIFY(FilterBlocks::ReadFilterBlock());
        QVERIFY(FilterBlocks::ReadTxFilterBlocks());
        // Refused only while new values go out: putting back the earlier ones succeeds.
        f.radio->withRadio([&](SimRadio& r) { refuseEepromBlock(r, page, offset, 3, "EW?;"); });
        FilterView v = viewOfCache(0);
        v.bandwidth[4] = 800;
        v.txSSB = 1;
        v.txCW = 1; // a byte the radio already holds would read back as taken
        v.txAM = 0;
        bool changed = false;
        QString failure;
        QVERIFY(!FilterApply::ApplyChanges(v, changed, failure));
        QVERIFY(!failure.isEmpty());
        QCOMPARE(FilterBlocks::BuildFilterBlock(), fixtureBlock()); // nothing committed
        QCOMPARE(int(RadioState::GetTxFilter(Globals::ModeLSB)), int(TxSsb));
        // The radio holds what it held before.
        QCOMPARE(page3(*f.radio), fixtureBlock());
        QCOMPARE(int(eeprom(*f.radio, 0, 0x2D)), int(TxSsb));
        QCOMPARE(int(eeprom(*f.radio, 0, 0x5C)), int(TxAm));
    }

    // The edits become 2400 / 50 = 48 in byte 3, map 0xB1 = 177 in byte 20 + 5, and CW byte 0x26,
    // which is 38 in decimal. Nothing else is written.
    void perByteApplyWritesOnlyChangedBytes() {
        QVERIFY(start(f, 382));
        QVERIFY(RadioState::ReadFilters(0));
        QVERIFY(RadioState::ReadTxFilters());
        FilterView v = viewOfCache(0);
        v.bandwidth[3] = 2400;
        v.enable[4][Globals::ModeFM] = true; // FM map 0xA1 -> 0xB1
        v.txCW = 1;
        f.radio->clearReceived();
        bool changed = false;
        QString failure;
        QVERIFY2(FilterApply::ApplyChanges(v, changed, failure), qPrintable(failure));
        const QStringList writes = commandsOf(*f.radio).filter(QStringLiteral("LDPW"));
        QCOMPARE(writes, QStringList({"LDPW003.003.048;", "LDPW003.025.177;", "LDPW000.038.001;"}));
        // One stay in the hidden mode for the whole write, then the reset (the refresh reads on).
        QStringList sent = commandsOf(*f.radio);
        sent = sent.mid(0, sent.indexOf(QStringLiteral("LDD20000;")));
        QCOMPARE(sent.filter(QStringLiteral("Z6H;")).size(), 1);
        QCOMPARE(restarts(*f.radio), 1);
        QCOMPARE(int(RadioState::GetTxFilter(Globals::ModeCW)), 1);
    }

    // Edits are applied filter by filter, and byte 12 does not take its new value. What came
    // before it stays written, what comes after is not sent, and the cache returns to -250 Hz for
    // that filter. As the radio did change, changed is true and the reset still follows.
    void perByteWriteFailurePutsTheByteBack() {
        QVERIFY(start(f, 382));
        QVERIFY(RadioState::ReadFilters(0));
        QVERIFY(RadioState::ReadTxFilters());
        f.radio->withRadio([](SimRadio& r) { stickEepromByte(r, 3, 12); }); // offset of filter 3
        FilterView v = viewOfCache(0);
        v.loss[0] = 5;
        v.offset[1] = -100;
        v.offset[2] = -200;
        v.loss[2] = 7;
        v.loss[4] = 8;
        bool changed = false;
        QString failure;
        QVERIFY(!FilterApply::ApplyChanges(v, changed, failure));
        QVERIFY(changed);
        QCOMPARE(int(eeprom(*f.radio, 3, 32)), 5); // written before the failure
        QCOMPARE(int(qint8(eeprom(*f.radio, 3, 11))), -10);
        QCOMPARE(RadioState::GetFilter(0, 2)->GetFrequencyOffset(), -250); // put back
        QCOMPARE(int(eeprom(*f.radio, 3, 34)), 2);                         // not applied after it
        QCOMPARE(int(eeprom(*f.radio, 3, 36)), 4);
        QCOMPARE(RadioState::GetFilter(0, 4)->GetLossCompensation(), 4);
        QCOMPARE(restarts(*f.radio), 1); // what was written is taken up
    }

    // FM has no transmit byte: the call succeeds and the hidden mode is entered and left with no
    // write in between. USB writes the shared SSB byte, 0x2D, which is 45 in decimal.
    void transmitByteWrites() {
        QVERIFY(start(f, 382));
        QVERIFY(RadioState::WriteTxFilter(Globals::ModeFM, 3));
        QVERIFY(f.radio->waitForReceived("AI0;", 2000));
        QCOMPARE(commandsOf(*f.radio), QStringList({"Z6H;", "Z60;", "AI0;"}));
        QVERIFY(RadioState::WriteTxFilter(Globals::ModeUSB, 4));
        QVERIFY(f.radio->waitForReceived("AI0;Z6H;LDPW000.045.004;Z60;AI0;", 2000));
        QCOMPARE(int(eeprom(*f.radio, 0, 0x2D)), 4);
    }
};

// No widget is used here, so a QCoreApplication without a GUI platform is enough.
QTEST_GUILESS_MAIN(TestFilterCache)
#include "tst_filtercache.moc"
