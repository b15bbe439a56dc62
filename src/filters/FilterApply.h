#pragma once
// Carries the crystal filter editor's values for one receiver into the filter cache and the
// radio, after the editor has checked them (FilterRules). Below MCU revision 3.83 every
// changed item is written at once as one EEPROM byte in the hidden command mode, and a byte
// the radio did not take is put back in the cache. From 3.83 the changes go into a copy of
// the cache, which is written as the 42-byte filter block and the three transmit bytes with
// checked "EW" commands and becomes the cache only once all four were acknowledged; a write
// that fails puts back what the radio held in the blocks already written. Whenever anything
// reached the radio, the MCU is reset ("LDD20000;") so that it takes the new values up, and
// after a complete write the radio is sensed again.

#include "filters/FilterRules.h"

#include <QString>

#include <functional>

namespace FilterApply {

// True when every change was written (or nothing changed) and, after a write, the radio
// answered again in its main firmware. `changed` tells whether anything differed from the
// cache. On failure `failure` says what went wrong, for the status log.
bool ApplyChanges(const FilterView& view, bool& changed, QString& failure);

// The MCU reset with the wait the radio needs before it answers again.
void ResetMcuAndWait();
// Told as the reset begins, so that a window can say why it waits (some six seconds).
inline std::function<void()> RestartStarting;
constexpr int ResetWaitMs = 5500;

} // namespace FilterApply
