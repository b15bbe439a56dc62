#pragma once
// What the crystal filter editor shows for one receiver, as values, and the radio's four
// rules for it: the CW and SSB transmit filters 2.70 to 2.80 kHz wide, a 13 kHz (FM) filter
// only in position 1, AM transmitting on a wide filter when there is one, and no empty slot
// enabled for a mode. The editor checks before anything is written.

#include "app/Globals.h"

#include <QString>

struct FilterView {
    int receiver = Globals::MainReceiver;
    int bandwidth[5] = {};  // Hz
    int offset[5] = {};     // Hz
    int loss[5] = {};       // dB
    bool enable[5][6] = {}; // [filter][mode]
    // The selected transmit filter of each row (0 when none is selected).
    int txCW = 0, txSSB = 0, txAM = 0;

    bool isMain() const { return receiver == Globals::MainReceiver; }
};

namespace FilterRules {
// The message of the first rule the view breaks, in the order transmit widths, FM position,
// AM filter, empty slots (only the last for the sub receiver); empty when it passes.
// `mcuRevision` in hundredths chooses the AM rule.
QString Check(const FilterView& view, qint64 mcuRevision);

QString TxCwSsbMessage();
QString FmPositionMessage();
QString TxAmMessage(qint64 mcuRevision);
QString EmptySlotMessage(int slot); // slot 1 to 5
} // namespace FilterRules
