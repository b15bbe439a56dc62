#pragma once
// Where the transmitter gain calibration keeps its summary: "Z6 Tx Gain SN " + the serial
// number in at least five digits + ".txt", in the transmitter gain folder. The wizard
// writes it and the Calibration tab shows it; neither needs a window for the name.
//
// The file: "Z6 Tx Gain Calibration data written on yyyy/MM/dd HH:mm:ss", "Z6 Serial
// Number nnnnn", then one line per calibrated frequency ("01900 LP 45"), each line ended
// by a line feed; the gain bytes are written as the radio sent them.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace TxGainSummary {
QString FileName(qint64 serialNumber);
// The summary of Globals::m_SerialNumber in Globals::m_TxGainFolderPath; empty while
// there is no folder.
QString Path();

QString Header1(const QDateTime& now);
QString Header2(qint64 serialNumber);
// The whole file: both headers and the lines (each already ended by a line feed), one
// byte a character.
QByteArray Content(const QDateTime& now, qint64 serialNumber, const QString& lines);

struct WriteResult {
    bool attempted = false; // false: nothing to write, or no folder
    bool written = false;
    QString path;
    QString error; // why it failed, for the message
};
// Writes `lines` (when there are any) under the serial number read afresh from the radio;
// a failed read keeps the number known before. Written whole through QSaveFile: a failure
// leaves an earlier file as it was.
WriteResult WriteFile(const QString& lines);

// The largest summary the viewer shows. The wizard writes two header lines and one short
// line per calibrated frequency, about a dozen lines and well under 1 KiB; 64 KiB leaves
// room for notes added by hand, while a file larger than that is no summary and would tie
// up the viewer and the machine's memory for nothing.
constexpr qint64 MaxViewBytes = 64 * 1024;

struct ViewText {
    enum Status { Shown, NotFound, TooLarge } status = NotFound;
    QString text;    // what the viewer shows (Shown only)
    qint64 size = 0; // the file's size in bytes (TooLarge)
};
// The file at `path` for the viewer, read in at most MaxViewBytes + 1 bytes whatever its
// size: a file that is no regular file or cannot be opened is NotFound, one larger than
// MaxViewBytes (also one that grew while being read) TooLarge.
ViewText ReadForView(const QString& path);
// The message for a TooLarge file: it names the file and its size.
QString TooLargeMessage(const QString& fileName, qint64 size);
} // namespace TxGainSummary
