// The radio's side of the DSP and FPF loads through its running MCU: "LDD2;" or "LDA2;"
// (before MCU 1.37 without the "2") starts a DSP1 or DSP2 load, "LDF2;" erases the FPF
// flash and starts an FPF load. Blocks follow as a header (the load's prefix, two
// hexadecimal digits of count, two of the data's 8-bit sum, ";") and the raw data bytes.
// A good block is answered "A", a damaged one or an unreadable header "N". An empty DSP
// block ends the load and restarts the MCU; the FPF block flagged 0x80 in its count field
// carries the image checksum and ends the FPF load. The fault switches of the loads are
// applied here too, the answer to the last block among them. Written from the radio's
// side only.

#include "SimRadio.h"

namespace {

using Target = SimRadio::FirmwareLoads::Target;
constexpr int LongestHeader = 32;

int hexPair(const QByteArray& s, int at) {
    const int h = simHexDigit(s[at]), l = simHexDigit(s[at + 1]);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

void startLoad(SimRadio& r, Target target, const QByteArray& prefix, const QByteArray& command) {
    SimRadio::FirmwareLoads& l = r.loads;
    l.target = target;
    l.prefix = prefix;
    l.header.clear();
    l.data.clear();
    l.dataWanted = -1;
    l.acked = 0;
    l.txOffset = 0;
    l.commands.append(command);
    if (target == Target::Fpf) {
        l.fpfSum = 0;
        l.fpfChecksumOk = false;
    }
}

void endLoad(SimRadio& r) {
    SimRadio::FirmwareLoads& l = r.loads;
    l.target = Target::None;
    l.header.clear();
    l.data.clear();
    l.dataWanted = -1;
    l.acked = 0;
    l.txOffset = 0;
    if (l.noRestart)
        l.dead = true;
}

void blockComplete(SimRadio& r, SimOutput& out, int count);

} // namespace

// The answer to a good block, with the answer faults applied.
void simAnswerBlock(SimRadio& r, SimOutput& out, QByteArray answer) {
    SimRadio::FirmwareLoads& l = r.loads;
    const int n = l.acked++;
    if (l.lowerCaseAcks)
        answer = answer.toLower();
    if (n == l.noiseBlock) {
        l.noiseBlock = -1;
        out.send(l.noise);
    }
    int delay = 0;
    if (n == l.lateBlock) {
        l.lateBlock = -1;
        delay = l.lateMs;
    }
    out.send(answer, delay);
}

// Bytes lost or damaged on the way to the radio; false when the byte never arrives.
bool simLineFault(SimRadio::FirmwareLoads& l, quint8& byte) {
    const int at = l.txOffset++;
    if (l.acked == l.dropBlock && at >= l.dropOffset && at < l.dropOffset + l.dropCount) {
        if (at == l.dropOffset + l.dropCount - 1)
            l.dropBlock = -1;
        return false;
    }
    if (l.acked == l.corruptBlock && at == l.corruptOffset) {
        l.corruptBlock = -1;
        byte ^= 0x55;
    }
    return true;
}

bool simFramedReceive(SimRadio& r, quint8 byte, SimOutput& out) {
    SimRadio::FirmwareLoads& l = r.loads;
    if (l.target == Target::None)
        return false;
    if (l.silentFromBlock >= 0 && l.acked >= l.silentFromBlock)
        return true;
    if (!simLineFault(l, byte))
        return true;
    if (l.dataWanted < 0) {
        l.header.append(char(byte));
        if (byte != ';') {
            if (l.header.size() > LongestHeader)
                l.header.remove(0, l.header.size() - LongestHeader);
            return true;
        }
        const QByteArray h = l.header;
        l.header.clear();
        const int p = int(l.prefix.size());
        const int countField = h.size() == p + 5 ? hexPair(h, p) : -1;
        const int sum = h.size() == p + 5 ? hexPair(h, p + 2) : -1;
        if (!h.startsWith(l.prefix) || countField < 0 || sum < 0) {
            l.txOffset = 0;
            out.send("N");
            return true;
        }
        l.dataFlag = l.target == Target::Fpf ? (countField & 0x80) : 0;
        const int count = l.target == Target::Fpf ? (countField & 0x7F) : countField;
        l.dataSum = sum;
        l.data.clear();
        if (count == 0) {
            blockComplete(r, out, 0);
        } else {
            l.dataWanted = count;
        }
        return true;
    }
    l.data.append(char(byte));
    if (l.data.size() == l.dataWanted)
        blockComplete(r, out, l.dataWanted);
    return true;
}

namespace {

void blockComplete(SimRadio& r, SimOutput& out, int count) {
    SimRadio::FirmwareLoads& l = r.loads;
    const QByteArray data = l.data;
    l.data.clear();
    l.dataWanted = -1;
    l.txOffset = 0;
    int sum = 0;
    for (char c : data)
        sum += quint8(c);
    if (sum % 256 != l.dataSum) {
        out.send("N");
        return;
    }
    // The load's last block (the empty DSP block, the FPF checksum block) refused: the load
    // stays open and the radio does not restart.
    const bool last = l.target == Target::Fpf ? (l.dataFlag & 0x80) != 0 : count == 0;
    if (last && !l.endReply.isEmpty()) {
        out.send(l.endReply);
        return;
    }
    l.blocks.append({l.target, data, l.dataFlag});
    if (l.target == Target::Fpf) {
        for (int i = 0; i < count; i += 2)
            l.fpfSum = quint16(l.fpfSum + quint8(data[i]) * 256 + (i + 1 < count ? quint8(data[i + 1]) : 0));
        simAnswerBlock(r, out, "A");
        if (l.dataFlag & 0x80) {
            l.fpfChecksumOk = l.fpfSum == 0;
            if (l.fpfChecksumOk && !l.fpfNewRevision.isEmpty())
                r.fpfRev = l.fpfNewRevision;
            ++l.restarts;
            endLoad(r);
        }
        return;
    }
    simAnswerBlock(r, out, "A");
    if (count == 0) {
        // The empty block: the DSP load is over and the MCU restarts.
        const QByteArray& rev = l.target == Target::Dsp1 ? l.dspNewRevision : l.auxNewRevision;
        if (!rev.isEmpty())
            (l.target == Target::Dsp1 ? r.dspRev : r.auxRev) = rev;
        ++l.restarts;
        endLoad(r);
    }
}

// "LDD2;" starts a load; "LDD20000;" (an empty block outside a load) restarts the MCU.
bool dspCommand(SimRadio& r, const QByteArray& command, Target target, const char* letters) {
    if (r.firmware != SimRadio::Firmware::Main)
        return false;
    const QByteArray upper = command.toUpper();
    const QByteArray base = letters;
    if (upper == base + "2;" || upper == base + ";") {
        startLoad(r, target, upper.left(upper.size() - 1), command);
        return true;
    }
    if (upper == base + "20000;" || upper == base + "0000;") {
        ++r.loads.restarts;
        r.hiddenMode = false; // a restarted MCU starts in its ordinary command mode
        return true;
    }
    return false;
}

} // namespace

void installFramedLoadCommands(SimRadio& radio) {
    radio.registerCommand("LDD", [](SimRadio& r, const QByteArray& command, SimOutput&) {
        return dspCommand(r, command, Target::Dsp1, "LDD");
    });
    radio.registerCommand("LDA", [](SimRadio& r, const QByteArray& command, SimOutput&) {
        return dspCommand(r, command, Target::Dsp2, "LDA");
    });
    radio.registerCommand("LDF2;", [](SimRadio& r, const QByteArray& command, SimOutput&) {
        if (r.firmware != SimRadio::Firmware::Main || command.size() != 5)
            return false;
        startLoad(r, Target::Fpf, "LDF2", command);
        return true;
    });
}
