#pragma once
// The radio's clock as its front-panel display shows it. The reply to "DS;" is 13 bytes:
// "DS", the eight display bytes, two status bytes, ";". In the clock's menu entries bytes
// 5 to 10 (counted from 1) hold three two-digit fields; the display's point before the
// second and the third field arrives as bit 7 of the digit after it (0xB0 to 0xB9).
// A reading counts only when the reply has that form and the fields are in range: a
// reply of any other shape (a late answer, a "?;", a menu the radio did not open) must
// not be taken for the radio's time, since the setting steps from it.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace ClockDisplay {

// The three fields in the order the display shows them.
struct Fields {
    int first = 0, second = 0, third = 0;
    bool operator==(const Fields&) const = default;
};

// Decodes the three fields of a display reply; false unless the reply has the display
// form: at least 13 bytes, "DS" first, ";" at byte 13, plain digits at bytes 6, 8 and 10
// (a blank allowed at byte 5) and point digits at bytes 7 and 9.
bool decodeFields(const QByteArray& reply, Fields& out);

// A time reading: hours 0-23, minutes and seconds 0-59.
bool decodeTime(const QByteArray& reply, Fields& out);
// A date reading in the radio's order ("US" month/day/year, "EU" day/month/year; letters
// in either case); false for any other order.
bool decodeDate(const QByteArray& reply, const QString& dateMode, Fields& out);

// The texts the window shows, "" for a reply that is not a valid reading.
QString timeText(const QByteArray& reply);                          // "12:34:56"
QString dateText(const QByteArray& reply, const QString& dateMode); // "06/15/24", in the radio's order
// The date order shown by the date-order entry: "EU" or "US" (byte 9 "E" or "U", either
// case), "" otherwise.
QString dateOrder(const QByteArray& reply);

// Two-digit text of fields joined by `separator`.
QString fieldsText(const Fields& f, QChar separator);

// The month and day of a date reading in the given order.
int monthOf(const Fields& date, const QString& dateMode);
int dayOf(const Fields& date, const QString& dateMode);
bool isUsOrder(const QString& dateMode);
bool isKnownOrder(const QString& dateMode);

// How far the radio's clock reading is from `target` (a date and time as the radio keeps
// them, without a time zone), in seconds, positive when the radio is ahead. With a date
// reading (in `dateMode` order, the year in two digits) the whole date and time count;
// without one only the time does, taken within a day (-12 h to +12 h).
qint64 secondsFrom(const QDateTime& target, const Fields& time, const Fields* date, const QString& dateMode);
// True when a reading taken `sinceTarget` seconds after the radio's clock was set to
// `target` (the radio's clock runs on meanwhile, or stood still in its menu) shows it set:
// the reading, to the second, lies between the target and the target plus that time.
bool showsSet(qint64 secondsFromTarget, qint64 sinceTarget);

} // namespace ClockDisplay
