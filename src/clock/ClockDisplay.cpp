/*
 * Turns raw "DS;" replies into checked clock fields, display texts and differences in seconds,
 * without touching the port. The reply's shape is tested first, the time and date decoders then
 * add their ranges, and the text functions build on those decoders, so a bad reply ends as false
 * or an empty string. No state is kept between calls, and an output parameter is written only on
 * success.
 */
#include "clock/ClockDisplay.h"

#include <limits>

namespace ClockDisplay {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isPointDigit(char c) {
    const auto b = static_cast<quint8>(c);
    return b >= 0xB0 && b <= 0xB9;
}

int pointDigit(char c) {
    // Holds only for a byte that passed isPointDigit: 0xB7 ^ 0xB0 gives 7.
    return static_cast<quint8>(c) ^ 0xB0;
}

} // namespace

bool isUsOrder(const QString& dateMode) {
    return dateMode.compare(QLatin1String("US"), Qt::CaseInsensitive) == 0;
}

bool isKnownOrder(const QString& dateMode) {
    return isUsOrder(dateMode) || dateMode.compare(QLatin1String("EU"), Qt::CaseInsensitive) == 0;
}

bool decodeFields(const QByteArray& reply, Fields& out) {
    if (reply.size() < 13 || !reply.startsWith("DS") || reply.at(12) != ';')
        return false;
    // Bytes counted from 0: 4 and 5 the first field, 6 and 8 point digits.
    const char a = reply.at(4), b = reply.at(5), c = reply.at(6), d = reply.at(7), e = reply.at(8),
               f = reply.at(9);
    if (!(isDigit(a) || a == ' ') || !isDigit(b) || !isPointDigit(c) || !isDigit(d) || !isPointDigit(e) ||
        !isDigit(f))
        return false;
    // A blank tens place counts as zero, so " 9" decodes to 9.
    out.first = (a == ' ' ? 0 : (a - '0') * 10) + (b - '0');
    out.second = pointDigit(c) * 10 + (d - '0');
    out.third = pointDigit(e) * 10 + (f - '0');
    return true;
}

bool decodeTime(const QByteArray& reply, Fields& out) {
    Fields f;
    if (!decodeFields(reply, f) || f.first > 23 || f.second > 59 || f.third > 59)
        return false;
    out = f;
    return true;
}

int monthOf(const Fields& date, const QString& dateMode) {
    return isUsOrder(dateMode) ? date.first : date.second;
}

int dayOf(const Fields& date, const QString& dateMode) {
    return isUsOrder(dateMode) ? date.second : date.first;
}

bool decodeDate(const QByteArray& reply, const QString& dateMode, Fields& out) {
    Fields f;
    // The order must be tested before monthOf and dayOf, which read every order but "US" as day
    // first.
    if (!isKnownOrder(dateMode) || !decodeFields(reply, f))
        return false;
    const int month = monthOf(f, dateMode), day = dayOf(f, dateMode);
    // The day is not matched to the month: 02/31 passes here and is caught by the QDate check in
    // secondsFrom.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    out = f;
    return true;
}

QString fieldsText(const Fields& f, QChar separator) {
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return two(f.first) + separator + two(f.second) + separator + two(f.third);
}

QString timeText(const QByteArray& reply) {
    Fields f;
    return decodeTime(reply, f) ? fieldsText(f, QLatin1Char(':')) : QString();
}

QString dateText(const QByteArray& reply, const QString& dateMode) {
    Fields f;
    return decodeDate(reply, dateMode, f) ? fieldsText(f, QLatin1Char('/')) : QString();
}

QString dateOrder(const QByteArray& reply) {
    if (reply.size() < 13 || !reply.startsWith("DS") || reply.at(12) != ';')
        return {};
    const char c = reply.at(8);
    if (c == 'E' || c == 'e')
        return QStringLiteral("EU");
    if (c == 'U' || c == 'u')
        return QStringLiteral("US");
    return {};
}

qint64 secondsFrom(const QDateTime& target, const Fields& time, const Fields* date, const QString& dateMode) {
    const QTime t(time.first, time.second, time.third);
    if (!date) {
        qint64 d = QTime(target.time().hour(), target.time().minute(), target.time().second()).secsTo(t);
        // Takes the shorter way round midnight: target 23:59:50 and reading 00:00:05 give -86385,
        // which becomes 15. Exactly -12 h turns into +12 h.
        if (d > 12 * 3600)
            d -= 24 * 3600;
        else if (d <= -12 * 3600)
            d += 24 * 3600;
        return d;
    }
    const QDate day(2000 + date->third, monthOf(*date, dateMode), dayOf(*date, dateMode));
    if (!day.isValid())
        return std::numeric_limits<qint64>::max(); // no date the target can have
    // Both sides are built as UTC so that no daylight saving change of the computer's zone enters
    // the difference.
    const QDateTime reading(day, t, Qt::UTC);
    const QDateTime plain(target.date(), target.time(), Qt::UTC);
    return plain.secsTo(reading);
}

// With 3 seconds gone, -1 to 4 is accepted; a negative sinceTarget counts as 0. The maximum that
// secondsFrom returns for an impossible date fails the upper bound.
bool showsSet(qint64 secondsFromTarget, qint64 sinceTarget) {
    // A second either way for the readings' resolution (the target and the reading are
    // whole seconds of clocks that tick apart).
    return secondsFromTarget >= -1 && secondsFromTarget <= qMax<qint64>(0, sinceTarget) + 1;
}

} // namespace ClockDisplay
