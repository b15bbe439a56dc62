#pragma once
// The radio command helpers every tool uses: send a command and wait for its ";"-ended
// reply, the hidden command mode, the EEPROM block commands "ER"/"EW" with their
// checksums and the check of an "ER" reply, the MCU reset, hexadecimal conversions, and
// the rule of which EEPROM addresses belong to the radio's configuration pages. The same
// module holds the configuration save and restore (SaveRestoreZ6ConfigFile.cpp) and the
// serial-number read. Everything runs on the UI thread on the held operation's line.

#include "radio/EepromBlocks.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace SaveRestoreZ6Config {

// The radio's own replies to "Z6;" and "AI;", kept by the configuration save and restore
// before they change the radio's modes; leaving the hidden mode writes them back.
inline QString m_strOriginalZ6;
inline QString m_strOriginalAutoInfo;
// The byte of the last ReadPromByte (255 after a failed read); also the byte buffer of
// the configuration save and restore.
inline quint8 bValue = 0;

// ---- Exchange -------------------------------------------------------------------------
// Flushes, writes `command` and returns everything received once it ends in ";"; the
// empty text after about 10 s without such a reply (what arrived stays in the port).
QString SendCommandGetResponse(const QString& command);
// About 10 s: 1001 looks of up to 10 ms each.
constexpr int ResponseTimeoutMs = 1001 * 10;

// Writes "Z6H;": the radio then takes the single-byte "LDPR"/"LDPW" commands.
void EnterHiddenCommandMode();
// Writes back the kept "Z6;" and "AI;" replies (defaults "Z60;" and "AI0;") in one write.
// Only a kept reply of the exact form "Z6" + one character + ";" or "AI" + one digit + ";"
// is written back; anything else the radio once sent is replaced by the default, so radio
// output is never replayed to it as commands.
void LeaveHiddenCommandMode();
// The text LeaveHiddenCommandMode writes (after filling the defaults in).
QString LeaveHiddenCommandText();
// Writes "LDD20000;"; the caller waits for the MCU to restart.
void ResetMcu();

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

// ---- Serial number (bank 131, offsets 250 high and 251 low) ---------------------------
// Sets Globals::m_SerialNumber; hidden-mode reads below MCU revision 383, "ER" from 383.
bool GetSerialNumber();
// One hidden-mode "LDPR" read without retries; the byte lands in bValue.
bool ReadPromByte(quint8 bank, quint8 offset);

// ---- Configuration save and restore (SaveRestoreZ6ConfigFile.cpp) ---------------------
// The file format itself is ConfigFile (ConfigFile.h). Both flows keep the radio's "AI;"
// and "Z6;" replies first and write them back on every exit; nothing is sent unless the
// main firmware runs. Results are flags; messages go through UserDialogs, lines to the
// status log and the progress window.

// Reads pages 0 to 3 into a file the user names (".Z6Config" is appended when missing),
// written through QSaveFile: a failed save leaves no file and any earlier one whole.
bool Save();
// Reads a file the user chooses whole, checks its CRC, its serial number against the
// radio's (read afresh) and that it gives every configuration byte exactly once, and only
// then writes it: checked blocks from revision 383 (the radio's earlier bytes are written
// back when a block fails), checked single bytes below. Ends with the MCU reset.
bool Restore();

// Why the last save failed; never empty after a failed save.
inline QString m_ErrorText;
// The save's suggested name, "SN" + five digits + "." + the time stamp + ".Z6Config" (no
// serial part when the radio gave none); reads the serial number when the main firmware runs.
QString CreateTimeStampedFilename();
QString TimeStampedFilename(const QDateTime& now, bool withSerial, qint64 serialNumber);
// Advances Globals::m_dwCrc32 (the standard CRC-32 of all text fed since it was 0).
void CalcCrc32(const QString& text);
// The number of configuration bytes, 1018.
int GetMemoryByteCount();

} // namespace SaveRestoreZ6Config

namespace RtfModule {
// Two upper-case hexadecimal digits for 0..255.
QString Hex2(int n);
} // namespace RtfModule
