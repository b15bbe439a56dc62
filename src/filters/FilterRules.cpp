/*
 * Tests one receiver's filter view and answers with the text of the first rule broken, or an empty
 * string. Check compares the bandwidths with the selected transmit filters and the mode table
 * through the two width tests below, while the message functions only build text. Nothing is
 * stored or sent here.
 */
#include "filters/FilterRules.h"

#include "app/Revisions.h"

namespace FilterRules {

QString TxCwSsbMessage() {
    return QStringLiteral("Choose a 2.70 or 2.80 kHz filter for Tx CW and Tx SSB");
}

QString FmPositionMessage() {
    return QStringLiteral("Install the FM filter in position 1");
}

QString TxAmMessage(qint64 mcuRevision) {
    return mcuRevision >= Revisions::AmTransmitFilters
               ? QStringLiteral("Choose a 13 or 6 kHz filter for Tx AM")
               : QStringLiteral("Choose your 6.00 kHz filter for Tx AM");
}

QString EmptySlotMessage(int slot) {
    return QStringLiteral("Empty filter slot %1(zero Bandwidth). Filter cannot be enabled for any mode")
        .arg(slot);
}

namespace {
// The index is brought into 0 to 4 before the array is read. Both ends count: 2700 and 2800 pass,
// 2850 fails.
bool transmitWidth(const FilterView& v, int selected) {
    const int w = v.bandwidth[qBound(0, selected, 4)];
    return w >= 2700 && w <= 2800;
}

// Before that revision exactly 6000 Hz counts, so a 13000 Hz filter alone does not oblige AM to
// use it.
bool isWide(int hz, qint64 revision) {
    return revision >= Revisions::AmTransmitFilters ? hz >= 6000 : hz == 6000;
}
} // namespace

QString Check(const FilterView& v, qint64 mcuRevision) {
    if (v.isMain()) {
        if (!transmitWidth(v, v.txCW) || !transmitWidth(v, v.txSSB))
            return TxCwSsbMessage();
        for (int k = 1; k < 5; ++k)
            if (v.bandwidth[k] == 13000)
                return FmPositionMessage();
        bool anyWide = false, amOnWide = false;
        for (int k = 0; k < 5; ++k)
            if (isWide(v.bandwidth[k], mcuRevision)) {
                anyWide = true;
                amOnWide = amOnWide || k == v.txAM;
            }
        if (anyWide && !amOnWide)
            return TxAmMessage(mcuRevision);
    }
    // Runs for either receiver; k counts from 0 while the message counts slots from 1.
    for (int k = 0; k < 5; ++k) {
        if (v.bandwidth[k] != 0)
            continue;
        for (int m = 0; m < 6; ++m)
            if (v.enable[k][m])
                return EmptySlotMessage(k + 1);
    }
    return QString();
}

} // namespace FilterRules
