// The radio's menus and its front-panel display as the serial line sees them: "MN" selects
// an entry, "DS;" reads the display, "UP;"/"DN;" step the selected entry, "MP" sets or reads
// its parameter. Each feature registers the entries it needs in SimRadio::menus.

#include "SimRadio.h"

// Short text is padded on the right with "@" and longer text is cut, so the "DS;" reply keeps its
// fixed length whatever a callback returns. A selected number without an entry, or an entry
// without a display callback, shows eight "@".
QByteArray SimRadio::displayBytes() const {
    if (menu >= 0) {
        const auto it = menus.constFind(menu);
        if (it != menus.constEnd() && it->display)
            return it->display(*this).leftJustified(8, '@', true);
        return QByteArray(8, '@');
    }
    return vfoDisplay.leftJustified(8, '@', true);
}

namespace {

bool isMain(const SimRadio& r) {
    return r.firmware == SimRadio::Firmware::Main;
}

// The final 1 drops the ";": "MN073;" with two letters gives "073", and "MP;" gives an empty body,
// which its handler takes as a query.
QByteArray body(const QByteArray& command, int letters) {
    return command.mid(letters, command.size() - letters - 1);
}

// Exactly three digits pass, so "073" gives 73 while "73" is refused. On failure `value` is left
// as it was.
bool threeDigits(const QByteArray& s, int& value) {
    if (s.size() != 3)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    value = s.toInt();
    return true;
}

} // namespace

void installMenuCommands(SimRadio& radio) {
    radio.registerCommand("MN", [](SimRadio& r, const QByteArray& command, SimOutput&) {
        int n = 0;
        if (!isMain(r) || !threeDigits(body(command, 2), n))
            return false;
        r.menuCommands << command;
        // Any other number is accepted even if no entry is registered under it; the display is
        // then blank and "MP" is refused.
        r.menu = n == 255 ? -1 : n;
        return true;
    });
    radio.registerCommand("DS;", [](SimRadio& r, const QByteArray&, SimOutput& out) {
        if (!isMain(r))
            return false;
        // This reply goes out as it stands, with no "DS" or ";" added, so it has to be set as a
        // complete answer.
        if (r.txcal.tuning && !r.txcal.keyedDisplayReply.isEmpty()) {
            out.send(r.txcal.keyedDisplayReply);
            return true;
        }
        QByteArray reply = "DS" + r.displayBytes();
        // Clearing bit 7 turns a status byte of 0xBB into 0x3B, which is ";", so a reader has to
        // go by the reply's length and not stop at the first ";".
        const quint8 plain = r.displayPlainBits ? 0x7F : 0xFF;
        reply.append(char(r.displayStatus[0] & plain));
        reply.append(char(r.displayStatus[1] & plain));
        out.send(reply + ";");
        return true;
    });
    auto stepper = [](int direction) {
        return [direction](SimRadio& r, const QByteArray& command, SimOutput&) {
            if (!isMain(r))
                return false;
            // Logged before the entry is looked up, so a step outside the menu is recorded and
            // accepted too, though it changes nothing.
            r.menuCommands << command;
            auto it = r.menus.find(r.menu);
            if (r.menu >= 0 && it != r.menus.end() && it->step)
                it->step(r, direction);
            return true;
        };
    };
    radio.registerCommand("UP;", stepper(+1));
    radio.registerCommand("DN;", stepper(-1));
    radio.registerCommand("MP", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        if (!isMain(r))
            return false;
        const QByteArray arg = body(command, 2);
        auto it = r.menus.find(r.menu);
        if (r.menu < 0 || it == r.menus.end())
            return false; // outside a menu entry: "?;"
        if (arg.isEmpty()) {
            out.send("MP" + QByteArray::number(it->parameter).rightJustified(3, '0') + ";");
            return true;
        }
        int value = 0;
        if (!threeDigits(arg, value))
            return false;
        // Only accepted settings are logged; the "MP;" query has returned by now. The value is
        // stored before the callback runs, so the callback finds the entry already updated.
        r.menuCommands << command;
        it->parameter = value;
        if (it->parameterSet)
            it->parameterSet(r, value);
        return true;
    });
}
