#pragma once
// The one-byte Morse code of the radio's CW message memories. A code byte holds the
// elements from bit 0 up (0 a dot, 1 a dash) with a 1 just above the last element as the
// length mark: E (one dot) is 2, A (dot dash) 6. 128 is the word space, 133 the half space
// ("~"), 28 the IM sign ("|"), 204 and 255 end a memory. The two tables are filled once at
// start-up (FillTables, which the main window's start-up runs) and only read afterwards.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QVector>

namespace Morse {

// Character to code for the characters 32 (space) to 95 ("_"), indexed by the character
// code minus 32; 0 where a character has no code. Empty until FillTables.
inline QVector<quint8> s_rgbCharToMorse;
// Code to character for the codes 0 to 119; QChar() where a code has no character.
inline QVector<QChar> s_rgcMorseToChar = QVector<QChar>(121);

constexpr quint8 WordSpace = 128, HalfSpace = 133, IM = 28, EndMarker = 204, Erased = 255;

void FillTables();

// The code of a character (letters of either case); 0 for none (an empty text included).
quint8 GetMorse(const QString& c);
quint8 GetMorse(QChar c);
// The character of a code: "~" 133, "|" 28, a space for every code without a character
// (0, 1, 120 to 127, 128 and above).
QString GetChar(quint8 code);
// Decodes codes[0] to codes[last] (fewer when the array is shorter), stopping at the first
// 204 or 255.
QString MorseToCString(const QByteArray& codes, qint64 last);
bool IsValidChar(const QString& c);
bool IsValidChar(QChar c);
// The characters that have a code, letters upper-cased; everything else dropped.
QString CleanseText(const QString& text);

} // namespace Morse
