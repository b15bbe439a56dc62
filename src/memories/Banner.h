#pragma once
// The radio's power-on banner: up to 22 characters in EEPROM page 131, offsets 224 to
// 245, one byte per character (its code), ended by a 0 (at offset 224 + n; 246 for 22
// characters) or, for the empty banner, by 255 at offset 224. Reading stops at the first
// 0 or 255. A write goes through the EEPROM writer: from MCU revision 3.83 the text and
// its end as one checked "EW" block (the radio takes it whole or not at all), below it one
// byte at a time in the hidden command mode, ordered so that the old banner stays whole as
// long as the layout allows (bytes beyond its end first, the byte that ends it last). Every
// byte is read back; a failed write puts the old bytes back where the radio still answers.

#include "radio/EepromWriter.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Banner {

constexpr int Page = 131, FirstOffset = 224, MaxLength = 22;
constexpr int Bytes = MaxLength + 1; // offsets 224 to 246

// The text of the banner's bytes (offsets 224 on): each byte up to the first 0 or 255 is
// the character of that code.
QString Decode(const QByteArray& bytes);

// Reads the banner; false when the radio did not give it (text then holds the characters
// read before the failure on the byte path, nothing on the block path). Enters and
// leaves the hidden command mode itself on the byte path.
bool Read(QString& text);
// The banner's bytes from offset 224 on: the radio's 23 bytes `before` with the text's
// codes and its end (a 0 after the text; 255 at 224 for the empty banner) laid over them.
QByteArray Image(const QByteArray& before, const QString& text);
// The changes that turn `before` into `after` (both the 23 bytes from offset 224; `before`
// empty when it could not be read), `used` the bytes of the new banner with its end. Blocks:
// those bytes as one block. Bytes: only the bytes that change, those beyond the old end
// first, the byte that ends the old banner last (unread: every used byte, the end last).
QVector<EepromWriter::Change> Plan(const QByteArray& before, const QByteArray& after, int used, bool blocks);

// Reads the 23 bytes, then writes the banner. NotWritten when the text is longer than 22
// characters, the radio is not in its main firmware or the bytes could not be read first.
EepromWriter::Result Write(const QString& text);
// A failed write in the words of the banner editor: "Unable to write to Z6: ..." naming
// what the radio now holds, and "Press Save to try again."
QString FailureText(const EepromWriter::Result& result);

} // namespace Banner
