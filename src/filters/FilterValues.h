#pragma once
// What the crystal filter editor shows and reads in its fields: bandwidth and offset in kHz
// with two decimals (the offset with a sign character), loss compensation in whole dB; the
// arrow steps and the limits a field is brought into when it loses the focus. Values are
// integers in Hz or dB. Text is read with exact decimal arithmetic, whatever the locale, so
// every value shown reads back as itself ("2.01" is 2010 Hz).

#include <QString>

namespace FilterValues {

// A decimal number at the start of `text` (leading blanks, then an optional "+" or "-"),
// times 1000, truncated toward zero; digits after the third decimal are dropped. Text that
// holds no number reads as 0; what follows the number is ignored.
int ParseThousandths(const QString& text);
// The same number truncated toward zero to a whole number.
int ParseWhole(const QString& text);

// 2700 -> "2.70", 13000 -> "13.00"; half a hundredth rounds away from zero.
QString FormatBandwidth(int hz);
// -250 -> "-0.25", 0 -> " 0.00", 70 -> "+0.07".
QString FormatOffset(int hz);
QString FormatGain(int db);

enum class Row { Bandwidth, Offset, Gain };
// The limits a field keeps at focus loss.
int Lower(Row row);
int Upper(Row row);
int Clamp(Row row, int value);
// One arrow step from `value`: false (nothing to do) at the stop value; the bandwidth has
// 12700 and 13000 as neighbours, as the radio's codes 254 and 255.
bool Step(Row row, bool up, int value, int& next);

} // namespace FilterValues
