/*
 * Names, writes and reads back the text file that holds the results of a gain calibration.
 * WriteFile asks the radio for its serial number first, because both the file name from Path and
 * the second header line are built from Globals::m_SerialNumber. It reports through WriteResult,
 * and ReadForView reports through the status in ViewText, so showing messages is left to the
 * callers.
 */
#include "calibration/transmitter/TxGainSummary.h"

#include "app/Globals.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace TxGainSummary {

// Serial number 42 gives "Z6 Tx Gain SN 00042.txt"; 123456 keeps its six digits.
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

QString Header1(const QDateTime& now) {
    return QStringLiteral("Z6 Tx Gain Calibration data written on ") +
           now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString Header2(qint64 serialNumber) {
    return QStringLiteral("Z6 Serial Number ") +
           QStringLiteral("%1").arg(serialNumber, 5, 10, QLatin1Char('0'));
}

QByteArray Content(const QDateTime& now, qint64 serialNumber, const QString& lines) {
    return (Header1(now) + QLatin1Char('\n') + Header2(serialNumber) + QLatin1Char('\n') + lines).toLatin1();
}

// With no lines it returns before the radio is asked; attempted stays false, so the caller shows
// no message.
WriteResult WriteFile(const QString& lines) {
    WriteResult result;
    if (lines.isEmpty())
        return result;
    const qint64 known = Globals::m_SerialNumber;
    if (!SaveRestoreZ6Config::GetSerialNumber())
        Globals::m_SerialNumber = known; // a radio that did not answer keeps its number
    // Built after the serial number was read, since the name depends on it.
    result.path = Path();
    if (result.path.isEmpty())
        return result;
    result.attempted = true;
    // The result is not checked: a folder that could not be made shows up as a failed open.
    QDir().mkpath(QFileInfo(result.path).absolutePath());
    QSaveFile f(result.path);
    if (!f.open(QIODevice::WriteOnly)) {
        result.error = f.errorString();
        return result;
    }
    const QByteArray content = Content(QDateTime::currentDateTime(), Globals::m_SerialNumber, lines);
    if (f.write(content) != content.size() || !f.commit()) {
        result.error = f.errorString();
        f.cancelWriting();
        return result;
    }
    result.written = true;
    return result;
}

ViewText ReadForView(const QString& path) {
    ViewText view;
    // A FIFO or a device would block the open or never end: only a regular file is read.
    if (!QFileInfo(path).isFile())
        return view;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return view;
    view.size = f.size();
    if (view.size > MaxViewBytes) {
        view.status = ViewText::TooLarge;
        return view;
    }
    // The one byte beyond the limit tells a file of exactly 65536 bytes, which is shown, from one
    // that has grown past it.
    const QByteArray bytes = f.read(MaxViewBytes + 1);
    if (bytes.size() > MaxViewBytes) { // grew since its size was taken
        view.status = ViewText::TooLarge;
        // If 65000 bytes were measured and 65537 read, 65537 is reported.
        view.size = qMax<qint64>(view.size, bytes.size());
        return view;
    }
    view.status = ViewText::Shown;
    view.text = QString::fromUtf8(bytes);
    return view;
}

QString TooLargeMessage(const QString& fileName, qint64 size) {
    return QStringLiteral("ERROR: \"%1\" is %2 bytes, too large for a transmitter gain summary "
                          "(at most %3 KiB); it is not shown.")
        .arg(fileName)
        .arg(size)
        .arg(MaxViewBytes / 1024);
}

} // namespace TxGainSummary
