#pragma once
// Where and how the radio keeps its eight CW message memories, and their transfer.
// Memory i (0-7; M1-M4 of bank 1, then of bank 2) lives in EEPROM page 4 + i, offsets 0
// to 250: character k of its text (from 0) at offset 250 - k, one Morse code byte each,
// and the end marker 204 at offset 250 - L for a text of L characters (250 at most, so
// the marker of the longest lands at offset 0). 204 and 255 (erased) end a memory when
// reading. From MCU revision 3.83 the bytes move as checked "ER"/"EW" blocks; below it
// one at a time in the hidden command mode ("LDPR", "LDPW" read back), the caller
// entering and leaving the mode around a transfer. Every write is checked, and a memory
// is written only where it differs from what the radio holds.

#include "radio/EepromWriter.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

namespace CWMemories {

constexpr int Count = 8;
constexpr int FirstPage = 4;
constexpr int TopOffset = 250; // offset of the first character
constexpr int RowSize = 251;   // offsets 0 to 250
constexpr int MaxText = 250;

inline int Page(int i) {
    return FirstPage + i;
}
// "M3 of bank 1"
QString Name(int i);

// The bytes of one memory in text order (element k from offset 250 - k) up to and with its
// end marker, as far as they were read; `complete` when an end marker was reached or all
// 251 bytes were read.
struct Row {
    QByteArray bytes;
    bool complete = false;
};
// The text of the bytes read: decoding stops at the first 204 or 255.
QString Decode(const QByteArray& row);

// One byte a save writes.
struct ByteWrite {
    int offset;
    quint8 value;
    bool operator==(const ByteWrite&) const = default;
};
// The bytes that turn `radio` (the text the radio holds) into `text`: the code of every
// character that differs from the one at the same place (letter case ignored; every place
// beyond the end of `radio` differs), from the first character down, then the end marker.
QVector<ByteWrite> DifferentialWrite(const QString& radio, const QString& text);
// Updates `radio` (the text the radio holds) after one byte of the write of `text` has
// been confirmed.
void Confirmed(QString& radio, const QString& text, const ByteWrite& w);

// What a transfer asks and tells while it runs.
struct Progress {
    std::function<bool()> cancelled;                 // asked before every exchange
    std::function<void(const ByteWrite&)> confirmed; // after each confirmed byte (writes)
};

// Reads memory i. Blocks: the top block (offsets 192-250) first and downwards, only as
// far as the end marker; bytes: offset 250 down to the end marker (the caller has entered
// the hidden command mode). False when the line failed before the memory was read whole
// (row then holds the bytes read) or the transfer was cancelled.
bool ReadMemory(int i, bool blocks, Row& row, const Progress& progress = {});
// Writes the differential bytes of memory i through the EEPROM writer (every byte read
// back); false at the first byte the radio did not take (refused block, a read-back that
// differs) or when cancelled (`cancelled` then set). `asRead` is the memory's bytes as read
// (text order), the earlier values of the bytes it covers. `confirmed` runs once the write
// has ended, for every byte read back as written. `result` (optional) gets the writer's
// outcome: what the memory holds now.
bool WriteMemory(int i, const QVector<ByteWrite>& writes, bool blocks, const Progress& progress = {},
                 bool* cancelled = nullptr, const QByteArray& asRead = QByteArray(),
                 EepromWriter::Result* result = nullptr);

// What a Save of several memories left in the radio: the writer's result of the memory that
// failed (or of the last one written), its outcome made that of the whole Save, and what
// each memory holds.
enum class Holds { Untouched, New, Old, Part };
struct SaveResult {
    EepromWriter::Result writer;
    QVector<Holds> memories = QVector<Holds>(Count, Holds::Untouched);
    // Takes the outcome of memory i's write (memories are written in order).
    void add(int i, const EepromWriter::Result& r);
    // The memories still to write after a failure keep their earlier text.
    void notReached(int i);
};
// The Save's outcome in words, naming the memories by what they hold when it failed.
QString Describe(const SaveResult& result);

// The hidden-mode single-byte write "LDPWbbb.ooo.vvv;" (no address table: the memories
// lie outside the configuration pages).
QString FormatWriteByte(int bank, int offset, quint8 value);
// Writes one byte in the hidden mode, waits the radio's 25 ms, reads it back.
bool WriteByteChecked(int bank, int offset, quint8 value);

} // namespace CWMemories
