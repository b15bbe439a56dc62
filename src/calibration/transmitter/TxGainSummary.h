#pragma once
// Where the transmitter gain calibration keeps its summary: "Z6 Tx Gain SN " + the serial
// number in at least five digits + ".txt", in the transmitter gain folder. The wizard
// writes it and the Calibration tab shows it; neither needs a window for the name.

#include <QString>
#include <QtGlobal>

namespace TxGainSummary {
QString FileName(qint64 serialNumber);
// The summary of Globals::m_SerialNumber in Globals::m_TxGainFolderPath; empty while
// there is no folder.
QString Path();
} // namespace TxGainSummary
