// The radio's side of the receiver RF gain calibration: the front-panel settings with their
// "$" (sub receiver) forms, the switch toggles, the icon reply "IC;", the VFO B display
// "DB", and the two DSPs' byte-echo sessions. The "DS;" reply and its flag bytes are the
// generic display's (SimMenus.cpp); this family keeps its bits in displayStatus[1].
// Written from the radio's side only.

#include "SimRadio.h"

namespace {

using RxCal = SimRadio::RxCal;

bool isMain(const SimRadio& r) {
    return r.firmware == SimRadio::Firmware::Main;
}

QByteArray hex2(int v) {
    return QByteArray::number(v & 0xff, 16).rightJustified(2, '0').toUpper();
}

bool allDigits(const QByteArray& s) {
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A numeric setting of one receiver: "XX;" / "XX$;" read it, "XXv;" / "XX$v;" set it
// (exactly `width` digits), nothing answered to a set.
void registerSetting(SimRadio& radio, const QByteArray& letters, int width, int RxCal::Receiver::*field,
                     int lo, int hi) {
    radio.registerCommand(letters, [=](SimRadio& r, const QByteArray& command, SimOutput& out) {
        if (!isMain(r))
            return false;
        QByteArray arg = command.mid(letters.size(), command.size() - letters.size() - 1);
        int which = 0;
        if (arg.startsWith('$')) {
            which = 1;
            arg.remove(0, 1);
        }
        RxCal::Receiver& rx = r.rxcal.rx[which];
        if (arg.isEmpty()) {
            out.send(letters + (which ? "$" : "") + QByteArray::number(rx.*field).rightJustified(width, '0') +
                     ";");
            return true;
        }
        if (arg.size() != width || !allDigits(arg) || arg.toInt() < lo || arg.toInt() > hi)
            return false;
        rx.*field = arg.toInt();
        r.rxcal.settings << command;
        return true;
    });
}

// A radio-wide setting "XX;" / "XXv;" (one digit).
void registerFlag(SimRadio& radio, const QByteArray& letters, std::function<int&(SimRadio&)> value, int lo,
                  int hi) {
    radio.registerCommand(letters, [=](SimRadio& r, const QByteArray& command, SimOutput& out) {
        if (!isMain(r))
            return false;
        const QByteArray arg = command.mid(letters.size(), command.size() - letters.size() - 1);
        if (arg.isEmpty()) {
            out.send(letters + QByteArray::number(value(r)) + ";");
            return true;
        }
        if (arg.size() != 1 || !allDigits(arg) || arg.toInt() < lo || arg.toInt() > hi)
            return false;
        value(r) = arg.toInt();
        r.rxcal.settings << command;
        return true;
    });
}

void toggleDisplay(SimRadio& r, int bit) {
    r.displayStatus[1] ^= quint8(bit);
}

void toggleIcon(SimRadio& r, int index, int bit) {
    r.rxcal.icon[index] ^= quint8(bit);
}

bool bset(const SimRadio& r) {
    return r.rxcal.icon[0] & RxCal::IcBset;
}

// "SWTnn;" (tap) and "SWHnn;" (hold): the switches the calibration uses.
bool pressSwitch(SimRadio& r, const QByteArray& command) {
    const QByteArray kind = command.left(3).toUpper();
    const QByteArray number = command.mid(3, command.size() - 4);
    if (number.size() != 2 || !allDigits(number))
        return false;
    const int n = number.toInt();
    if (kind == "SWH") {
        switch (n) {
        case 11:
            toggleIcon(r, 0, RxCal::IcBset);
            break;
        case 18:
            toggleIcon(r, 0, RxCal::IcTxTest);
            break;
        case 19:
            toggleDisplay(r, RxCal::DsAtu);
            break;
        default:
            return false;
        }
    } else {
        switch (n) {
        case 25:
            toggleDisplay(r, RxCal::DsRxAnt);
            break;
        case 32: // notch: any notch on goes off, off goes to manual notch
            if (r.displayStatus[1] & 0x03)
                r.displayStatus[1] &= quint8(~0x03);
            else
                r.displayStatus[1] |= RxCal::DsNotch;
            break;
        case 34: // noise reduction of the receiver BSET names
            if (bset(r))
                toggleIcon(r, 4, RxCal::IcSubNr);
            else
                toggleDisplay(r, RxCal::DsNr);
            break;
        case 26: // with BSET: the sub receiver on the main antenna; without: ANT1/ANT2
            if (bset(r))
                toggleIcon(r, 1, RxCal::IcSubAntMain);
            else
                r.rxcal.antenna = r.rxcal.antenna == 1 ? 2 : 1;
            break;
        case 40:
            toggleDisplay(r, RxCal::DsCwTune);
            break;
        case 48:
            toggleIcon(r, 1, RxCal::IcSubOn);
            break;
        default:
            return false;
        }
    }
    r.rxcal.switches << command;
    return true;
}

// What a DSP computes from its measurements: a table that depends on the level it saw,
// the steps it took and which DSP it is, so a test can tell it from any other.
void computeTable(RxCal::Dsp& dsp, int which, bool high) {
    for (int i = 0; i < 128; ++i) {
        if (high && i < 64)
            continue; // the high level refines the upper half only
        const int base = high ? 0x55 : 0x20;
        dsp.table[i] = quint8((base + i * 3 + which * 7 + dsp.measured.size() - dsp.levelDbm) & 0xff);
    }
}

void endDspCommand(SimRadio& r) {
    RxCal& c = r.rxcal;
    RxCal::Dsp& dsp = c.dsp[c.target];
    c.dspCommands << c.text;
    const int code = c.bytes.value(0, -1);
    if (code == 0xbc && c.bytes.size() == 129) {
        for (int i = 0; i < 128; ++i)
            dsp.table[i] = quint8(c.bytes[i + 1]);
        dsp.measured.clear();
    } else if (code == 0xb8 && c.bytes.size() == 2) {
        const int step = c.bytes[1];
        if (step <= 3)
            dsp.measured << step;
        else if (step == 4 || step == 5)
            computeTable(dsp, c.target, step == 5);
    }
    c.target = -1;
    c.text.clear();
    c.bytes.clear();
}

// The answer to byte `index` (0 = the command code) of the command being received.
QByteArray dspAnswer(SimRadio& r, int index) {
    RxCal& c = r.rxcal;
    RxCal::Dsp& dsp = c.dsp[c.target];
    const int code = c.bytes[0];
    if (c.garble && index > 0 && dsp.malformedReplies != 0) {
        if (dsp.malformedReplies > 0)
            --dsp.malformedReplies;
        return "(0G)";
    }
    int value = 0;
    if (index == 0)
        value = code;
    else if (index == 1)
        value = (code == 0x02 && dsp.neverFlushed) || c.badComplement ? 0x5A : (~code & 0xff);
    else if (code == 0xbd)
        value = index == 2 ? (dsp.levelDbm & 0xff) : 0;
    else if (code == 0xbb)
        value = index - 2 < 128 ? dsp.table[index - 2] : 0;
    else
        value = c.bytes[index]; // an echo
    return "(" + hex2(value) + ")";
}

bool knownDspCode(int code) {
    return code == 0x02 || code == 0xb8 || code == 0xbb || code == 0xbc || code == 0xbd;
}

// Sees every byte before the command parser while a DSP session runs or starts.
bool receiveDspByte(SimRadio& r, quint8 byte, SimOutput& out) {
    if (!isMain(r))
        return false;
    RxCal& c = r.rxcal;
    const char ch = char(byte);
    const bool starts = (ch == '!' || ch == '@') && r.pendingCommand().isEmpty() && !c.passThrough;
    if (starts) {
        // A new command; one left half-sent is dropped.
        c.target = ch == '!' ? 0 : 1;
        c.text = QByteArray(1, ch);
        c.bytes.clear();
        return true;
    }
    if (c.target < 0)
        return false;
    c.text.append(ch);
    if (c.passThrough) {
        if (ch == ';') {
            const QByteArray command = c.text;
            c.passThrough = false;
            c.target = -1;
            c.text.clear();
            r.dispatch(command, out);
        }
        return true;
    }
    if (ch == ';') {
        endDspCommand(r);
        return true;
    }
    if ((c.text.size() - 1) % 2 != 0)
        return true; // the first digit of a byte
    const int h = simHexDigit(c.text[c.text.size() - 2]), l = simHexDigit(ch);
    if (h < 0 || l < 0) {
        c.target = -1; // line noise: the DSP waits for a new command
        c.text.clear();
        return true;
    }
    c.bytes << h * 16 + l;
    RxCal::Dsp& dsp = c.dsp[c.target];
    if (c.bytes.size() == 1) {
        if (!knownDspCode(c.bytes[0])) {
            c.passThrough = true; // a command of the main firmware's parser
            return true;
        }
        c.garble = c.bytes[0] != 0x02;
        c.badComplement = false;
        if (c.bytes[0] != 0x02 && dsp.wrongComplement != 0) {
            c.badComplement = true;
            if (dsp.wrongComplement > 0)
                --dsp.wrongComplement;
        }
    }
    if (!dsp.silent)
        out.send(dspAnswer(r, c.bytes.size() - 1));
    return true;
}

} // namespace

void installRxCalCommands(SimRadio& radio) {
    radio.displayStatus[1] |= 0x80;
    radio.rxcal.rx[0] = {2, 10, 1, 1, 240, 180};
    radio.rxcal.rx[1] = {1, 20, 0, 1, 180, 200};

    radio.registerCommand("IC;", [](SimRadio& r, const QByteArray&, SimOutput& out) {
        if (!isMain(r))
            return false;
        QByteArray reply = "IC";
        const quint8 plain = r.rxcal.iconPlainBits ? 0x7F : 0xFF;
        for (int i = 0; i < qMax(5, r.rxcal.iconFlagBytes); ++i)
            reply.append(char((i < 5 ? r.rxcal.icon[i] : 0x80) & plain));
        out.send(reply + ";");
        return true;
    });

    registerSetting(radio, "MD", 1, &RxCal::Receiver::mode, 1, 9);
    registerSetting(radio, "SQ", 3, &RxCal::Receiver::squelch, 0, 255);
    registerSetting(radio, "PA", 1, &RxCal::Receiver::preamp, 0, 1);
    registerSetting(radio, "RA", 2, &RxCal::Receiver::attenuator, 0, 1);
    registerSetting(radio, "FW", 4, &RxCal::Receiver::filterWidth, 0, 9999);
    registerSetting(radio, "RG", 3, &RxCal::Receiver::rfGain, 0, 250);

    registerFlag(
        radio, "LN", [](SimRadio& r) -> int& { return r.rxcal.link; }, 0, 1);
    registerFlag(
        radio, "AN", [](SimRadio& r) -> int& { return r.rxcal.antenna; }, 1, 2);
    // The sub receiver's on/off is an icon bit.
    radio.registerCommand("SB", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        const QByteArray arg = command.mid(2, command.size() - 3);
        if (!isMain(r))
            return false;
        const bool on = r.rxcal.icon[1] & RxCal::IcSubOn;
        if (arg.isEmpty()) {
            out.send(on ? "SB1;" : "SB0;");
            return true;
        }
        if (arg != "0" && arg != "1")
            return false;
        if ((arg == "1") != on)
            toggleIcon(r, 1, RxCal::IcSubOn);
        r.rxcal.settings << command;
        return true;
    });
    radio.registerCommand("DB", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        const QByteArray arg = command.mid(2, command.size() - 3);
        if (!isMain(r))
            return false;
        if (arg.isEmpty()) {
            out.send("DB" + r.rxcal.vfoBDisplay + ";");
            return true;
        }
        if (arg.size() != 2 || !allDigits(arg))
            return false;
        r.rxcal.vfoBDisplay = arg;
        return true;
    });
    for (const char* kind : {"SWT", "SWH"})
        radio.registerCommand(kind, [](SimRadio& r, const QByteArray& command, SimOutput&) {
            return isMain(r) && pressSwitch(r, command);
        });

    const SimRadio::RawReceiver previous = radio.rawReceiver();
    radio.setRawReceiver([previous](SimRadio& r, quint8 byte, SimOutput& out) {
        if (previous && previous(r, byte, out))
            return true;
        return receiveDspByte(r, byte, out);
    });
}
