/*
 * Reads digits from the front of a text into a scaled qint64, with no floating point. Fixed does
 * the work in two passes, whole part then decimals; Integer strips blanks and a sign and hands the
 * rest to Fixed with no places.
 */
#include "app/LeadingNumber.h"

namespace LeadingNumber {

namespace {
bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}
} // namespace

qint64 Fixed(QStringView text, int places) {
    places = qBound(0, places, 6);
    qint64 scale = 1;
    for (int p = 0; p < places; ++p)
        scale *= 10;
    // Whole parts stay below 10^(18 - places): times the scale plus the decimals that is
    // below 10^18, inside qint64.
    const int maxWholeDigits = 18 - places;
    qint64 wholeLimit = 1;
    for (int d = 0; d < maxWholeDigits; ++d)
        wholeLimit *= 10;

    const qsizetype n = text.size();
    if (n == 0 || !isDigit(text.at(0)))
        return 0;
    qsizetype i = 0;
    qint64 whole = 0;
    bool saturated = false;
    for (; i < n && isDigit(text.at(i)); ++i) {
        const int d = text.at(i).unicode() - u'0';
        // Tests whole * 10 + d < wholeLimit without forming the product. With 6 places the limit
        // is 10^12: eleven nines plus a 9 still fit, a further digit saturates. Leading zeros cost
        // nothing, as whole stays 0.
        if (!saturated && whole <= (wholeLimit - 1 - d) / 10)
            whole = whole * 10 + d;
        else
            saturated = true;
    }
    if (saturated)
        whole = wholeLimit - 1;
    qint64 fraction = 0;
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        // "0.379" with 2 places adds 3 * 10, then 7 * 1, and stops at unit 0.
        for (qint64 unit = scale / 10; unit > 0 && i < n && isDigit(text.at(i)); ++i, unit /= 10)
            fraction += (text.at(i).unicode() - u'0') * unit;
    }
    return whole * scale + fraction;
}

qint64 Integer(QStringView text) {
    QStringView t = text.trimmed();
    bool negative = false;
    if (!t.isEmpty() && (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+'))) {
        negative = t.at(0) == QLatin1Char('-');
        t = t.mid(1);
    }
    const qint64 value = Fixed(t, 0);
    return negative ? -value : value;
}

} // namespace LeadingNumber
