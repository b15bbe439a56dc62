#pragma once
// A radio with a known crystal-filter configuration in its EEPROM, for the filter tests.
//
// Main receiver: 13.00 (FM), 6.00, 2.70, 1.80 and 0.50 kHz; offsets 0, 0, -0.25, -0.30,
// -0.40 kHz; gains 0 to 4 dB. Sub receiver: 2.70 and 1.80 kHz and three empty slots. The
// FM map carries bits 5 and 7, which no edit may lose. Transmit: CW and SSB on filter 3,
// AM on filter 2. The sub receiver option is installed.

#include "radio/RadioFixture.h"

#include "filters/FilterCache.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QByteArray>
#include <QStringList>

namespace FilterFixture {

inline const quint8 Block[42] = {
    255,  120,  54,   36,   10,         // main bandwidths
    54,   36,   0,    0,    0,          // sub bandwidths
    0,    0,    0xE7, 0xE2, 0xD8,       // main offsets (0, 0, -25, -30, -40)
    0xEC, 0xF6, 0,    0,    0,          // sub offsets (-20, -10)
    0x1C, 0x06, 0x06, 0x0C, 0x03, 0xA1, // main maps CW LSB USB DATA AM FM
    0x03, 0x01, 0x01, 0x03, 0x01, 0x01, // sub maps
    0,    1,    2,    3,    4,          // main gains
    5,    6,    0,    0,    0,          // sub gains
};
constexpr quint8 TxCw = 2, TxSsb = 2, TxAm = 1;

inline void load(SimRadio& r, bool subReceiver = true) {
    for (int i = 0; i < 42; ++i)
        r.eeprom[3][i] = Block[i];
    r.eeprom[0][0x26] = TxCw;
    r.eeprom[0][0x2D] = TxSsb;
    r.eeprom[0][0x5C] = TxAm;
    r.eeprom[0][15] = subReceiver ? 0x0D : 0x05;
}

inline QByteArray page3(PtyRadio& radio) {
    return radio.withRadio([](SimRadio& r) {
        QByteArray b;
        for (int i = 0; i < 42; ++i)
            b += char(r.eeprom[3][i]);
        return b;
    });
}

inline QByteArray fixtureBlock() {
    return QByteArray(reinterpret_cast<const char*>(Block), 42);
}

inline quint8 eeprom(PtyRadio& radio, int page, int offset) {
    return radio.withRadio([&](SimRadio& r) { return r.eeprom[page][offset]; });
}

inline QStringList commandsOf(PtyRadio& radio) {
    QStringList out;
    for (const QByteArray& c : radio.receivedBytes().split(';'))
        if (!c.isEmpty())
            out << QString::fromLatin1(c + ";");
    return out;
}

inline int restarts(PtyRadio& radio) {
    return radio.withRadio([](SimRadio& r) { return r.loads.restarts; });
}

// Starts a radio with the fixture at `revision` (hundredths) and an empty cache.
inline bool start(RadioFixture& f, qint64 revision, bool subReceiver = true) {
    RadioState::ClearFilterCache();
    SaveRestoreZ6Config::m_strOriginalZ6.clear();
    SaveRestoreZ6Config::m_strOriginalAutoInfo.clear();
    const QByteArray rev =
        QByteArray::number(revision / 100) + "." + QByteArray::number(revision % 100).rightJustified(2, '0');
    const bool ok = f.start([&](SimRadio& r) {
        load(r, subReceiver);
        r.mcuRev = rev;
    });
    RadioFixture::setMain(revision);
    return ok;
}

// A handler that answers every hidden-mode read of one byte with a value out of range, so
// each attempt fails at once.
inline void unreadableByte(SimRadio& r, int page, int offset) {
    const QByteArray prefix = "LDPR" + QByteArray::number(page).rightJustified(3, '0') + "." +
                              QByteArray::number(offset).rightJustified(3, '0');
    r.registerCommand(prefix, [prefix](SimRadio&, const QByteArray&, SimOutput& out) {
        out.send(prefix + ".999;");
        return true;
    });
}

} // namespace FilterFixture
