#pragma once

// Misbehaviour of the radio's EEPROM commands on purpose, for the configuration save and restore
// tests: a block write the radio refuses, a byte that does not take a write. Each is a command
// handler for a longer prefix than the ordinary one, so it wins for just that address and hands
// every other command on.

#include "SimRadio.h"

#include <QByteArray>

// The next `times` "EW" commands for this bank and first offset are answered with `reply` and not
// written (times < 0: every one).
void refuseEepromBlock(SimRadio& radio, int bank, int offset, int times = -1, const QByteArray& reply = "?;");
// The same once the first `taken` "EW" commands for this bank and first offset have been written as
// usual: a radio that takes a block and then refuses to have it written again (a write-back).
void refuseEepromBlockAfter(SimRadio& radio, int bank, int offset, int taken, int times = -1,
                            const QByteArray& reply = "?;");
// The next `times` "EW" commands for this bank and first offset are written as usual, but their
// acknowledgement is damaged on its way back (one digit changed): the radio kept the write, the
// program cannot know it (times < 0: every one).
void damageEepromAck(SimRadio& radio, int bank, int offset, int times = -1);
// The same for "ER" reads of that block.
void refuseEepromRead(SimRadio& radio, int bank, int offset, int times = -1, const QByteArray& reply = "?;");
// "LDPW" to this byte is taken silently but leaves it as it is.
void stickEepromByte(SimRadio& radio, int bank, int offset);
// Once a command beginning with `prefix` has reached the radio (and been answered), the radio hears
// nothing more: a radio that stops answering in the middle of a transfer. With `hangUp` the line is
// cut instead, right after that answer.
void stopAnsweringAfter(SimRadio& radio, const QByteArray& prefix, bool hangUp = false);
// The next `times` commands beginning with `prefix` (times < 0: every one) are answered with
// `reply` and do nothing else: a generic refusal of one command.
void refuseCommand(SimRadio& radio, const QByteArray& prefix, int times = -1, const QByteArray& reply = "?;");
// One byte of the next `times` commands beginning with `prefix` is lost on its way to the radio
// (the byte at `position`, negative counting from the end, -2 the one before the ";"); the
// radio then handles what arrived. Every command is held until its ";" while this is in place.
void loseByteOfCommand(SimRadio& radio, const QByteArray& prefix, int times = 1, int position = -2);
