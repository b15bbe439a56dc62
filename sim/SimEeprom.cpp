// The radio's side of EEPROM access: the hidden command mode's single-byte "LDPR" (read, answered
// with the value) and "LDPW" (write, no answer), and the block commands "ER" (read up to 64
// bytes) and "EW" (write, acknowledged) of firmware 3.83 and later, each with its checksum.
// Written from the radio's side only.

#include "SimRadio.h"

namespace {

bool isMain(const SimRadio& r) {
    return r.firmware == SimRadio::Firmware::Main;
}

// Three decimal digits at `pos`, or -1.
int decimal3(const QByteArray& s, int pos) {
    if (s.size() < pos + 3)
        return -1;
    int v = 0;
    for (int i = pos; i < pos + 3; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// The bytes of a run of hexadecimal pairs; false when a digit is not hexadecimal.
bool hexBytes(const QByteArray& s, QVector<int>& bytes) {
    if (s.size() % 2 != 0)
        return false;
    bytes.clear();
    for (int i = 0; i < s.size(); i += 2) {
        const int h = simHexDigit(s[i]), l = simHexDigit(s[i + 1]);
        if (h < 0 || l < 0)
            return false;
        bytes.push_back(h * 16 + l);
    }
    return true;
}

QByteArray pair(int v) {
    return QByteArray::number(v & 0xff, 16).rightJustified(2, '0').toUpper();
}
QByteArray dec3(int v) {
    return QByteArray::number(v).rightJustified(3, '0');
}

// Block commands came with firmware 3.83.
bool knowsBlockCommands(const SimRadio& r) {
    const QByteArray rev = r.mcuRev;
    const int dot = rev.indexOf('.');
    const int hundredths =
        dot < 0 ? rev.toInt() * 100 : rev.left(dot).toInt() * 100 + rev.mid(dot + 1).toInt();
    return hundredths >= 383;
}

} // namespace

void installEepromCommands(SimRadio& radio) {
    // "LDPRbbb.ooo;" -> "LDPRbbb.ooo.vvv;"
    radio.registerCommand("LDPR", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        if (!isMain(r) || !r.hiddenMode || command.size() != 12 || command[7] != '.')
            return false;
        const int bank = decimal3(command, 4), offset = decimal3(command, 8);
        if (bank < 0 || bank > 255 || offset < 0 || offset > 255)
            return false;
        int value = r.eeprom[bank][offset];
        if (r.disagreeingReads > 0) {
            --r.disagreeingReads;
            value ^= 0x5a;
        }
        out.send("LDPR" + dec3(bank) + "." + dec3(offset) + "." + dec3(value) + ";");
        return true;
    });

    // "LDPWbbb.ooo.vvv;": written silently.
    radio.registerCommand("LDPW", [](SimRadio& r, const QByteArray& command, SimOutput&) {
        if (!isMain(r) || !r.hiddenMode || command.size() != 16 || command[7] != '.' || command[11] != '.')
            return false;
        const int bank = decimal3(command, 4), offset = decimal3(command, 8), value = decimal3(command, 12);
        if (bank < 0 || bank > 255 || offset < 0 || offset > 255 || value < 0 || value > 255)
            return false;
        r.eeprom[bank][offset] = quint8(value);
        r.eepromWrites.push_back(command);
        return true;
    });

    // "ERbbooccss;" -> "ERbboocc" + data + checksum + ";"
    radio.registerCommand("ER", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        if (!isMain(r) || !knowsBlockCommands(r) || command.size() != 11)
            return false;
        QVector<int> b;
        if (!hexBytes(command.mid(2, 8), b))
            return false;
        const int bank = b[0], offset = b[1], count = b[2];
        if ((bank + offset + count + b[3]) % 256 != 0 || count > 64 || offset + count > 256)
            return false;
        QByteArray data;
        int sum = bank + offset + count;
        for (int i = 0; i < count; ++i) {
            const int v = r.eeprom[bank][offset + i];
            data += pair(v);
            sum += v;
        }
        out.send("ER" + pair(bank) + pair(offset) + pair(count) + data + pair(256 - sum % 256) + ";");
        return true;
    });

    // "EWbboocc" + data + checksum + ";" -> "EWbboocc" + checksum of those three + ";"
    radio.registerCommand("EW", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        if (!isMain(r) || !knowsBlockCommands(r) || command.size() < 11)
            return false;
        QVector<int> b;
        if (!hexBytes(command.mid(2, command.size() - 3), b) || b.size() < 4)
            return false;
        const int bank = b[0], offset = b[1], count = b[2];
        if (b.size() != count + 4 || count > 64 || offset + count > 256)
            return false;
        int sum = 0;
        for (int v : b)
            sum += v;
        if (sum % 256 != 0)
            return false;
        for (int i = 0; i < count; ++i)
            r.eeprom[bank][offset + i] = quint8(b[3 + i]);
        r.eepromWrites.push_back(command);
        out.send("EW" + pair(bank) + pair(offset) + pair(count) + pair(256 - (bank + offset + count) % 256) +
                 ";");
        return true;
    });
}
