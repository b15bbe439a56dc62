#pragma once
// The Terminal tab's keyboard rules, without widgets: what a key does in the transmit
// pane given the sent prefix, and the keyboard timer's Control chords (Control + a
// digit recalls memories 1 to 10, Control + Shift + W switches the KY debug display).

#include <QChar>
#include <QtGlobal>

namespace TerminalKeys {

// Key codes of the transmit pane's table.
enum Code : int {
    Backspace = 8,
    Return = 13,
    Escape = 27,
    Left = 28,
    Right = 29,
    Up = 30,
    Down = 31,
    Delete = 127,
    Navigation = -1, // a key that only moves the caret (Home, End, Page Up, ...)
};

enum class Action {
    PassToPane,       // the pane's own handling (moving the caret, deleting after it)
    Beep,             // refused: it would edit the sent prefix or move into it
    DeleteBefore,     // delete the one character before the selection start
    CaretToUnsent,    // caret to the start of the unsent text
    StopTransmitting, // Escape while transmitting
    DeleteUnsent,     // Escape while not transmitting, Control + W
    LineBreak,        // enter a line break outside the sent prefix; no wake-up
    Insert,           // enter the typed text outside the sent prefix, then wake up
    SelectAll,
    Copy,
    Cut,
    Paste,
    ToggleTransmit,
    Swallow, // a Control chord that does nothing
};

struct Pane {
    int selectionStart = 0;
    int selectionLength = 0;
    int unsent = 0; // m_cpInputUnsent: characters already taken for sending
};

// A key with its text (empty for keys without one) or its code from the table above.
// `chord`: Control is held.
Action Decide(int code, QChar letter, bool chord, bool transmitAllowed, const Pane& pane);

// Where an edit of [start, start + length) lands once kept out of the first `unsent`
// characters: a selection is cut back to the unsent text; a caret inside the sent
// prefix (or a selection wholly inside it) goes to the end of the text.
struct Range {
    int start;
    int length;
};
Range KeepOutOfPrefix(int start, int length, int textLength, int unsent);

// ---- Keyboard timer -------------------------------------------------------------
struct Snapshot {
    bool control = false;
    bool shift = false;
    bool w = false;
    bool digit[10] = {}; // digit[d]: the key of digit d on the main row is down
};
struct TimerState {
    bool controlpressed = false; // Window1::m_controlpressed
    bool keypressed = false;     // Window1::m_keypressed
    qint64 pauseUntilMs = -1;    // the half-second pause after a chord
};
struct TimerResult {
    enum Kind { None, Memory, Diagnostic } kind = None;
    int index = -1; // the memory, 0 to 9
};
constexpr int ChordPauseMs = 500;
TimerResult Tick(TimerState& state, bool hasFocus, const Snapshot& keys, qint64 nowMs);

} // namespace TerminalKeys
