#pragma once
// The radio's power-on banner: up to 22 characters in EEPROM page 131, offsets 224 to
// 245, one byte per character (its code), ended by a 0 (at offset 224 + n; 246 for 22
// characters) or, for the empty banner, by 255 at offset 224. Reading stops at the first
// 0 or 255. From MCU revision 3.83 it moves as checked "ER"/"EW" blocks (the terminator
// first, then the text); below it one byte at a time in the hidden command mode, each
// write read back.

#include <QByteArray>
#include <QString>

namespace Banner {

constexpr int Page = 131, FirstOffset = 224, MaxLength = 22;

// The text of the banner's bytes (offsets 224 on): each byte up to the first 0 or 255 is
// the character of that code.
QString Decode(const QByteArray& bytes);

// Reads the banner; false when the radio did not give it (text then holds the characters
// read before the failure on the byte path, nothing on the block path). Enters and
// leaves the hidden command mode itself on the byte path.
bool Read(QString& text);
// Writes the banner; false when the text is longer than 22 characters, the radio is not
// in its main firmware, or a byte or block was not taken (the radio may then hold part of
// it).
bool Write(const QString& text);

} // namespace Banner
