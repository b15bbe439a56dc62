#pragma once
// The clock window's exchanges that run once when it opens, and the setting of the
// radio's clock through its menus. Every command is written exactly as the radio's menu
// code expects it, letter case included ("mn073;", "swt13;"). A reply is awaited for at
// most about a second and taken the moment it is complete.

#include "clock/ClockDisplay.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class RadioLine;

namespace ClockLink {

// Menu entries of the clock.
inline constexpr char TimeMenu[] = "mn073;";
inline constexpr char DateMenu[] = "mn029;";
inline constexpr char DateOrderMenu[] = "mn030;";
inline constexpr char LeaveMenu[] = "mn255;";
// How long a reply is awaited: 101 polls of 10 ms.
inline constexpr int PollMs = 10, Polls = 101;
// The pause the radio needs after opening a menu entry.
inline constexpr int MenuSettleMs = 50;

// Waits until what has arrived satisfies `complete` (given its length), then takes all
// of it. Empty after the time-out (the service's answer time-out for about a second). `pollsUsed` (optional)
// is the poll that found it, counted from 1; Polls + 1 when none did.
QByteArray waitReply(RadioLine& port, const std::function<bool(qsizetype)>& complete,
                     int* pollsUsed = nullptr);

// The command mode the window found. When the radio was in mode 0 (or did not say), it
// is switched to mode 1 and `restore` holds "Z60;" to send back when the window closes.
struct CommandMode {
    bool restore = false;
    QByteArray restoreCommand;
};
CommandMode setZ6Mode(RadioLine& port);

// The radio's date order, "US", "EU" or "" when it could not be read.
QString getDateMode(RadioLine& port);

// Reads the date entry's display and leaves the radio in its time entry. Returns the
// reply (empty when none came).
QByteArray readDateReply(RadioLine& port);

// The commands that set a clock entry's fields from `current` to `target`, the third field
// first. A field is selected when the field before it was stepped or when it differs from
// its target; the first (third) is always selected. Steps are counted plainly, never
// carried across a field's end (seconds 59 to 0 take 59 "DN;").
QList<QByteArray> fieldChain(const ClockDisplay::Fields& current, const ClockDisplay::Fields& target,
                             const QByteArray& selectThird, const QByteArray& selectSecond,
                             const QByteArray& selectFirst);

// The time entry's commands (the radio shows its time entry already).
QList<QByteArray> timeCommands(const ClockDisplay::Fields& current, const ClockDisplay::Fields& target);
// The date entry's commands from opening it to reopening the time entry. Fields are in
// the radio's order for `dateMode` ("US": month, day, year; otherwise day, month, year).
QList<QByteArray> dateCommands(const ClockDisplay::Fields& current, const ClockDisplay::Fields& target,
                               const QString& dateMode);

// Sends a setting sequence with the pauses the radio's menus need: 20 ms after a menu
// or field selection, the step's own time on the line plus 5 ms after each "UP;"/"DN;",
// 50 ms after leaving the menu and after reopening the time entry. False when the line
// was lost or the port is closed (the radio may then hold part of the setting).
bool send(RadioLine& port, const QList<QByteArray>& commands);

} // namespace ClockLink
