#pragma once
// The EEPROM's command texts and the checks of their replies, shared by the block module,
// the single-byte access and the EEPROM writer: "ER"/"EW" with their checksums, the check
// of an "ER" reply, hexadecimal and decimal digits, and the rule of which addresses belong
// to the radio's configuration pages. Pure functions; no exchange.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace SaveRestoreZ6Config {

// ---- EEPROM block commands ------------------------------------------------------------
// "ER" + bank, offset, count, checksum as upper-case hexadecimal pairs + ";".
QString FormatERCommand(quint8 bank, quint8 offset, quint8 count);
// "EW" + bank, offset, count, the first `count` bytes of data, checksum + ";". Data
// shorter than count is padded with zero bytes.
QString FormatEWCommand(quint8 bank, quint8 offset, quint8 count, const QByteArray& data);
QString ByteArrayToHex(const QByteArray& data, quint8 count);
// True when `reply` is a valid answer to the "ER" command: the echo of its first eight
// characters (case ignored), 2 x count + 11 characters, only hexadecimal digits in the
// data and checksum, and a byte sum of 0 modulo 256.
bool ParseResponse(quint8 bank, quint8 count, quint8 offset, const QString& command, const QString& reply);

// ---- Conversions and checks -----------------------------------------------------------
// Two hexadecimal digits (either case) to a byte; the value is written in every case (an
// unconverted digit counts as 0) and the result says whether both converted.
bool HexPairToBin(const QString& pair, quint8& value);
bool NibbleToBin(const QString& c, quint8& value);
// True for exactly one character "0" to "9".
bool isDigit(const QString& c);
// The configuration pages: bank 0 offsets 0-251, banks 1 and 2 whole, bank 3 offsets 0-253.
bool IsValidAddress(quint8 bank, quint8 offset);

} // namespace SaveRestoreZ6Config
