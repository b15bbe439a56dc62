#pragma once
// The radio command helpers every tool uses: send a command and wait for its ";"-ended
// reply, the hidden command mode, the MCU reset and the serial-number read. The EEPROM's
// command texts and reply checks are EepromCodec.h (included here), writes go through the
// EEPROM writer (EepromWriter.h). The same module holds the configuration save and
// restore (SaveRestoreZ6ConfigFile.cpp), which read and write through that writer.
// Everything runs on the UI thread on the held operation's line.

#include "radio/EepromBlocks.h"
#include "radio/EepromCodec.h"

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
