// The radio's clock as its front panel shows it: the time and date menu entries, the date
// order entry, the field selection ("SWT1n;") and the stepping of the selected field.

#include "SimRadio.h"

#include <QDate>

namespace {

// A digit that follows the display's decimal point: bit 7 set.
char pointDigit(int d) {
    // Adding 0xB0 sets bit 7 on the ASCII digit: 7 (0x37 as a character) becomes 0xB7. The
    // argument must be 0 to 9.
    return char(0xB0 + d);
}

// Pads but never cuts, so 5 gives "05" while 100 would give three characters; callers keep their
// values within 0 to 99.
QByteArray twoDigits(int v) {
    return QByteArray::number(v).rightJustified(2, '0');
}

// "@@" then three two-digit fields, a point before the second and the third.
QByteArray fields(int a, int b, int c) {
    // Hour 9, minute 5, second 30 give "@@09", 0xB0, "5", 0xB3, "0": eight bytes, the points
    // taking no place of their own.
    QByteArray out = "@@" + twoDigits(a);
    const QByteArray bb = twoDigits(b), cc = twoDigits(c);
    out.append(pointDigit(bb[0] - '0'));
    out.append(bb[1]);
    out.append(pointDigit(cc[0] - '0'));
    out.append(cc[1]);
    return out;
}

// Both ends of the range are included. The second "+ span" is needed because % keeps the sign of a
// negative value: wrap(-1, 0, 23) goes through -1 and 23 to 23, and wrap(13, 1, 12) gives 1.
int wrap(int v, int lo, int hi) {
    const int span = hi - lo + 1;
    return lo + ((v - lo) % span + span) % span;
}

void advanceOneSecond(SimRadio::Clock& c) {
    if (++c.second < 60)
        return;
    c.second = 0;
    if (++c.minute < 60)
        return;
    c.minute = 0;
    if (++c.hour < 24)
        return;
    c.hour = 0;
    // The stored year has two digits and counts from 2000. By now the time already stands at
    // 00:00:00, even if the date proves invalid.
    QDate d(2000 + c.year, c.month, c.day);
    if (!d.isValid())
        return; // a date stepped to nonsense stays as it is
    // QDate takes care of month lengths and leap years; 31 December of year 99 becomes 1 January
    // of year 0.
    d = d.addDays(1);
    c.day = d.day();
    c.month = d.month();
    c.year = d.year() % 100;
}

} // namespace

void installClockCommands(SimRadio& radio) {
    SimRadio::MenuEntry time;
    time.display = [](const SimRadio& r) {
        // A display override wins over everything; the text shown until the clock is set comes
        // next and lasts until a field is selected.
        if (!r.clock.displayOverride.isEmpty())
            return r.clock.displayOverride;
        if (!r.clock.timeDisplayUntilSet.isEmpty())
            return r.clock.timeDisplayUntilSet;
        return fields(r.clock.hour, r.clock.minute, r.clock.second);
    };
    time.step = [](SimRadio& r, int direction) {
        auto& c = r.clock;
        // A field selected in the date entry must not step the time, so the selection counts only
        // in the menu where it was made.
        if (c.fieldMenu != r.menu)
            return; // no field of this entry selected yet
        // Each field wraps by itself without a carry: minute 59 stepped up becomes 0 and the hour
        // stays.
        if (c.field == 1)
            c.hour = wrap(c.hour + direction, 0, 23);
        else if (c.field == 2)
            c.minute = wrap(c.minute + direction, 0, 59);
        else if (c.field == 3)
            c.second = wrap(c.second + direction, 0, 59);
    };
    radio.menus.insert(SimRadio::ClockTimeMenu, time);

    SimRadio::MenuEntry date;
    date.display = [](const SimRadio& r) {
        const auto& c = r.clock;
        if (!c.displayOverride.isEmpty())
            return c.displayOverride;
        return c.euOrder ? fields(c.day, c.month, c.year) : fields(c.month, c.day, c.year);
    };
    date.step = [](SimRadio& r, int direction) {
        auto& c = r.clock;
        if (c.fieldMenu != r.menu)
            return;
        // Fields are numbered as displayed, so the date order decides whether field 1 is the day
        // or the month.
        const bool dayFirst = c.euOrder;
        // The day runs to 31 whatever the month, so 31 February can be reached here.
        if ((c.field == 1 && dayFirst) || (c.field == 2 && !dayFirst))
            c.day = wrap(c.day + direction, 1, 31);
        else if (c.field == 1 || c.field == 2)
            c.month = wrap(c.month + direction, 1, 12);
        else if (c.field == 3)
            c.year = wrap(c.year + direction, 0, 99);
    };
    radio.menus.insert(SimRadio::ClockDateMenu, date);

    SimRadio::MenuEntry order;
    order.display = [](const SimRadio& r) { return QByteArray(r.clock.euOrder ? "@@@@@@EU" : "@@@@@@US"); };
    order.step = [](SimRadio& r, int) {
        // With two orders either direction just toggles; the entry's parameter is updated along
        // with the flag so that both agree.
        r.clock.euOrder = !r.clock.euOrder;
        r.menus[SimRadio::ClockOrderMenu].parameter = r.clock.euOrder ? 1 : 0;
    };
    order.parameterSet = [](SimRadio& r, int value) { r.clock.euOrder = value != 0; };
    radio.menus.insert(SimRadio::ClockOrderMenu, order);

    for (int n = 1; n <= 3; ++n) {
        const QByteArray command = "SWT1" + QByteArray::number(n) + ";";
        // n is captured by value because the handler outlives the loop.
        radio.registerCommand(command, [n](SimRadio& r, const QByteArray& received, SimOutput&) {
            if (r.firmware != SimRadio::Firmware::Main || received.size() != 6)
                return false;
            // In any other menu the switch is still accepted but selects nothing.
            if (r.menu == SimRadio::ClockTimeMenu || r.menu == SimRadio::ClockDateMenu) {
                r.clock.field = n;
                r.clock.fieldMenu = r.menu;
                r.clock.timeDisplayUntilSet.clear();
            }
            return true; // a front-panel switch: no answer
        });
    }

    radio.addTicker([](SimRadio& r, qint64 nowMs, SimOutput&) {
        auto& c = r.clock;
        if (!c.running) {
            // Forgetting the reference time keeps a restarted clock from catching up on the time
            // it stood still.
            c.lastSecondMs = -1;
            return;
        }
        if (c.lastSecondMs < 0)
            c.lastSecondMs = nowMs;
        // Advancing the reference by whole seconds keeps the remainder: after 2500 ms the clock
        // moves two seconds and 500 ms count towards the next.
        while (nowMs - c.lastSecondMs >= 1000) {
            c.lastSecondMs += 1000;
            advanceOneSecond(c);
        }
    });
}
