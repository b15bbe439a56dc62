#pragma once
// The one way a tool changes the radio's EEPROM. The tool works out what it wants the
// radio to hold (a pure image), takes its difference from what it read (Difference) and
// hands the changed runs to Write, which
// - writes them on the transport the radio has: checked "EW" blocks from MCU revision
//   3.83 (EepromBlocks), single bytes in the hidden command mode below it (PromIO);
// - reads every byte it wrote back, on either transport: a block whose acknowledgement
//   came damaged but whose read-back shows the new values counts as written;
// - asks `cancelled` between blocks (or bytes) and stops there when told to;
// - when asked to, puts back what the radio held in every block it sent (the failing one
//   included) and reads those back too;
// - says what the radio now holds in one of three outcomes, with the first address that
//   failed and whether the line was lost, and words it for the radio's owner (Describe).
// Runs on the UI thread on the line of the caller's radio guard. No
// widgets: results are values.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

namespace EepromWriter {

// ---- What to write --------------------------------------------------------------------

// One run of neighbouring bytes of one bank: `bytes` from `offset` on, `old` what the
// tool read there (the same size; the values a put-back writes and NotWritten promises).
// `old` may be empty when the tool did not read the radio first: no put-back is then
// possible, and a failure is MayBePartial.
struct Change {
    quint8 bank = 0;
    quint8 offset = 0;
    QByteArray bytes;
    QByteArray old;
    bool operator==(const Change&) const = default;
};

// The runs where `after` differs from `before` (both the bytes of `bank` from `offset`
// on, the same size), in address order, each at most `maxRun` bytes (a block's 64).
// Two runs `joinGap` or fewer unchanged bytes apart go as one (the bytes between are
// written with the values they have), so a tool can trade commands for bytes.
QVector<Change> Difference(quint8 bank, quint8 offset, const QByteArray& before, const QByteArray& after,
                           int joinGap = 0, int maxRun = 64);

// The addresses any tool may write: the configuration pages (bank 0 offsets 0-251, banks
// 1 and 2, bank 3 offsets 0-253), the CW memories (banks 4-11), the RF gain tables (bank
// 77), the macros (banks 117-124) and the banner (bank 131 offsets 224-246). Never the
// serial number. Write refuses a change outside them before anything is sent.
bool IsWritable(int bank, int offset);

// ---- How ------------------------------------------------------------------------------

enum class Transport {
    Auto,   // blocks from MCU revision 3.83 (Revisions::EepromBlocks), bytes below
    Blocks, // "ER"/"EW"
    Bytes,  // "LDPR"/"LDPW" in the hidden command mode
};

// Whether `transport` means the block commands for the radio now connected.
bool UsesBlocks(Transport transport);

struct Options {
    Transport transport = Transport::Auto;
    // After a failure or a stop, write `old` back into every change sent (the failing one
    // included) and read it back.
    bool putBack = false;
    // Asked before every block (or byte) is sent; true stops the write there.
    std::function<bool()> cancelled;
    // Once the write has ended, for every change whose read-back showed its new values
    // (before any put-back): the change's index in the list.
    std::function<void(int index)> confirmed;
    // Bytes handled so far of all bytes to write (a progress bar's value and maximum).
    std::function<void(int done, int total)> progress;
    // Byte path: enter the hidden command mode first and leave it at the end (confirmed,
    // see LeaveHiddenMode). False when the caller holds the mode around several writes.
    bool enterHiddenMode = true;
    // Byte path: the text that leaves the hidden mode; empty: the kept "Z6;"/"AI;"
    // replies (SaveRestoreZ6Config::LeaveHiddenCommandText).
    QString leaveText;
    // Byte path: the pause after each "LDPW" before its read-back (scaled like every wait).
    int byteWriteMs = 25;
};

// ---- What the radio holds afterwards --------------------------------------------------

enum class Outcome {
    Written,      // every change read back with its new values
    NotWritten,   // the radio holds its earlier values: read back or never sent
    MayBePartial, // the radio may hold part of the new values
};

struct Result {
    Outcome outcome = Outcome::Written;
    bool lineLost = false;  // the serial port service lost the line during the write
    bool cancelled = false; // stopped by `cancelled`
    bool silent = false;    // the radio stopped answering (no reply at all)
    bool putBack = false;   // a put-back was made and read back whole
    // A block of the put-back was refused (not acknowledged): what it reads back is what the
    // radio held already, not what the put-back wrote, even where `putBack` is true.
    bool putBackRefused = false;
    // The first address that did not take its new value (or could not be read back);
    // -1 when none failed (written, or stopped before anything went wrong).
    int failedBank = -1;
    int failedOffset = -1;
    // What that address read back (-1: it could not be read), and whether the radio had
    // acknowledged its block (the failure showed only in the read-back; always true on the
    // byte path, which has no acknowledgement).
    int failedHolds = -1;
    bool failedAcknowledged = false;
    // Per change, in the order given: its read-back showed the new values (a put-back
    // afterwards does not clear it; see `putBack`).
    QVector<bool> written;
    // Byte path: leaving the hidden mode was confirmed (true on the block path).
    bool hiddenModeLeft = true;
    // One line for the status log, naming the step that failed; empty when written.
    QString detail;

    bool ok() const { return outcome == Outcome::Written; }
    bool failedAt(int bank, int offset) const { return failedBank == bank && failedOffset == offset; }
};

// Writes the changes (see above). An empty list is Written without a word to the radio;
// nothing is sent unless the radio runs its main firmware (NotWritten).
Result Write(const QVector<Change>& changes, const Options& options = {});

// The outcome in words for the radio's owner, naming the tool's content and the button
// that tries again, e.g. Describe(r, "banner", "Save"):
//   Written:      "The Z6 now holds the new banner."
//   NotWritten:   "The new banner was not written: the Z6 still holds its earlier
//                  values (<why>). Press Save to try again."
//   MayBePartial: "The Z6 may now hold part of the new banner (<why>). Press Save to
//                  try again."
// <why> names a lost line, a stop, a silent radio or the address that failed. A hidden
// mode that was not left (byte path) adds a sentence of its own.
QString Describe(const Result& result, const QString& what, const QString& button);
// The <why> alone ("the line to the Z6 was lost", "the write was stopped", "the Z6 did not
// answer", "EEPROM address 131.224 did not take its new value"); empty when written.
QString Reason(const Result& result);

// ---- The hidden command mode (byte path) ----------------------------------------------

// Writes "Z6H;".
void EnterHiddenMode();
// Writes `text` (empty: the kept replies, SaveRestoreZ6Config::LeaveHiddenCommandText)
// and checks that the radio has left the mode: an "LDPR" probe must no longer be answered
// with a byte. Sent again up to twice when it still is (or nothing answers); true once
// confirmed.
bool LeaveHiddenMode(const QString& text = QString());

// ---- Single exchanges, for readers ----------------------------------------------------

// Reads `count` bytes from bank/offset on the transport the radio has (blocks of up to 64,
// or bytes in the hidden mode, which the caller has entered); false when any failed.
bool Read(quint8 bank, quint8 offset, int count, QByteArray& data, Transport transport = Transport::Auto);

} // namespace EepromWriter
