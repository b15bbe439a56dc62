/*
 * Turns field text into integer Hz or dB and back, and moves such values by arrow steps. Both
 * parsers share parseScaled and differ in how many decimals they keep; both kHz formatters share
 * twoDecimals, which takes a magnitude, so the sign is the caller's affair. Clamp and Step take
 * their limits from the same Lower and Upper.
 */
#include "filters/FilterValues.h"

#include <QtGlobal>

namespace FilterValues {

namespace {
// Far beyond every limit, and no overflow whatever is typed.
constexpr qint64 Saturation = 1000000000;

// Works in whole numbers: "2.01" with three decimals gives whole 2 and, after padding, fraction
// 10, so 2 * 1000 + 10 = 2010. The sign is applied last, which makes dropped digits truncate
// toward zero.
qint64 parseScaled(const QString& text, int decimals) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        // Limiting at each digit keeps whole at or below 1000000000, so the later multiplication
        // by 1000 fits 64 bits.
        whole = qMin(Saturation, whole * 10 + (text[i].unicode() - '0'));
        ++i;
    }
    qint64 fraction = 0;
    int taken = 0;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
            if (taken < decimals) {
                fraction = fraction * 10 + (text[i].unicode() - '0');
                ++taken;
            }
            ++i;
        }
    }
    for (; taken < decimals; ++taken)
        fraction *= 10;
    qint64 scale = 1;
    for (int d = 0; d < decimals; ++d)
        scale *= 10;
    const qint64 v = qMin(Saturation, whole * scale + fraction);
    return negative ? -v : v;
}

QString twoDecimals(int magnitudeHz) {
    // Adding 5 rounds to the nearest hundredth: 2725 becomes 273, shown as 2.73, and 2724 becomes
    // 272.
    const int hundredths = (magnitudeHz + 5) / 10;
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}
} // namespace

int ParseThousandths(const QString& text) {
    return int(parseScaled(text, 3));
}

int ParseWhole(const QString& text) {
    return int(parseScaled(text, 0));
}

QString FormatBandwidth(int hz) {
    return twoDecimals(qAbs(hz));
}

QString FormatOffset(int hz) {
    const QChar sign = hz < 0 ? QLatin1Char('-') : hz > 0 ? QLatin1Char('+') : QLatin1Char(' ');
    return sign + twoDecimals(qAbs(hz));
}

QString FormatGain(int db) {
    return QString::number(db);
}

int Lower(Row row) {
    return row == Row::Offset ? -1280 : 0;
}

int Upper(Row row) {
    switch (row) {
    case Row::Bandwidth:
        return 13000;
    case Row::Offset:
        return 250;
    case Row::Gain:
        break;
    }
    return 8;
}

int Clamp(Row row, int value) {
    return qBound(Lower(row), value, Upper(row));
}

// next is written only when the answer is true. From 12700 up, 12750 is turned into 13000; from
// 13000 down, 12950 is turned into 12700.
bool Step(Row row, bool up, int value, int& next) {
    if (value == (up ? Upper(row) : Lower(row)))
        return false;
    switch (row) {
    case Row::Bandwidth:
        next = up ? value + 50 : value - 50;
        // Above 12700 only the radio's code 255, 13000 Hz, exists.
        if (next > 12700)
            next = up ? 13000 : 12700;
        return true;
    case Row::Offset:
        next = up ? value + 10 : value - 10;
        return true;
    case Row::Gain:
        next = up ? value + 1 : value - 1;
        return true;
    }
    return false;
}

} // namespace FilterValues
