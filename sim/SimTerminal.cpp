// The radio's side of the data-mode terminal: "KY" text queued and put on the air at a
// set rate, the end-of-transmission command, the raw echo of test mode below 3.89 and
// the text-buffer replies to "TB;" from 3.89 on. Written from the radio's side only.

#include "SimRadio.h"

// Gives the revision as an integer so it can be compared without rounding: "3.89" is 389. The
// fraction is cut to two digits and padded on the right, so "3.9" counts as 390, not 309.
int SimRadio::mcuRevisionHundredths() const {
    const int dot = mcuRev.indexOf('.');
    // A revision without a dot is whole units, so "4" gives 400.
    if (dot < 0)
        return mcuRev.toInt() * 100;
    return mcuRev.left(dot).toInt() * 100 + mcuRev.mid(dot + 1, 2).leftJustified(2, '0').toInt();
}

namespace {

bool textBuffer(const SimRadio& r) {
    return r.mcuRevisionHundredths() >= 389;
}

bool rawTerminal(const SimRadio& r) {
    return !textBuffer(r) && r.testMode == "1";
}

// Builds one reply and takes the text it carries out of incoming, so a caller must keep or send
// the result. The queue length is capped at 9 to stay one digit, and the text at 99 bytes to fit
// its two-digit count. With 12 characters queued and "CQ" waiting, the reply is "TB902CQ;".
QByteArray tbReply(SimRadio& r) {
    SimRadio::TerminalState& t = r.terminal;
    const int queued = qMin<int>(static_cast<int>(t.queue.size()), 9);
    const QByteArray text = t.incoming.left(99);
    t.incoming.remove(0, text.size());
    return "TB" + QByteArray::number(queued) + QByteArray::number(text.size()).rightJustified(2, '0') + text +
           ";";
}

} // namespace

void installTerminalCommands(SimRadio& radio) {
    radio.registerCommand("KY", [](SimRadio& r, const QByteArray& command, SimOutput&) {
        if (r.firmware != SimRadio::Firmware::Main || command.size() < 4 || command.at(2) != ' ')
            return false;
        SimRadio::TerminalState& t = r.terminal;
        const QByteArray text = command.mid(3, command.size() - 4);
        t.kyTexts.push_back(text);
        // Only a text that is exactly this byte ends the transmission; inside longer text it is
        // queued like any character.
        if (text == "\x04") {
            ++t.endOfTransmissions;
            t.endPending = true;
            // With nothing left to send the transmission ends here; otherwise the ticker ends it
            // once the queue drains.
            if (t.queue.isEmpty())
                t.transmitting = t.endPending = false;
            return true;
        }
        t.queue += text;
        t.transmitting = true;
        // New text cancels an end still waiting for the queue to empty.
        t.endPending = false;
        return true;
    });

    radio.registerCommand("TB", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        if (r.firmware != SimRadio::Firmware::Main || command != "TB;" || !textBuffer(r))
            return false;
        SimRadio::TerminalState& t = r.terminal;
        ++t.polls;
        // While joinReplies is positive, replies pile up here and nothing goes out. With
        // joinReplies at 1, the first poll is silent and the second sends both replies in one
        // piece.
        t.heldReplies += tbReply(r);
        if (t.joinReplies > 0) {
            --t.joinReplies;
            return true;
        }
        out.send(t.heldReplies);
        t.heldReplies.clear();
        return true;
    });

    radio.addTicker([](SimRadio& r, qint64 nowMs, SimOutput& out) {
        SimRadio::TerminalState& t = r.terminal;
        const qint64 dt = t.lastTickMs < 0 ? 0 : nowMs - t.lastTickMs;
        // Updated before the early return below, so a long idle spell is not credited to the next
        // text.
        t.lastTickMs = nowMs;
        if (rawTerminal(r) && !t.incoming.isEmpty()) {
            out.send(t.incoming);
            t.incoming.clear();
        }
        if (t.queue.isEmpty()) {
            t.credit = 0;
            return;
        }
        // Credit counts characters due and carries the fraction between ticks: at 20 per second, a
        // 25 ms tick adds 0.5, so one character leaves every second tick.
        t.credit += t.drainCharsPerSecond * static_cast<double>(dt) / 1000.0;
        QByteArray echo;
        while (t.credit >= 1.0 && !t.queue.isEmpty()) {
            t.credit -= 1.0;
            const char c = t.queue.at(0);
            t.queue.remove(0, 1);
            t.onAir += c;
            if (t.firstOnAirMs < 0)
                t.firstOnAirMs = nowMs;
            t.lastOnAirMs = nowMs;
            echo += c;
        }
        // Checked after draining, so a requested end takes effect in the same tick as the last
        // character.
        if (t.queue.isEmpty() && t.endPending)
            t.transmitting = t.endPending = false;
        if (rawTerminal(r) && !echo.isEmpty())
            out.send(echo);
    });
}
