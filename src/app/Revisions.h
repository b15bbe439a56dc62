#pragma once
// The MCU revisions (in hundredths, as Globals::m_dwMcuRevision holds them) from which the
// radio's firmware behaves differently. Each applies at or above its value.

#include <QString>
#include <QtGlobal>

namespace Revisions {
constexpr qint64 DspLoads = 132;          // DSP loads are refused below it
constexpr qint64 NumberedDspLoad = 137;   // the DSP load commands carry a "2" after "LDD"/"LDA"
constexpr qint64 DspDataTableFiles = 137; // an MCU file from here needs the DSP data table file too
constexpr qint64 FpfFiles = 179;          // an MCU file from here needs an FPF file too
constexpr qint64 TxGainCalibration = 245; // transmitter gain calibration offered
constexpr qint64 EepromBlocks = 383;      // "ER"/"EW" block commands instead of hidden-mode bytes
constexpr qint64 TextBuffer = 389;        // terminal text-buffer polling ("TB;")
constexpr qint64 MilliwattPC100 = 443;    // the 1 mW calibration sets power with "PC100;"
constexpr qint64 AmTransmitFilters = 455; // AM transmit filters

// A revision in hundredths as the labels and messages show it, "NN.NN" (462 gives "04.62",
// 12345 "123.45"); a negative value shows as "00.00".
inline QString Format(qint64 hundredths) {
    if (hundredths < 0)
        hundredths = 0;
    return QStringLiteral("%1.%2")
        .arg(hundredths / 100, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}
} // namespace Revisions
