// The radio's side of the transmitter gain calibration: the settings the calibration keeps and
// changes (frequency, RIT, XIT, power, Z4; the antenna, the VFO B display mode and the TX TEST
// flag are the receiver calibration's), tune mode and its power reading, the SWR on the display
// while keyed, and the menu entries the calibration reads and steps. Written from the radio's
// side only.

#include "SimRadio.h"

#include <QElapsedTimer>

namespace {

bool isMain(const SimRadio& r) {
    return r.firmware == SimRadio::Firmware::Main;
}

// Drops the leading letters and the closing ";": "PC050;" with two letters gives "050", and "PC;"
// gives an empty argument, which the handlers treat as a read.
QByteArray argumentOf(const QByteArray& command, int letters) {
    return command.mid(letters, command.size() - letters - 1);
}

// Accepts only the characters 0 to 9, so signs and spaces are refused, and so is an empty string.
bool allDigits(const QByteArray& s) {
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Milliseconds since the first call, not time of day. Values are only good for differences between
// readings of this same clock.
qint64 nowMs() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// "XXn;" reads and sets a one-digit setting.
void registerDigitSetting(SimRadio& radio, const QByteArray& letters, QByteArray SimRadio::TxCal::*field,
                          const QByteArray& allowed) {
    // The handler runs long after this function has returned, so it holds its own copies of the
    // letters, the member pointer and the allowed digits.
    radio.registerCommand(letters,
                          [letters, field, allowed](SimRadio& r, const QByteArray& command, SimOutput& out) {
                              const QByteArray arg = argumentOf(command, letters.size());
                              // More than one character is refused outright; a single character
                              // must also appear in the allowed set before it is stored.
                              if (!isMain(r) || arg.size() > 1)
                                  return false;
                              if (arg.isEmpty())
                                  out.send(letters + r.txcal.*field + ";");
                              else if (allowed.contains(arg[0]))
                                  r.txcal.*field = arg;
                              else
                                  return false;
                              return true;
                          });
}

// Must not run while already tuning: it saves the current display for stopTune to restore, and a
// second call would save the SWR picture instead.
void startTune(SimRadio& r) {
    r.txcal.tuning = true;
    r.txcal.tuneStartMs = nowMs();
    // Each keying starts its unsettled readings again from the first one.
    r.txcal.dbReads = 0;
    ++r.txcal.keyings;
    r.txcal.idleVfoDisplay = r.vfoDisplay;
    // While keyed the display shows the SWR: "1.1" as "@@@@@1", the tenths with bit 7 set,
    // and the SWR meter's ">".
    const int swr = r.txcal.swrTenths;
    // The result is eight bytes. An SWR of 2.3 is held as 23 and gives five "@", then "2", the
    // byte B3 hex and ">". Only the last digit of the whole part is kept, so the length stays the
    // same for larger values.
    QByteArray d(5, '@');
    d += QByteArray::number(swr / 10).right(1);
    d += char(0xB0 + swr % 10);
    d += '>';
    r.vfoDisplay = d;
}

// Does nothing when not tuning; without that test a stray stop would put an old saved display over
// the current one.
void stopTune(SimRadio& r) {
    if (!r.txcal.tuning)
        return;
    r.txcal.tuning = false;
    r.vfoDisplay = r.txcal.idleVfoDisplay;
}

} // namespace

// The tests run in order of precedence: not keyed, out of band, still settling, a preset reading,
// the transverter, then plain power. The readings built here are eight characters wide. The time
// passed in must come from the same clock as tuneStartMs, which is nowMs().
QByteArray SimRadio::txPowerReading(qint64 now) const {
    if (!txcal.tuning)
        return "  0.0 W ";
    if (txcal.outOfBand.contains(txcal.frequency))
        return "  END   ";
    // The reading settles once settleMs has passed since keying, unless neverSettles holds it
    // moving for good.
    const bool settled = !txcal.neverSettles && now - txcal.tuneStartMs >= txcal.settleMs;
    // The tenths follow the count of reads, so successive polls show 3.0, 3.1 and so on up to 3.9,
    // then 3.0 again.
    if (!settled) // a reading that moves with every sample
        return QByteArray("  3.") + char('0' + txcal.dbReads % 10) + " W ";
    if (!txcal.settledReading.isEmpty())
        return txcal.settledReading;
    // Value 1 is the "TEST" position in the display list of menu 51, so reordering that list would
    // change when this reading appears.
    if (txcal.transverter == 1)
        return " 1.00 MW";
    // Conversion drops the leading zeros of the stored three digits, and the padding depends on
    // the size: "005" reads 5.0 W, "050" reads 50 W.
    const int watts = txcal.power.toInt();
    if (watts < 10)
        return QByteArray("  ") + QByteArray::number(watts) + ".0 W ";
    if (watts < 100)
        return QByteArray("  ") + QByteArray::number(watts) + " W  ";
    return QByteArray(" ") + QByteArray::number(watts) + " W  ";
}

void installTxCalCommands(SimRadio& radio) {
    radio.registerCommand("FA", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        const QByteArray arg = argumentOf(command, 2);
        if (!isMain(r))
            return false;
        if (arg.isEmpty())
            out.send("FA" + r.txcal.frequency + ";");
        else if (arg.size() == 11 && allDigits(arg))
            r.txcal.frequency = arg;
        else
            return false;
        return true;
    });
    registerDigitSetting(radio, "RT", &SimRadio::TxCal::rit, "01");
    registerDigitSetting(radio, "XT", &SimRadio::TxCal::xit, "01");
    registerDigitSetting(radio, "Z4", &SimRadio::TxCal::z4, "01");
    radio.registerCommand("PC", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        const QByteArray arg = argumentOf(command, 2);
        if (!isMain(r))
            return false;
        if (arg.isEmpty())
            out.send("PC" + r.txcal.power + ";");
        else if (arg.size() == 3 && allDigits(arg))
            r.txcal.power = arg;
        else
            return false;
        return true;
    });
    radio.registerCommand("SWH16;", [](SimRadio& r, const QByteArray&, SimOutput&) {
        if (!isMain(r))
            return false;
        // One switch both starts and stops tuning. With TX TEST on, a press that would start it is
        // accepted but keys nothing, so keyings does not grow.
        if (r.txcal.tuning) {
            stopTune(r);
        } else if (!(r.rxcal.icon[0] & SimRadio::RxCal::IcTxTest)) {
            startTune(r);
        }
        return true;
    });
    radio.registerCommand("RX;", [](SimRadio& r, const QByteArray&, SimOutput&) {
        if (!isMain(r))
            return false;
        // A positive ignoredStops swallows that many stops while keyed: with 2, the third "RX;"
        // ends tuning. A negative value is never counted down and swallows them all. The tune
        // switch does not consult it.
        if (r.txcal.tuning && r.txcal.ignoredStops != 0) {
            if (r.txcal.ignoredStops > 0)
                --r.txcal.ignoredStops;
            return true;
        }
        stopTune(r);
        return true;
    });
    radio.registerCommand("TQ;", [](SimRadio& r, const QByteArray&, SimOutput& out) {
        if (!isMain(r))
            return false;
        out.send(r.txcal.tuning ? "TQ1;" : "TQ0;");
        return true;
    });
    radio.registerCommand("DB", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        const QByteArray arg = argumentOf(command, 2);
        if (!isMain(r))
            return false;
        // While keyed, a read returns the power reading in place of the stored display mode.
        // Setting the mode still works then, and shows in reads after tuning stops.
        if (arg.isEmpty() && r.txcal.tuning) {
            out.send("DB" + r.txPowerReading(nowMs()) + ";");
            // Counted after the reply is built, so the first unsettled reading after keying uses
            // zero.
            ++r.txcal.dbReads;
        } else if (arg.isEmpty()) {
            out.send("DB" + r.rxcal.vfoBDisplay + ";");
        } else if (arg.size() == 2 && allDigits(arg)) {
            r.rxcal.vfoBDisplay = arg;
        } else {
            return false;
        }
        return true;
    });

    // Menu entries. A choice steps through its displays in a ring.
    const auto choice = [](int SimRadio::TxCal::*field, QVector<QByteArray> displays) {
        SimRadio::MenuEntry e;
        // The display is looked up from the live setting at each call; an index outside the list
        // gives an empty text.
        e.display = [field, displays](const SimRadio& r) { return displays.value(r.txcal.*field); };
        e.step = [field, displays](SimRadio& r, int direction) {
            // A stuck menu ignores the step silently, and its display stays as it was.
            if (r.txcal.menusStuck)
                return;
            const int n = displays.size();
            // The remainder of a negative number is negative in C++, so n is added before the
            // second remainder. Stepping down from 0 in a list of three gives -1, then 2, the last
            // entry.
            r.txcal.*field = ((r.txcal.*field + direction) % n + n) % n;
        };
        return e;
    };
    radio.menus[72] = choice(&SimRadio::TxCal::techMode, {"@@@@@OFF", "@@@@@ON@"});
    radio.menus[78] = choice(&SimRadio::TxCal::txAlc, {"@@@@@OFF", "@@@@@ON@"});
    radio.menus[51] = choice(&SimRadio::TxCal::transverter, {"@@@@@NQR", "@@@@TEST", "@@@@@OFF"});
    SimRadio::MenuEntry amplifier;
    amplifier.display = [](const SimRadio& r) { return r.txcal.amplifier; };
    radio.menus[55] = amplifier;
    SimRadio::MenuEntry tunePower; // the parameter is the tune power in watts
    tunePower.parameter = 10;
    radio.menus[58] = tunePower;
    SimRadio::MenuEntry tuner; // 0 off, 1 on
    radio.menus[23] = tuner;
    // The transmit gain the radio settled on: its own value for each band and power.
    SimRadio::MenuEntry gain;
    // Worked out afresh at each read, so a change of band or power shows at once. At 14 MHz and 50
    // watts it is 20 + 64 % 60 = 24. The remainder keeps the value between 20 and 79, two digits
    // after six "@".
    gain.display = [](const SimRadio& r) {
        const int mhz = r.txcal.frequency.toLongLong() / 1000000;
        const int value = 20 + (mhz + r.txcal.power.toInt()) % 60;
        return QByteArray(6, '@') + QByteArray::number(value);
    };
    radio.menus[79] = gain;
}
