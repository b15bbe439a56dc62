#pragma once
// The MCU revisions (in hundredths, as Globals::m_dwMcuRevision holds them) from which the
// radio's firmware behaves differently. Each applies at or above its value.

#include <QtGlobal>

namespace Revisions {
constexpr qint64 DspLoads = 132;          // DSP loads are refused below it
constexpr qint64 NumberedDspLoad = 137;   // the DSP load commands carry a "2" after "LDD"/"LDA"
constexpr qint64 TxGainCalibration = 245; // transmitter gain calibration offered
constexpr qint64 EepromBlocks = 383;      // "ER"/"EW" block commands instead of hidden-mode bytes
constexpr qint64 TextBuffer = 389;        // terminal text-buffer polling ("TB;")
constexpr qint64 MilliwattPC100 = 443;    // the 1 mW calibration sets power with "PC100;"
constexpr qint64 AmTransmitFilters = 455; // AM transmit filters
} // namespace Revisions
