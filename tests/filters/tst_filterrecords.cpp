// The crystal-filter records and what the editor's fields show and read, without a radio:
// code conversions and limits, the map bits, the page-3 address map, the field texts with
// their exact decimal reading, the arrow steps and the focus-loss limits, and the radio's
// four rules as a table.

#include "filters/FilterRules.h"
#include "filters/FilterValues.h"
#include "filters/XtalFilter.h"

#include <QSet>
#include <QTest>

using FilterValues::Row;
// Row and FilterView travel through addColumn, newRow and QFETCH as QVariant values, which needs
// them registered as metatypes here, at global scope and ahead of the test class.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(FilterView)

namespace {
// The fixture's main receiver as the editor shows it: 13.00, 6.00, 2.70, 1.80, 0.50 kHz,
// CW and SSB on filter 3, AM on filter 2, every slot used by some mode.
FilterView goodMain() {
    FilterView v;
    const int bw[5] = {13000, 6000, 2700, 1800, 500};
    for (int k = 0; k < 5; ++k) {
        v.bandwidth[k] = bw[k];
        // Each slot has a width above zero and a mode that uses it, so a rules row can reach the
        // empty-slot rule just by setting one bandwidth to 0.
        v.enable[k][Globals::ModeCW] = true;
    }
    // Transmit choices are indexes from 0: 2 selects the 2700 Hz entry and 1 the 6000 Hz entry.
    v.txCW = v.txSSB = 2;
    v.txAM = 1;
    return v;
}
} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first, then repeats the test once per row. A pair must therefore keep matching names, and the
// QFETCH names must match the column names and types.
class TestFilterRecords : public QObject {
    Q_OBJECT

private slots:
    // The code counts 50 Hz steps and drops the remainder: 2725 / 50 gives 54, which reads back as
    // 2700. The top code is special, since 255 reads back as 13000 and not 12750. So 12750 and
    // 13000 share it, while 12749 falls to 254 and 12700. Refused rows expect the preset 77, read
    // back as 77 * 50 = 3850.
    void bandwidthCodes_data() {
        QTest::addColumn<int>("hz");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("readBack");
        QTest::newRow("13000") << 13000 << true << 255 << 13000;
        QTest::newRow("12750") << 12750 << true << 255 << 13000;
        QTest::newRow("12749") << 12749 << true << 254 << 12700;
        QTest::newRow("2725 not rounded") << 2725 << true << 54 << 2700;
        QTest::newRow("0 empty slot") << 0 << true << 0 << 0;
        QTest::newRow("13001") << 13001 << false << 77 << 3850;
        QTest::newRow("-1") << -1 << false << 77 << 3850;
    }
    void bandwidthCodes() {
        QFETCH(int, hz);
        QFETCH(bool, accepted);
        QFETCH(int, code);
        QFETCH(int, readBack);
        XtalFilter f;
        // A preset that no accepted row expects shows that a refused SetBandwidth leaves the
        // stored code alone.
        f.m_bBandwidth = 77;
        QCOMPARE(f.SetBandwidth(hz), accepted);
        QCOMPARE(int(f.m_bBandwidth), code);
        QCOMPARE(f.GetBandwidth(), readBack);
    }

    // Offsets are stored in 10 Hz steps as a signed byte: -1280 becomes -128, or 0x80, and -15
    // becomes -1, or 0xFF. The limits apply to the hertz value before the division. Otherwise 251
    // would shrink to 25 and -1281 to -128, and both would be taken.
    void offsetAndLossCodes_data() {
        QTest::addColumn<int>("hz");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("byte");
        QTest::newRow("-1280") << -1280 << true << 0x80;
        QTest::newRow("250") << 250 << true << 25;
        QTest::newRow("-15 toward zero") << -15 << true << 0xFF;
        QTest::newRow("15 toward zero") << 15 << true << 1;
        QTest::newRow("251") << 251 << false << 7;
        QTest::newRow("-1281") << -1281 << false << 7;
    }
    void offsetAndLossCodes() {
        QFETCH(int, hz);
        QFETCH(bool, accepted);
        QFETCH(int, byte);
        XtalFilter f;
        f.m_cFrequencyOffset = 7;
        QCOMPARE(f.SetFrequencyOffset(hz), accepted);
        // Going through quint8 compares the raw byte, so a negative code such as -1 shows up as
        // 255 and matches the hex values in the table.
        QCOMPARE(int(quint8(f.m_cFrequencyOffset)), byte);
    }

    // Limits belong to the setters only. The getters report what is stored, even codes the setters
    // would refuse: 0x7F reads as 1270 Hz although the setter stops at 250, and a loss of 200
    // reads as 200 although the setter stops at 8.
    void storedCodesReadBackAsTheyAre() {
        XtalFilter f;
        f.m_cFrequencyOffset = 0x7F;
        f.m_cLossCompensation = 200;
        QCOMPARE(f.GetFrequencyOffset(), 1270);
        QCOMPARE(f.GetLossCompensation(), 200);
        QVERIFY(f.SetLossCompensation(8));
        QVERIFY(!f.SetLossCompensation(9));
        QVERIFY(!f.SetLossCompensation(-1));
        // Still 8, because the refused 9 and -1 wrote nothing.
        QCOMPARE(f.GetLossCompensation(), 8);
        // Setting values does not mark the record as valid.
        QVERIFY(!f.m_bValid);
    }

    // Bits 0 to 4 stand for the five filters. 0xE1 has filter 0 on plus the three bits above the
    // filters, and these must come through both a set (0xE3) and a clear (0xE0) unchanged.
    void mapBitsOutsideTheFiltersSurvive() {
        XtalFilterMap m;
        QVERIFY(!m.IsEnabled(0));
        m.m_bMap = 0xE1;
        m.Enable(1, true);
        QCOMPARE(int(m.m_bMap), 0xE3);
        m.m_bMap = 0xE1;
        m.Enable(0, false);
        QCOMPARE(int(m.m_bMap), 0xE0);
        QVERIFY(!m.Write(0, 0)); // never read byte by byte: nothing may be sent
    }

    // Two receivers with 5 slots of 3 fields and 6 mode maps each make 2 * (15 + 6) = 42
    // addresses, which must fill 0 to 41 exactly.
    void addressMapIsAPermutationOfTheBlock() {
        QSet<int> seen;
        for (int r = 0; r < 2; ++r) {
            for (int k = 0; k < 5; ++k) {
                seen << XtalFilter::GetBandwidthOffset(r, k) << XtalFilter::GetFrequencyOffsetOffset(r, k)
                     << XtalFilter::GetLossCompensationOffset(r, k);
            }
            for (int m = 0; m < 6; ++m)
                seen << XtalFilter::GetModeMapOffset(r, m);
        }
        // The set drops duplicates, so two fields sharing an address would leave fewer than 42
        // entries. The loop below then rules out gaps and addresses outside the block.
        QCOMPARE(seen.size(), 42);
        for (int a = 0; a < 42; ++a)
            QVERIFY(seen.contains(a));
        // A permutation alone would still pass with two fields or receivers swapped, so these
        // fixed addresses pin the actual order.
        QCOMPARE(int(XtalFilter::GetBandwidthOffset(0, 0)), 0);
        QCOMPARE(int(XtalFilter::GetLossCompensationOffset(1, 4)), 41);
        QCOMPARE(int(XtalFilter::GetModeMapOffset(0, Globals::ModeFM)), 25);
        QCOMPARE(int(XtalFilter::GetModeMapOffset(1, Globals::ModeCW)), 26);
        QCOMPARE(int(XtalFilter::GetFrequencyOffsetOffset(1, 0)), 15);
        // The transmit choice lies outside the 42-byte block, at 45 for USB. FM has none and gives
        // -1, which must not be used as an address.
        QCOMPARE(FilterLayout::TxFilterOffset(Globals::ModeUSB), 0x2D);
        QCOMPARE(FilterLayout::TxFilterOffset(Globals::ModeFM), -1);
    }

    // Digits have to be read as decimals, not through a double: 2.01 * 1000 in binary floating
    // point lands just under 2010 and would truncate to 2009. Reading stops at the first character
    // that does not fit, so "2,5" gives 2, and text without a leading number gives 0.
    void fieldTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("thousandths");
        QTest::addColumn<int>("whole");
        QTest::newRow("2.01 exact") << "2.01" << 2010 << 2;
        QTest::newRow("4.35 exact") << "4.35" << 4350 << 4;
        // The leading blank must be accepted because FormatOffset writes zero that way.
        QTest::newRow("offset blank zero") << " 0.00" << 0 << 0;
        QTest::newRow("plus sign") << "+0.07" << 70 << 0;
        QTest::newRow("minus") << "-0.25" << -250 << 0;
        QTest::newRow("third decimal kept") << "1.234" << 1234 << 1;
        QTest::newRow("beyond third dropped") << "1.2349" << 1234 << 1;
        QTest::newRow("negative truncates toward zero") << "-2.7" << -2700 << -2;
        QTest::newRow("comma is no decimal point") << "2,5" << 2000 << 2;
        QTest::newRow("letters") << "abc" << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
        // Both readers stop at 1000000000, which still fits an int, instead of overflowing.
        QTest::newRow("huge saturates") << "99999999999999" << 1000000000 << 1000000000;
    }
    void fieldTexts() {
        QFETCH(QString, text);
        QFETCH(int, thousandths);
        QFETCH(int, whole);
        QCOMPARE(FilterValues::ParseThousandths(text), thousandths);
        QCOMPARE(FilterValues::ParseWhole(text), whole);
    }

    // Bandwidths and offsets are given in Hz and shown in kHz with two decimals. Offsets keep a
    // sign column, blank for zero, so the text has the same width for each sign.
    void displayForms() {
        QCOMPARE(FilterValues::FormatBandwidth(2700), QStringLiteral("2.70"));
        QCOMPARE(FilterValues::FormatBandwidth(13000), QStringLiteral("13.00"));
        QCOMPARE(FilterValues::FormatBandwidth(0), QStringLiteral("0.00"));
        QCOMPARE(FilterValues::FormatBandwidth(1234), QStringLiteral("1.23"));
        QCOMPARE(FilterValues::FormatOffset(-250), QStringLiteral("-0.25"));
        QCOMPARE(FilterValues::FormatOffset(0), QStringLiteral(" 0.00"));
        QCOMPARE(FilterValues::FormatOffset(70), QStringLiteral("+0.07"));
        QCOMPARE(FilterValues::FormatGain(8), QStringLiteral("8"));
    }

    // Two decimals of a kHz resolve 10 Hz, so multiples of 10 must survive being shown and read
    // again. One loop spans both ranges, and the two conditions keep each formatter inside its own
    // limits: 0 to 13000 and -1280 to 250.
    void everyTenHertzValueRoundTrips() {
        for (int hz = -1280; hz <= 13000; hz += 10) {
            if (hz >= 0)
                QCOMPARE(FilterValues::ParseThousandths(FilterValues::FormatBandwidth(hz)), hz);
            if (hz <= 250)
                QCOMPARE(FilterValues::ParseThousandths(FilterValues::FormatOffset(hz)), hz);
        }
    }

    // Bandwidth moves by 50 Hz, except that 12750 is skipped because its code reads back as 13000.
    // Off-grid values keep their remainder, so 1230 goes to 1280. A typed 20000 acts like 13000
    // when stepping down, giving 12700, but stepping up still counts as a step since it brings the
    // value back to 13000.
    void arrows_data() {
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("steps");
        QTest::addColumn<int>("next");
        QTest::newRow("bw up 12650") << Row::Bandwidth << true << 12650 << true << 12700;
        QTest::newRow("bw up 12700") << Row::Bandwidth << true << 12700 << true << 13000;
        QTest::newRow("bw up at 13000") << Row::Bandwidth << true << 13000 << false << 0;
        QTest::newRow("bw down 13000") << Row::Bandwidth << false << 13000 << true << 12700;
        QTest::newRow("bw down at 0") << Row::Bandwidth << false << 0 << false << 0;
        QTest::newRow("bw up off grid") << Row::Bandwidth << true << 1230 << true << 1280;
        QTest::newRow("bw typed 20 kHz up") << Row::Bandwidth << true << 20000 << true << 13000;
        QTest::newRow("bw typed 20 kHz down") << Row::Bandwidth << false << 20000 << true << 12700;
        QTest::newRow("offset up at 250") << Row::Offset << true << 250 << false << 0;
        QTest::newRow("offset down at -1280") << Row::Offset << false << -1280 << false << 0;
        QTest::newRow("offset up -10") << Row::Offset << true << -10 << true << 0;
        QTest::newRow("offset up 0") << Row::Offset << true << 0 << true << 10;
        QTest::newRow("gain up at 8") << Row::Gain << true << 8 << false << 0;
        QTest::newRow("gain down at 0") << Row::Gain << false << 0 << false << 0;
        QTest::newRow("gain up 3") << Row::Gain << true << 3 << true << 4;
    }
    void arrows() {
        QFETCH(Row, row);
        QFETCH(bool, up);
        QFETCH(int, value);
        QFETCH(bool, steps);
        QFETCH(int, next);
        int n = 0;
        QCOMPARE(FilterValues::Step(row, up, value, n), steps);
        // Where no step is expected, the 0 in the next column is only a filler and is not
        // compared.
        if (steps)
            QCOMPARE(n, next);
    }

    // Typed text is read, limited and formatted again: "13.5" becomes 13500, is cut to 13000 and
    // shows as "13.00", while "-2" becomes -2000, then -1280, and shows as "-1.28".
    void focusLoss_data() {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bw 13.5") << Row::Bandwidth << "13.5"
                                 << "13.00";
        QTest::newRow("bw -1") << Row::Bandwidth << "-1"
                               << "0.00";
        QTest::newRow("bw 1.234") << Row::Bandwidth << "1.234"
                                  << "1.23";
        QTest::newRow("offset 0.3") << Row::Offset << "0.3"
                                    << "+0.25";
        QTest::newRow("offset -2") << Row::Offset << "-2"
                                   << "-1.28";
        QTest::newRow("offset 0") << Row::Offset << "0"
                                  << " 0.00";
        QTest::newRow("gain 2.7") << Row::Gain << "2.7"
                                  << "2";
        QTest::newRow("gain 9") << Row::Gain << "9"
                                << "8";
        QTest::newRow("gain -1") << Row::Gain << "-1"
                                 << "0";
    }
    void focusLoss() {
        QFETCH(Row, row);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // Gain is a plain whole number, so it needs ParseWhole. Read as thousandths, "2.7" would
        // be 2700 and end up at the limit of 8 instead of 2.
        if (row == Row::Gain) {
            QCOMPARE(FilterValues::FormatGain(FilterValues::Clamp(row, FilterValues::ParseWhole(typed))),
                     shown);
        } else {
            const int v = FilterValues::Clamp(row, FilterValues::ParseThousandths(typed));
            QCOMPARE(row == Row::Bandwidth ? FilterValues::FormatBandwidth(v) : FilterValues::FormatOffset(v),
                     shown);
        }
    }

    // Each row stores a copy of the view, so v can be changed further afterwards. Changes pile up
    // until the next v = goodMain(), which makes the order of the lines matter. An empty message
    // means the view passes.
    void rules_data() {
        QTest::addColumn<FilterView>("view");
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QString>("message");
        const QString cwSsb = QStringLiteral("Choose a 2.70 or 2.80 kHz filter for Tx CW and Tx SSB");
        const QString fm = QStringLiteral("Install the FM filter in position 1");
        const QString am455 = QStringLiteral("Choose a 13 or 6 kHz filter for Tx AM");
        const QString amOld = QStringLiteral("Choose your 6.00 kHz filter for Tx AM");

        QTest::newRow("fixture passes") << goodMain() << qint64(460) << QString();
        FilterView v = goodMain();
        v.bandwidth[2] = 2800;
        QTest::newRow("2.80 passes") << v << qint64(460) << QString();
        // Widths between the two named in the message pass as well; 2650 and 2850 lie one 50 Hz
        // step outside on either side.
        v.bandwidth[2] = 2750;
        QTest::newRow("2.75 passes") << v << qint64(460) << QString();
        v.bandwidth[2] = 2650;
        QTest::newRow("2.65 fails") << v << qint64(460) << cwSsb;
        v.bandwidth[2] = 2850;
        QTest::newRow("2.85 fails") << v << qint64(460) << cwSsb;
        v = goodMain();
        // CW stays on the 2700 Hz filter, so SSB alone is enough to break the rule.
        v.txSSB = 3;
        QTest::newRow("ssb on 1.80 fails") << v << qint64(460) << cwSsb;
        v = goodMain();
        v.bandwidth[3] = 13000;
        QTest::newRow("13 kHz in position 4") << v << qint64(460) << fm;
        v = goodMain();
        v.txAM = 2;
        // The AM rule depends on the revision: 455 takes a 13 or 6 kHz filter, while 454 asks for
        // the 6.00 kHz one.
        QTest::newRow("455: AM on 2.70") << v << qint64(455) << am455;
        v.txAM = 0;
        QTest::newRow("455: AM on 13.00") << v << qint64(455) << QString();
        v.txAM = 1;
        QTest::newRow("455: AM on 6.00") << v << qint64(455) << QString();
        v = goodMain();
        v.bandwidth[0] = 2700;
        v.bandwidth[1] = 6000;
        v.bandwidth[3] = 8000;
        v.txAM = 3;
        QTest::newRow("454: AM on 8.00") << v << qint64(454) << amOld;
        v.txAM = 1;
        QTest::newRow("454: AM on 6.00") << v << qint64(454) << QString();
        // With the only 6000 Hz filter gone, revision 454 has nothing to ask for, so AM passes
        // even on the 500 Hz slot.
        v.bandwidth[1] = 1800;
        v.txAM = 4;
        QTest::newRow("454: no 6.00 filter") << v << qint64(454) << QString();
        v = goodMain();
        v.bandwidth[4] = 0;
        // Index 4 is reported as slot 5, since messages count from 1. The slot fails because
        // goodMain enabled it for CW; the next row clears that bit and passes.
        QTest::newRow("empty slot 5 enabled") << v << qint64(460)
                                              << QStringLiteral("Empty filter slot 5(zero Bandwidth). Filter "
                                                                "cannot be enabled for any mode");
        v.enable[4][Globals::ModeCW] = false;
        QTest::newRow("empty slot unused") << v << qint64(460) << QString();
        v = goodMain();
        v.txCW = 4;
        v.bandwidth[3] = 13000;
        v.bandwidth[2] = 0;
        // This view breaks three rules at once: CW on 500 Hz, 13 kHz in position 4, and an empty
        // slot 3 in use. Only the CW and SSB message comes back, so the order of the checks is
        // part of what is tested.
        QTest::newRow("first broken rule only") << v << qint64(460) << cwSsb;
        FilterView sub;
        sub.receiver = Globals::SubReceiver;
        sub.bandwidth[0] = 2700;
        sub.bandwidth[2] = 13000; // not judged for the sub receiver, nor its hidden rows
        sub.txCW = 4;
        QTest::newRow("sub: only empty slots") << sub << qint64(460) << QString();
        // Slot 2 was never given a bandwidth, and one enabled mode is enough to have it reported.
        // The empty-slot rule is thus the one that also holds for the sub receiver.
        sub.enable[1][Globals::ModeFM] = true;
        QTest::newRow("sub: empty slot 2")
            << sub << qint64(460)
            << QStringLiteral("Empty filter slot 2(zero Bandwidth). Filter cannot be enabled for any mode");
    }
    void rules() {
        QFETCH(FilterView, view);
        QFETCH(qint64, revision);
        QFETCH(QString, message);
        QCOMPARE(FilterRules::Check(view, revision), message);
    }
};

// No widgets are used, so a main without a GUI application is enough and the test runs without a
// display. The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFilterRecords)
#include "tst_filterrecords.moc"
