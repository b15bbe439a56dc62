#pragma once
// Carries the crystal filter editor's values for one receiver into the filter cache and the
// radio, after the editor has checked them (FilterRules), through the EEPROM writer. Below
// MCU revision 3.83 every changed item is written as one EEPROM byte in the hidden command
// mode and read back; the first byte the radio does not take ends the write, and the cache
// keeps the radio's value for it, so Apply again writes what is still pending. From 3.83 the
// 42-byte filter block and the three transmit bytes go as checked "EW" blocks, each read
// back; when one fails, every block sent (the failing one included) gets its earlier bytes
// back. A block whose acknowledgement came damaged but which reads back new was taken. The
// cache holds what the radio holds afterwards. Whenever the radio's EEPROM changed, the MCU
// is reset ("LDD20000;") so that it takes the new values up, and after a complete write the
// radio is sensed again.

#include "filters/FilterRules.h"
#include "radio/EepromWriter.h"

#include <QString>

#include <functional>

namespace FilterApply {

// True when every change was written (or nothing changed) and, after a write, the radio
// answered again in its main firmware. `changed` tells whether anything differed from the
// cache. On failure `failure` says what went wrong, for the status log.
// `outcome` (when given) says what the radio holds after a write: Written, NotWritten (its
// earlier values, also when nothing was sent) or MayBePartial. A write read back whole whose
// restart was not confirmed (the radio silent after it, or the line lost before it) is
// Written and false.
bool ApplyChanges(const FilterView& view, bool& changed, QString& failure,
                  EepromWriter::Outcome* outcome = nullptr);
// The status line of a failed apply, worded by what the radio now holds: not updated (its
// earlier values, with whether a write-back was made or refused), maybe partly updated, or
// written and read back but not confirmed by the restart that takes the values up.
QString FailureLine(const QString& failure, EepromWriter::Outcome outcome);

// The MCU reset with the wait the radio needs before it answers again.
void ResetMcuAndWait();
// Told as the reset begins, so that a window can say why it waits (some six seconds).
inline std::function<void()> RestartStarting;
constexpr int ResetWaitMs = 5500;

} // namespace FilterApply
