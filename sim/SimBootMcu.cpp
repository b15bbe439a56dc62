// The radio's boot loaders, MCU side: "LDM;" leaves the main firmware for the MCU boot
// loader, which (besides the "." echo and the "I;" answer of SimLink) opens block mode on
// "D" and takes 68-byte blocks: 64 data bytes, the block's address (three bytes, least
// significant first; 2 in the third marks the end block) and a checksum byte that makes
// the block add up to 0. It answers "A" for a good data block, "N" for a damaged one, and
// for the end block "B" when the image's words, with the end block's first word, add up
// to 0, then restarts into the main firmware. Written from the radio's side only.

#include "SimRadio.h"

// SimBootLoads.cpp
bool simFramedReceive(SimRadio& r, quint8 byte, SimOutput& out);
void installFramedLoadCommands(SimRadio& radio);
void simAnswerBlock(SimRadio& r, SimOutput& out, QByteArray answer);
bool simLineFault(SimRadio::FirmwareLoads& l, quint8& byte);

namespace {

constexpr int McuBlockLength = 68;
constexpr quint32 McuImageStart = 0x800;

quint16 wordAt(const QByteArray& b, int i) {
    return quint16(quint8(b[i]) * 256 + quint8(b[i + 1]));
}

// The words of every block the boot loader holds, the first word of the image left out:
// that place holds the image's checksum word, which comes with the end block.
quint16 imageWords(const SimRadio::FirmwareLoads& l) {
    quint16 sum = 0;
    for (auto it = l.mcuFlash.cbegin(); it != l.mcuFlash.cend(); ++it)
        for (int j = it.key() == McuImageStart ? 2 : 0; j < 64; j += 2)
            sum = quint16(sum + wordAt(it.value(), j));
    return sum;
}

void restartIntoMain(SimRadio& r) {
    SimRadio::FirmwareLoads& l = r.loads;
    l.mcuBlockMode = false;
    l.mcuBlock.clear();
    l.acked = 0;
    l.txOffset = 0;
    if (l.noRestart)
        return; // stays in its boot loader
    r.firmware = SimRadio::Firmware::Main;
    if (!l.mcuNewRevision.isEmpty())
        r.mcuRev = l.mcuNewRevision;
    ++l.restarts;
}

void mcuBlockComplete(SimRadio& r, SimOutput& out) {
    SimRadio::FirmwareLoads& l = r.loads;
    const QByteArray block = l.mcuBlock;
    l.mcuBlock.clear();
    l.txOffset = 0;
    int sum = 0;
    for (char c : block)
        sum += quint8(c);
    if (sum % 256 != 0) {
        out.send("N");
        return;
    }
    if (quint8(block[66]) == 2) {
        const quint16 word = wordAt(block, 0);
        if (!l.endReply.isEmpty()) {
            out.send(l.endReply);
            l.mcuBlockMode = false; // back to waiting for a load
            return;
        }
        if (quint16(imageWords(l) + word) != 0) {
            out.send("E");
            l.mcuBlockMode = false;
            return;
        }
        if (l.mcuFlash.contains(McuImageStart)) {
            QByteArray& first = l.mcuFlash[McuImageStart];
            first[0] = char(word >> 8);
            first[1] = char(word & 0xFF);
        }
        ++l.mcuEndBlocks;
        simAnswerBlock(r, out, "B");
        restartIntoMain(r);
        return;
    }
    const quint32 address =
        quint32(quint8(block[64])) | quint32(quint8(block[65])) << 8 | quint32(quint8(block[66])) << 16;
    l.mcuFlash[address] = block.left(64);
    simAnswerBlock(r, out, "A");
}

bool mcuReceive(SimRadio& r, quint8 byte, SimOutput& out) {
    SimRadio::FirmwareLoads& l = r.loads;
    if (!l.mcuBlockMode) {
        if (r.firmware == SimRadio::Firmware::BootLoader && byte == 'D') {
            l.mcuBlockMode = true;
            l.mcuBlock.clear();
            l.acked = 0;
            l.txOffset = 0;
            out.send("D");
            return true;
        }
        return false;
    }
    if (l.silentFromBlock >= 0 && l.acked >= l.silentFromBlock)
        return true;
    if (!simLineFault(l, byte))
        return true;
    l.mcuBlock.append(char(byte));
    if (l.mcuBlock.size() == McuBlockLength)
        mcuBlockComplete(r, out);
    return true;
}

} // namespace

void installBootCommands(SimRadio& radio) {
    const SimRadio::RawReceiver previous = radio.rawReceiver();
    radio.setRawReceiver([previous](SimRadio& r, quint8 byte, SimOutput& out) {
        if (r.loads.dead)
            return true; // a hung radio takes everything and says nothing
        if (mcuReceive(r, byte, out) || simFramedReceive(r, byte, out))
            return true;
        return previous ? previous(r, byte, out) : false;
    });

    radio.registerCommand("LDM;", [](SimRadio& r, const QByteArray& command, SimOutput&) {
        if (r.firmware != SimRadio::Firmware::Main || command.size() != 4)
            return false;
        r.firmware = SimRadio::Firmware::BootLoader;
        r.loads.mcuBlockMode = false;
        r.loads.acked = 0;
        return true;
    });
    installFramedLoadCommands(radio);
}
