/*
 * Carries the clock dialogue with the radio over a RadioLine. The reading functions open a menu
 * entry, let it settle, ask for the display with "DS;" and leave the entry again. The command
 * builders work without the port: they turn the difference between a current and a target reading
 * into key presses, which send then writes one by one with pauses.
 */
#include "clock/ClockLink.h"

#include "app/Globals.h"
#include "radio/RadioGuard.h"

#include <QElapsedTimer>

namespace ClockLink {

// Only the byte count decides completion, so callers must still check the content; a timeout gives
// an empty array. pollsUsed is the PollMs slice in which the reply came, counted from 1: two and a
// half slices give 3, and Polls + 1 marks a timeout.
QByteArray waitReply(RadioLine& port, const std::function<bool(qsizetype)>& complete, int* pollsUsed) {
    QElapsedTimer t;
    t.start();
    QByteArray into;
    const bool done = port.ReadUntil(
        into, PollMs * Polls, [&](const QByteArray& b) { return complete(b.size()); }, 13);
    if (pollsUsed)
        *pollsUsed = done ? qMin<int>(Polls, static_cast<int>(t.elapsed() / PollMs) + 1) : Polls + 1;
    return done ? into : QByteArray();
}

CommandMode setZ6Mode(RadioLine& port) {
    CommandMode mode;
    port.Flush();
    port.Write(QByteArrayLiteral("z6;"));
    port.XmitWait();
    int polls = 0;
    const QByteArray reply = waitReply(
        port, [](qsizetype n) { return n == 4; }, &polls);
    // Upper case lets a reply of "z60;" match as well.
    const QByteArray head = reply.left(4).toUpper();
    if (head == "Z61;")
        return mode;
    // Mode 0, no answer, or an odd answer that came late: the radio is taken to be in
    // mode 0, switched to mode 1 for the window's life and switched back at its close.
    if (head == "Z60;" || polls >= 5) {
        mode.restore = true;
        mode.restoreCommand = QByteArrayLiteral("Z60;");
        port.Write(QByteArrayLiteral("Z61;"));
        RadioGuard::HeldLine().ScaledPause(10);
    }
    // An odd four-byte answer within the first four polls also ends here, with the radio's mode
    // left as it was.
    return mode;
}

QString getDateMode(RadioLine& port) {
    port.Flush();
    port.Write(QByteArray(DateOrderMenu));
    port.XmitWait();
    RadioGuard::HeldLine().ScaledPause(MenuSettleMs);
    port.Write(QByteArrayLiteral("DS;"));
    const QByteArray reply = waitReply(port, [](qsizetype n) { return n == 13; });
    // Sent before the reply is judged, so the menu is left even when no answer came; dateOrder
    // then returns an empty string.
    port.Write(QByteArray(LeaveMenu));
    return ClockDisplay::dateOrder(reply);
}

QByteArray readDateReply(RadioLine& port) {
    port.Flush();
    port.Write(QByteArray(DateMenu));
    port.XmitWait();
    RadioGuard::HeldLine().ScaledPause(MenuSettleMs);
    port.Write(QByteArrayLiteral("DS;"));
    const QByteArray reply = waitReply(port, [](qsizetype n) { return n == 13; });
    port.Write(QByteArray(LeaveMenu));
    port.Flush();
    // Unlike getDateMode, this ends with the time entry open. The reply goes back undecoded and
    // may be empty.
    port.Write(QByteArray(TimeMenu));
    RadioGuard::HeldLine().ScaledPause(MenuSettleMs);
    return reply;
}

// Steps go straight to the target without wrapping. From 12:34:56 to 12:35:10 the chain is the
// third select, 46 "DN;", the second select, one "UP;", then the first select without steps.
QList<QByteArray> fieldChain(const ClockDisplay::Fields& current, const ClockDisplay::Fields& target,
                             const QByteArray& selectThird, const QByteArray& selectSecond,
                             const QByteArray& selectFirst) {
    QList<QByteArray> out;
    auto field = [&out](const QByteArray& select, int c, int t) {
        out << select;
        for (int i = 0; i < qAbs(t - c); ++i)
            out << (t > c ? QByteArrayLiteral("UP;") : QByteArrayLiteral("DN;"));
        return c != t;
    };
    bool stepped = field(selectThird, current.third, target.third);
    // A field is selected when it differs or when the one before it was stepped; the third is
    // selected even if nothing changes.
    if (stepped || current.second != target.second)
        stepped = field(selectSecond, current.second, target.second);
    else
        stepped = false;
    if (stepped || current.first != target.first)
        field(selectFirst, current.first, target.first);
    return out;
}

// Holds no menu command, so the time entry must already be open, as readDateReply leaves it.
QList<QByteArray> timeCommands(const ClockDisplay::Fields& current, const ClockDisplay::Fields& target) {
    return fieldChain(current, target, "SWT13;", "SWT12;", "SWT11;");
}

QList<QByteArray> dateCommands(const ClockDisplay::Fields& current, const ClockDisplay::Fields& target,
                               const QString& dateMode) {
    // The chain runs year, day, month; the day is the display's second field in the US
    // order and its first otherwise.
    const bool us = ClockDisplay::isUsOrder(dateMode);
    // Rearranged to month, day, year: an EU reading 15/06/24 becomes 6, 15, 24.
    const ClockDisplay::Fields c{ClockDisplay::monthOf(current, dateMode),
                                 ClockDisplay::dayOf(current, dateMode), current.third};
    const ClockDisplay::Fields t{ClockDisplay::monthOf(target, dateMode),
                                 ClockDisplay::dayOf(target, dateMode), target.third};
    QList<QByteArray> out{QByteArrayLiteral("MN029;")};
    out << fieldChain(c, t, "swt13;", us ? "SWT12;" : "SWT11;", us ? "SWT11;" : "SWT12;");
    out << QByteArray(LeaveMenu) << QByteArray(TimeMenu);
    return out;
}

// Stops at the first failure, and the commands already written are not undone.
bool send(RadioLine& port, const QList<QByteArray>& commands) {
    for (const QByteArray& command : commands) {
        if (!port.IsOpen() || port.LineLost())
            return false;
        const bool step = command == "UP;" || command == "DN;";
        const bool menuExit = command == LeaveMenu || command == TimeMenu;
        if (command == LeaveMenu)
            port.Flush();
        port.Write(command);
        if (step) {
            if (!port.XmitWait())
                return false;
            RadioGuard::HeldLine().ScaledPause(5);
        } else {
            // At least a moment, so the window's events run between the commands even
            // with the waits scaled down.
            RadioGuard::HeldLine().Pause(qMax(1, RadioLine::ScaledMs(menuExit ? MenuSettleMs : 20)));
        }
    }
    // The loop tests the line before each write, so a loss during the last command shows only
    // here.
    return port.IsOpen() && !port.LineLost() && port.XmitWait();
}

} // namespace ClockLink
