#pragma once
// Single bytes of the radio's EEPROM through the hidden command mode's "LDPR" (read, the
// radio answers with the value) and "LDPW" (write, no answer), used below MCU revision
// 383: reads are made twice and must agree, up to five attempts with a resynchronising
// ";" probe between them; writes stay inside the configuration pages. Also the general
// exchange up to the first ";" and the table of the 19 address ranges the single-byte
// command formatters accept. Stateless; callers enter and leave the hidden mode around
// a run of byte operations (SaveRestoreZ6Config).

#include <QString>
#include <QtGlobal>

namespace PromIO {

using EEPromBank = qint64; // holds the bank number itself

struct ADDRESSRANGE {
    EEPromBank bank;
    quint8 bFirst;
    quint8 bLast;
    char pszName[50];
};

constexpr int AddressRangeCount = 19;

// ---- Byte access (the caller has entered the hidden command mode) ---------------------
// Every bank and offset outside 0..255 is refused before anything is formatted or sent.
bool ReadByte(qint64 bank, qint64 offset, quint8& value);
bool ReadSByte(qint64 bank, qint64 offset, qint8& value);
// Writes one byte of the configuration pages; true when the command was sent.
bool Write(qint64 bank, qint64 offset, quint8 value);
// Writes a signed byte and reads it back.
bool WriteS(qint64 bank, qint64 offset, qint8 value);
bool Verify(qint64 bank, qint64 offset, quint8 expected);
// Enters the hidden mode, reads the byte, leaves the mode; isSet when every mask bit is set.
bool ReadBit(qint64 bank, qint64 offset, quint8 mask, bool& isSet);
// The sub-receiver option's enable flag: bank 0, offset 15, bit 3.
bool ReadZsr6OptionEnable(bool& enabled);
// Sends any command and collects the answer up to and including the first ";"; false
// after 100 ticks without one (answer then holds what arrived).
bool SendMainCommandReadToSemicolon(const QString& command, QString& answer);

// ---- Command texts for callers that run their own exchanges ---------------------------
// Empty when the table does not hold the address.
QString FormatReadByteCommand(EEPromBank bank, qint64 offset);
QString FormatWriteByteCommand(EEPromBank bank, qint64 offset, quint8 value);
// The 16-character answer a byte with this value gives; no table check (empty only for
// a bank or offset outside 0..255).
QString FormatReadByteResponse(EEPromBank bank, qint64 offset, quint8 value);
bool ParseReadResponse(const QString& command, const QString& answer, quint8& value);
// As ParseReadResponse; a false result logs "Read EEPROM unexpected response ...".
bool ParseReadSResponse(const QString& command, const QString& answer, qint8& value);
bool IsValidAddressRead(EEPromBank bank, qint64 offset);
bool IsValidAddressWrite(EEPromBank bank, qint64 offset);
ADDRESSRANGE GetAddressRangeRead(int entry);
ADDRESSRANGE GetAddressRangeWrite(int entry);

// ---- Internal steps, public for tests -------------------------------------------------
bool ReadByte2(qint64 bank, qint64 offset, quint8& value);
bool ReadByte3(qint64 bank, qint64 offset, quint8& value);
bool PollForSemicolon(int count);
bool TestSemicolonCommandResponse();
bool StartsWith(const QString& text, const QString& prefix);

} // namespace PromIO
