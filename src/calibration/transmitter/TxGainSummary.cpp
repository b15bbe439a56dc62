#include "calibration/transmitter/TxGainSummary.h"

#include "app/Globals.h"

namespace TxGainSummary {

QString FileName(qint64 serialNumber) {
    // At least five digits, more when the number needs them.
    return QStringLiteral("Z6 Tx Gain SN ") +
           QStringLiteral("%1").arg(serialNumber, 5, 10, QLatin1Char('0')) + QStringLiteral(".txt");
}

QString Path() {
    QString folder = Globals::m_TxGainFolderPath;
    if (folder.isEmpty())
        return QString();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + FileName(Globals::m_SerialNumber);
}

} // namespace TxGainSummary
