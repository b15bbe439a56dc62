// What the crystal filter apply tells against what the radio holds, on both transports: a
// block kept behind damaged acknowledgements is written, a lost byte write is found by its
// read-back and sent again, a put-back covers the failing block and is told as refused when
// the radio refused it, a write the radio took but whose restart it never answered is told
// as written and unconfirmed, and the cache follows the radio so that Apply again writes
// what is still pending.

#include "FilterFixture.h"

#include "SimConfigFaults.h"
#include "filters/FilterApply.h"
#include "filters/FilterCache.h"

#include <functional>

using namespace FilterFixture;
using EepromWriter::Outcome;

using RadioSetup = std::function<void(SimRadio&)>;
Q_DECLARE_METATYPE(RadioSetup)
Q_DECLARE_METATYPE(EepromWriter::Outcome)

namespace {

// The three edits of every case: filter 1's gain 0 -> 5 dB (page 3 offset 32), filter 4's
// bandwidth 1.80 -> 2.40 kHz (offset 3, code 48), Tx AM filter 2 -> 1 (page 0 offset 0x5C).
// The per-byte path writes them in that order.
constexpr int GainOffset = 32, BandwidthOffset = 3;
constexpr quint8 NewGain = 5, NewBandwidth = 48, NewTxAm = 0;

FilterView editedView() {
    FilterView v;
    v.receiver = Globals::MainReceiver;
    for (int k = 0; k < 5; ++k) {
        const XtalFilter* f = RadioState::GetFilter(v.receiver, k);
        v.bandwidth[k] = f->GetBandwidth();
        v.offset[k] = f->GetFrequencyOffset();
        v.loss[k] = f->GetLossCompensation();
        for (int m = 0; m < 6; ++m)
            v.enable[k][m] = RadioState::GetFilterMap(v.receiver, m)->IsEnabled(k);
    }
    v.txCW = RadioState::GetTxFilter(Globals::ModeCW);
    v.txSSB = RadioState::GetTxFilter(Globals::ModeLSB);
    v.txAM = RadioState::GetTxFilter(Globals::ModeAM);
    v.loss[0] = NewGain;
    v.bandwidth[3] = NewBandwidth * 50;
    v.txAM = NewTxAm;
    return v;
}

} // namespace

class TestFilterWrite : public QObject {
    Q_OBJECT
    RadioFixture f;

    bool readCache(bool blocks) {
        if (blocks)
            return FilterBlocks::ReadFilterBlock() && FilterBlocks::ReadTxFilterBlocks();
        return RadioState::ReadFilters(0) && RadioState::ReadTxFilters();
    }

private slots:
    void cleanup() { RadioState::ClearFilterCache(); }

    // The fault is set up after the cache was read. `holds`: which of the three edits the
    // radio holds afterwards ("gain", "bandwidth", "tx"); the cache must hold the same.
    // `line` is a part of the status line and `notLine` what it must not say (a write-back
    // claimed that the radio refused). When `again` is set, a second apply with the same
    // values must complete the write.
    void applyOutcome_data() {
        QTest::addColumn<int>("revision");
        QTest::addColumn<RadioSetup>("fault");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QStringList>("holds");
        QTest::addColumn<QString>("failure"); // a part of the failure text
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("notLine");
        QTest::addColumn<bool>("again");
        const QStringList all{"gain", "bandwidth", "tx"}, none;

        QTest::newRow("blocks: every acknowledgement damaged, the radio kept the block")
            << 460 << RadioSetup([](SimRadio& r) { damageEepromAck(r, 3, 0); }) << true << Outcome::Written
            << all << ""
            << ""
            << "" << false;
        QTest::newRow("blocks: kept, but not read back: put back with the failing block")
            << 460 << RadioSetup([](SimRadio& r) { refuseEepromRead(r, 3, 0, 6); }) << false
            << Outcome::NotWritten << none << "the earlier values were written back"
            << "Crystal filters not updated: "
            << "refused" << true;
        QTest::newRow("blocks: a transmit byte refused, the write-back taken")
            << 460 << RadioSetup([](SimRadio& r) { refuseEepromBlock(r, 0, 0x5C, 3); }) << false
            << Outcome::NotWritten << none << "transmit filter byte 5c"
            << "Crystal filters not updated: the Z6 did not take the transmit filter byte 5c; the earlier "
               "values were written back."
            << "refused" << true;
        QTest::newRow("blocks: the filter block refused, and its write-back too: it holds what it held")
            << 460 << RadioSetup([](SimRadio& r) { refuseEepromBlock(r, 3, 0); }) << false
            << Outcome::NotWritten << none << "the Z6 did not take the filter block"
            << "Crystal filters not updated: the Z6 did not take the filter block; it refused the "
               "write-back of the earlier values too, so it holds what it held."
            << "written back" << false;
        QTest::newRow("blocks: a transmit byte refused, the filter block's write-back refused")
            << 460 << RadioSetup([](SimRadio& r) {
                   refuseEepromBlock(r, 0, 0x5C);
                   refuseEepromBlockAfter(r, 3, 0, 1);
               })
            << false << Outcome::MayBePartial << QStringList{"gain", "bandwidth"} << "transmit filter byte 5c"
            << "Crystal filters may be only partly updated: the Z6 did not take the transmit filter byte "
               "5c; it refused the write-back of the earlier values too."
            << "written back" << false;
        QTest::newRow("blocks: written and acknowledged, silent after the restart")
            << 460 << RadioSetup([](SimRadio& r) { stopAnsweringAfter(r, "LDD20000"); }) << false
            << Outcome::Written << all << "restart"
            << "Crystal filters written and acknowledged (the Z6 read them back as written), but not "
               "confirmed after the restart: the Z6 did not answer after it restarted to take them up."
            << "not updated" << false;
        QTest::newRow("bytes: written and read back, silent after the restart")
            << 382 << RadioSetup([](SimRadio& r) { stopAnsweringAfter(r, "LDD20000"); }) << false
            << Outcome::Written << all << "restart"
            << "Crystal filters written and acknowledged (the Z6 read them back as written), but not "
               "confirmed after the restart"
            << "not updated" << false;
        QTest::newRow("bytes: one byte of a write lost on the line, sent again")
            << 382 << RadioSetup([](SimRadio& r) { loseByteOfCommand(r, "LDPW003.003", 1); }) << true
            << Outcome::Written << all << ""
            << ""
            << "" << false;
        QTest::newRow("bytes: every write of the first byte lost")
            << 382 << RadioSetup([](SimRadio& r) { loseByteOfCommand(r, "LDPW003.032", 3); }) << false
            << Outcome::NotWritten << none << "gain of filter 1"
            << "Crystal filters not updated: "
            << "written back" << true;
        QTest::newRow("bytes: the second byte lost, the first kept")
            << 382 << RadioSetup([](SimRadio& r) { loseByteOfCommand(r, "LDPW003.003", 3); }) << false
            << Outcome::MayBePartial << QStringList{"gain"} << "bandwidth of filter 4"
            << "Crystal filters may be only partly updated: "
            << "written back" << true;
    }

    void applyOutcome() {
        QFETCH(int, revision);
        QFETCH(RadioSetup, fault);
        QFETCH(bool, ok);
        QFETCH(Outcome, outcome);
        QFETCH(QStringList, holds);
        QFETCH(QString, failure);
        QFETCH(QString, line);
        QFETCH(QString, notLine);
        QFETCH(bool, again);
        const bool blocks = revision >= 383;
        QVERIFY(start(f, revision));
        QVERIFY(readCache(blocks));
        f.radio->withRadio(fault);

        const FilterView v = editedView();
        bool changed = false;
        QString why;
        Outcome got = Outcome::Written;
        QCOMPARE(FilterApply::ApplyChanges(v, changed, why, &got), ok);
        QVERIFY(changed);
        QCOMPARE(got, outcome);
        QVERIFY2(why.contains(failure), qPrintable(why));

        QCOMPARE(eeprom(*f.radio, 3, GainOffset), holds.contains("gain") ? NewGain : Block[GainOffset]);
        QCOMPARE(eeprom(*f.radio, 3, BandwidthOffset),
                 holds.contains("bandwidth") ? NewBandwidth : Block[BandwidthOffset]);
        QCOMPARE(eeprom(*f.radio, 0, 0x5C), holds.contains("tx") ? NewTxAm : TxAm);
        // The cache says what the radio holds, so the editor shows what is still pending.
        QCOMPARE(RadioState::GetFilter(0, 0)->m_cLossCompensation, eeprom(*f.radio, 3, GainOffset));
        QCOMPARE(RadioState::GetFilter(0, 3)->m_bBandwidth, eeprom(*f.radio, 3, BandwidthOffset));
        QCOMPARE(RadioState::GetTxFilter(Globals::ModeAM), eeprom(*f.radio, 0, 0x5C));
        // The radio takes up a changed EEPROM, and only then.
        QCOMPARE(restarts(*f.radio), outcome == Outcome::NotWritten ? 0 : 1);
        // (The refresh after the reset passes through the hidden mode too: its leave may
        // still be on its way.)
        QTRY_VERIFY_WITH_TIMEOUT(!f.radio->withRadio([](SimRadio& r) { return r.hiddenMode; }), 2000);

        if (!ok) {
            const QString said = FilterApply::FailureLine(why, got);
            QVERIFY2(said.contains(line), qPrintable(said));
            QVERIFY2(!said.contains(notLine), qPrintable(said));
        }
        if (again) {
            QString why2;
            QVERIFY2(FilterApply::ApplyChanges(v, changed, why2), qPrintable(why2));
            QCOMPARE(eeprom(*f.radio, 3, GainOffset), NewGain);
            QCOMPARE(eeprom(*f.radio, 3, BandwidthOffset), NewBandwidth);
            QCOMPARE(eeprom(*f.radio, 0, 0x5C), NewTxAm);
        }
    }
};

QTEST_GUILESS_MAIN(TestFilterWrite)
#include "tst_filterwrite.moc"
