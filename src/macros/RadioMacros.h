#pragma once
// The 16 command macros the radio keeps in its EEPROM and their transfer. Macro i (0-15)
// is a 128-byte record in page 117 + i/2 at offset 128 * (i % 2): its label in record
// bytes 0-6 with a 0 at the latest at byte 7, its command text from byte 8 (at most 119
// characters and a 0). From MCU revision 3.83 the records move as "ER"/"EW" blocks, below
// it one byte at a time through the hidden command mode ("LDPR"/"LDPW", the caller enters
// and leaves the mode). Every reply is checked: a record that could not be read is left
// out of the result, one that could not be written is reported, and the caller tells the
// user which.

#include "radio/EepromWriter.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

namespace RadioMacros {

constexpr int Count = 16;
constexpr int RecordSize = 128;
constexpr int FirstPage = 117;
constexpr int LabelMax = 7;   // characters of a label in the record
constexpr int TextOffset = 8; // record byte of the first text character
constexpr int TextMax = 119;  // characters of a text in the record

struct Macro {
    QString label;
    QString text;
};

// Where macro i lives.
int Page(int i);
int Base(int i);

// ---- The characters a macro may hold ----------------------------------------------------
// The record keeps one byte a character and the radio takes commands in printable ASCII
// only: blank to "~". Every other character is refused where it is typed or pasted, so
// what is stored (and sent) is never other bytes than the field shows.
bool IsStorable(QChar c);
bool IsStorable(const QString& text);
// `text` without the characters the radio cannot store; `refused` (when given) gets the
// ones left out, each once, in the order met.
QString StorableText(const QString& text, QString* refused = nullptr);
// A refused character as the user can find it whatever the window's font draws: by its
// code, after its face where it has one ("； (U+FF1B)"); a blank, a control character or
// a combining mark by its code alone ("U+00A0"). `one` is one character (a surrogate
// pair for one beyond the basic plane, "U+1F600").
QString NamedCharacter(const QString& one);
// The refused characters named so, in order: "é (U+00E9), ； (U+FF1B) and U+00A0".
QString NamedCharacters(const QString& refused);
// Why characters are refused: "the Z6 stores only plain ASCII ...".
QString StorableRule();
// The one line that says which characters were refused, and where (`where`, e.g. "from
// the label"; empty: nothing said): "Not taken: é (U+00E9) from the label (the Z6 ...).".
QString RefusedText(const QString& refused, const QString& where = QString());

// A macro button's caption for `label`: what the editor's label field shows of it, the
// characters a macro can hold ("Caf" for a stored "Café"), so that the button and the
// editor never show two texts for one macro. Each "&" is doubled: a button takes a single
// one as the mark of a keyboard shortcut, and the owner's "R&D" must read "R&D" and
// make none.
QString ButtonCaption(const QString& label);

// The label macro n (1-32) has until the user gives it one. Those the radio stores (1-16)
// fit its record, seven characters, all different: "Macro 1" .. "Macro 9", "Macro10" ..
// "Macro16"; the others stay "Macro 17" .. "Macro 32".
QString DefaultLabel(int n);
// A label as a preferences file holds it. Earlier versions wrote "Macro 10" .. "Macro 16"
// as the defaults, eight characters that reach the radio as one "MACRO 1": such a label
// reads as today's default.
QString LabelFromPrefs(int n, const QString& stored);

// Upper case for ASCII a-z only; every other character stays as it is.
QString AsciiUpper(const QString& s);
// The label as the record can hold it: its first seven characters.
QString FitLabel(const QString& label);

// The block image of a macro: the label fitted and padded with blanks to 7, a 0, the text
// (at most 119 characters), a 0, upper-cased (ASCII), one byte a character (the low 8
// bits of its code). 9 to 128 bytes.
QByteArray BlockImage(const Macro& m);
// The bytes the single-byte path writes: label fitted then its 0 (from record byte 0),
// and the text then its 0 (from record byte 8), as they stand.
QByteArray LabelBytes(const QString& label);
QByteArray TextBytes(const QString& text);
// A record's 128 bytes as the editor shows them: the label up to its end (a 0 or a 255,
// at most bytes 0-7) with white space removed at both ends, the text up to its end (at
// most bytes 8-127) as it stands.
Macro DecodeRecord(const QByteArray& record);
// Byte value to character and back: codes 0-255 stand for themselves.
inline bool IsEnd(quint8 b) {
    return b == 0 || b == 255;
}

// ---- Transfer ------------------------------------------------------------------------
// What a transfer reports back while it runs: `cancelled` is asked at each checkpoint
// (before each page when reading blocks, before each macro when writing blocks, after
// every byte on the single-byte path); `macroDone(i)` once macro i has been handled.
struct Hooks {
    std::function<bool()> cancelled;
    std::function<void(int)> macroDone;
};

struct Result {
    QVector<int> failed;    // macros (0-15) not read or not written, in order
    bool cancelled = false; // stopped at a checkpoint
    bool silent = false;    // the radio stopped answering; the rest was not tried
    int handled = 0;        // macros handled before the end
};

// Reads every record; macros[i] is set only for the records read whole.
Result ReadBlocks(QVector<Macro>& macros, const Hooks& hooks);
// The writes never send a macro whose label or text holds a character the radio cannot
// store (IsStorable): such a macro is left as the radio holds it and counted as failed.
Result WriteBlocks(const QVector<Macro>& macros, const Hooks& hooks);
// (The editor writes with Store below, which reads back every byte on both transports
// and says what each macro then holds.)
Result ReadBytes(QVector<Macro>& macros, const Hooks& hooks);
Result WriteBytes(const QVector<Macro>& macros, const Hooks& hooks);

// ---- Writing through the EEPROM writer ------------------------------------------------
// What a write leaves in the radio, macro by macro, and as a whole.
enum class MacroState { New, Old, Part };
struct StoreResult {
    EepromWriter::Result writer;         // the outcome as a whole, with its reason
    QVector<MacroState> macros;          // per macro (0-15)
    QVector<int> unstorable;             // macros with characters the radio cannot store: not written
    bool unreadable = false;             // a record could not be read first: nothing was sent
    QVector<int> in(MacroState s) const; // the macros in that state, in order
};
// Writes the records of `macros` that differ from what the radio holds: each record's
// bytes are read first (on the transport given), only the changed ones go to the EEPROM
// writer, which reads them back. `hooks.cancelled` is asked before every block or byte,
// and a stop waits for the end of the record in hand, so that a stopped write leaves each
// record whole old or whole new. A failure is followed by a read-back of the records it
// may have touched, so
// each macro's state is what the radio holds. The byte path runs inside the hidden mode,
// which the caller enters and leaves (EepromWriter::EnterHiddenMode / LeaveHiddenMode).
// The block image is BlockImage; the byte path writes LabelBytes and TextBytes.
StoreResult Store(const QVector<Macro>& macros, const Hooks& hooks, EepromWriter::Transport transport);
// The outcome for the user in the writer's three outcomes ("The Z6 now holds the new
// macros.", "... were not written: the Z6 still holds its earlier macros ...", "... may now
// hold part of the new macros ..."), and, when not all were written, which macros hold what.
QString Describe(const StoreResult& r);

// The single-byte commands for any page (the configuration's address table does not
// list the macro pages 121 to 124).
QString ReadByteCommand(int page, int offset);
QString WriteByteCommand(int page, int offset, quint8 value);

// Sends a command and returns what arrived once it ends in ";" (the empty text after
// about a second without that; what came stays in the port).
QString Exchange(const QString& command);
// Sends a command that has no answer and lets it leave the line.
void SendNoReply(const QString& command);
// About a second, as the radio answers a macro command at once.
constexpr int ReplyTimeoutMs = 1010;

// The radio's answer to "Z6;" is sent back after the single-byte path only in the form
// the radio gives itself: "Z6" + one digit + ";".
bool IsZ6ModeReply(const QString& reply);

} // namespace RadioMacros
