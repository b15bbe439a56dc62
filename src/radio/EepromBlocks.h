#pragma once
// The radio's EEPROM block commands as every writer uses them (configuration save and
// restore, filters, memories, banner, macros, gain tables): read a block of up to 64
// bytes with "ER", write one with "EW", each reply checked. Needs MCU revision 3.83 or
// later (Revisions::EepromBlocks); below it only single bytes exist (PromIO). Runs on the
// UI thread on the line of the caller's radio guard.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace EepromBlocks {

// Reads count (1..64) bytes from bank/offset with "ER", up to six requests; false when
// none was answered correctly (or the line is gone).
bool ReadBlock(quint8 bank, quint8 offset, quint8 count, QByteArray& data);
// The same with up to `requests` requests; with `giveUpWhenSilent`, a radio that has not
// answered two of them is taken as not listening (a read-back must not wait out six).
bool ReadBlockTries(quint8 bank, quint8 offset, quint8 count, QByteArray& data, int requests,
                    bool giveUpWhenSilent);
// Writes one block with "EW" and checks the reply. A refused block is sent up to three
// times, one that gets no answer twice.
bool WriteBlock(quint8 bank, quint8 offset, const QByteArray& data);
// After a failed WriteBlock: one of its sends got no answer at all (the radio may have
// taken the write, or may not be listening any more).
bool LastWriteUnanswered();
// The "EW" acknowledgement: 11 characters, the command's first eight (case ignored), and
// bank + offset + count + checksum = 0 modulo 256.
bool IsEWReplyValid(const QString& command, const QString& reply);

} // namespace EepromBlocks
