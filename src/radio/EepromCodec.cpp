/*
 * Turns EEPROM block requests into command text and judges the text that comes back. Both command
 * builders choose a checksum that brings the byte sum to a multiple of 256, and the reply check
 * adds up the same bytes to confirm it. The digit converters underneath report failure separately
 * from the value, so callers must look at the result, not at a 0. No state is kept between calls.
 */
#include "radio/EepromCodec.h"

#include "app/HexDigit.h"
#include "radio/SaveRestoreZ6Config.h"

namespace SaveRestoreZ6Config {

QString FormatERCommand(quint8 bank, quint8 offset, quint8 count) {
    const int sum = bank + offset + count;
    // The outer modulo turns 256 into 0, which fits one pair. Bank 1, offset 64, count 64 sum to
    // 129, giving 127 and "ER0140407F;".
    const int checksum = (256 - sum % 256) % 256;
    return QStringLiteral("ER") + RtfModule::Hex2(bank) + RtfModule::Hex2(offset) + RtfModule::Hex2(count) +
           RtfModule::Hex2(checksum) + QLatin1Char(';');
}

QString ByteArrayToHex(const QByteArray& data, quint8 count) {
    QString s;
    s.reserve(count * 2);
    for (int i = 0; i < count; ++i)
        s += RtfModule::Hex2(i < data.size() ? quint8(data.at(i)) : 0);
    return s;
}

QString FormatEWCommand(quint8 bank, quint8 offset, quint8 count, const QByteArray& data) {
    int sum = bank + offset + count;
    // Missing bytes count as 0 here just as ByteArrayToHex writes them; the two must agree or the
    // checksum is wrong. Bytes 16 and 32 at bank 0, offset 0 give 50, so the checksum is 206 (CE).
    for (int i = 0; i < count; ++i)
        sum += i < data.size() ? quint8(data.at(i)) : 0;
    const int checksum = (256 - sum % 256) % 256;
    return QStringLiteral("EW") + RtfModule::Hex2(bank) + RtfModule::Hex2(offset) + RtfModule::Hex2(count) +
           ByteArrayToHex(data, count) + RtfModule::Hex2(checksum) + QLatin1Char(';');
}

bool ParseResponse(quint8 bank, quint8 count, quint8 offset, const QString& command, const QString& reply) {
    if (command.size() != 11 || reply.size() < 11)
        return false;
    if (reply.left(8).compare(command.left(8), Qt::CaseInsensitive) != 0)
        return false;
    // Eight echoed characters, the data pairs, the checksum pair and ";": 139 characters for 64
    // bytes.
    if (reply.size() != 2 * count + 11 || !reply.endsWith(QLatin1Char(';')))
        return false;
    quint8 checksum = 0;
    // A damaged digit must fail the reply, not count as 0 and perhaps pass the sum.
    if (!HexPairToBin(reply.mid(reply.size() - 3, 2), checksum))
        return false;
    int sum = bank + offset + count + checksum;
    for (int i = 0; i < count; ++i) {
        quint8 b = 0;
        if (!HexPairToBin(reply.mid(8 + 2 * i, 2), b))
            return false;
        sum += b;
    }
    return sum % 256 == 0;
}

bool NibbleToBin(const QString& c, quint8& value) {
    if (c.size() != 1)
        return false;
    const int v = HexDigitValue(c.at(0).unicode());
    if (v < 0)
        return false;
    value = quint8(v);
    return true;
}

bool HexPairToBin(const QString& pair, quint8& value) {
    quint8 high = 0, low = 0;
    // A failed high digit skips the low one, so "G4" yields 0, not 4. A single "A" converts twice,
    // to 170, and is refused only by the size test below.
    bool ok = !pair.isEmpty() && NibbleToBin(pair.left(1), high);
    if (ok)
        ok = NibbleToBin(pair.right(1), low);
    value = quint8(high * 16 + low);
    return ok && pair.size() == 2;
}

bool isDigit(const QString& c) {
    return c.size() == 1 && c.at(0) >= QLatin1Char('0') && c.at(0) <= QLatin1Char('9');
}

bool IsValidAddress(quint8 bank, quint8 offset) {
    switch (bank) {
    case 0:
        return offset <= 251;
    case 1:
    case 2:
        return true;
    case 3:
        return offset <= 253;
    // Further pages that may be written are listed in EepromWriter::IsWritable, which asks here
    // only about banks 0 to 3.
    default:
        return false;
    }
}

} // namespace SaveRestoreZ6Config
