#pragma once
// The idle time-out as the options dialog shows and reads it, and as the preferences
// give it: a whole number of milliseconds from 0 to 4294967295.

#include <QLocale>
#include <QString>
#include <QtGlobal>

namespace IdleTimeout {
// Digits only: "3000".
QString Format(quint32 ms);
// The typed text read as a number in the user's way of writing numbers (or the plain
// C form), truncated toward zero and held within 0 to 4294967295: "1500.9" is 1500,
// "-5" is 0, "5000000000" is 4294967295; a text that is no number is 0.
quint32 Parse(const QString& text, const QLocale& locale = QLocale());
// The number read from the preferences file held within the same range as a typed one:
// -1 is 0 (not 4294967295), 4294967296 and more are 4294967295 (not their low 32 bits).
quint32 FromPreference(qint64 stored);
} // namespace IdleTimeout
