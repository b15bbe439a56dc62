// The transmit pane's key table and the keyboard timer's chords. Nothing here touches a
// widget: the Terminal tab applies the actions.

#include "terminal/TerminalKeys.h"

namespace TerminalKeys {

// A chord is settled by its letter alone, in either case, and an unlisted one is swallowed so that
// it types nothing.
Action Decide(int code, QChar letter, bool chord, bool transmitAllowed, const Pane& pane) {
    if (chord) {
        switch (letter.toUpper().unicode()) {
        case 'A':
            return Action::SelectAll;
        case 'C':
            return Action::Copy;
        case 'X':
            return Action::Cut;
        case 'V':
            return Action::Paste;
        case 'T':
            return Action::ToggleTransmit;
        case 'W':
            return Action::DeleteUnsent;
        default:
            return Action::Swallow;
        }
    }
    // Strictly greater: with 5 characters taken, a selection starting at 5 has only taken text
    // before it, so Backspace, Left and Up beep; from 6 they act.
    const bool afterPrefix = pane.selectionStart > pane.unsent;
    switch (code) {
    case Escape:
        return transmitAllowed ? Action::StopTransmitting : Action::DeleteUnsent;
    case Return:
        return Action::LineBreak;
    case Backspace:
        return afterPrefix ? Action::DeleteBefore : Action::Beep;
    case Delete:
        // Delete works forward, so starting right at the end of the taken text is enough.
        return pane.selectionStart >= pane.unsent ? Action::PassToPane : Action::Beep;
    case Left:
        return afterPrefix ? Action::PassToPane : Action::Beep;
    case Up:
        return afterPrefix ? Action::CaretToUnsent : Action::Beep;
    case Right:
    case Down:
    case Navigation:
        return Action::PassToPane;
    default:
        return Action::Insert;
    }
}

Range KeepOutOfPrefix(int start, int length, int textLength, int unsent) {
    unsent = qBound(0, unsent, textLength);
    start = qBound(0, start, textLength);
    length = qBound(0, length, textLength - start);
    const int end = start + length;
    // With 5 of 10 characters taken, (2, 2) becomes (10, 0) and (3, 4) becomes (5, 2); the second
    // test lets an empty range at 5 stay there.
    if (end <= unsent && start < unsent)
        return {textLength, 0};
    if (start < unsent)
        return {unsent, end - unsent};
    return {start, length};
}

// A held chord repeats: one tick fires it and sets keypressed, the next starts the pause, the tick
// that ends the pause clears keypressed, and the one after may fire again. Releasing Control
// before the pause starts rearms it at once.
TimerResult Tick(TimerState& s, bool hasFocus, const Snapshot& keys, qint64 nowMs) {
    // The pause after a chord: no key is looked at until it has passed.
    if (s.pauseUntilMs >= 0) {
        if (nowMs < s.pauseUntilMs)
            return {};
        s.pauseUntilMs = -1;
        s.keypressed = false;
        return {};
    }
    if (!hasFocus)
        return {};
    if (!keys.control) {
        s.controlpressed = false;
        s.keypressed = false;
        return {};
    }
    s.controlpressed = true;
    if (s.keypressed) {
        s.pauseUntilMs = nowMs + ChordPauseMs;
        return {};
    }
    // With Shift down the digits are not looked at, so no memory is sent.
    if (keys.shift) {
        s.keypressed = keys.w;
        return keys.w ? TimerResult{TimerResult::Diagnostic, -1} : TimerResult{};
    }
    for (int d = 0; d <= 9; ++d) {
        if (keys.digit[d]) {
            s.keypressed = true;
            // Digits 1 to 9 give memories 0 to 8, and 0 gives 9; of several held, the lowest digit
            // wins.
            return {TimerResult::Memory, d == 0 ? 9 : d - 1};
        }
    }
    s.keypressed = false;
    return {};
}

} // namespace TerminalKeys
