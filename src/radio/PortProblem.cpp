#include "radio/PortProblem.h"

#include "radio/SerialPortService.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace PortProblem {

Kind Classify(const QString& devicePath, const QString& systemError) {
    // A port chosen by an empty name ends up as the device folder itself.
    if (devicePath.isEmpty() || devicePath.endsWith(QLatin1Char('/')))
        return Kind::NoPortChosen;
    const QFileInfo info(devicePath);
    if (!info.exists() || info.isDir())
        return Kind::NoSuchDevice;
    const QByteArray native = QFile::encodeName(devicePath);
    if (::access(native.constData(), R_OK | W_OK) != 0)
        return Kind::PermissionDenied;
    // The device may be opened by us, so a refusal means someone else holds it (a lock
    // file, an exclusive open, a device that says it is busy).
    const QString e = systemError.toLower();
    if (e.contains(QLatin1String("busy")) || e.contains(QLatin1String("lock")) ||
        e.contains(QLatin1String("permission")) || e.contains(QLatin1String("in use")))
        return Kind::Busy;
    return Kind::Other;
}

QString Explain(const QString& devicePath, const QString& systemError) {
    switch (Classify(devicePath, systemError)) {
    case Kind::NoPortChosen:
        return QStringLiteral(
            "No serial port is chosen. Choose the Z6's port on the \"Port\" tab, or tick the "
            "box there and type its device path.");
    case Kind::NoSuchDevice:
        return QStringLiteral("%1: no such device. Check that the radio's cable or USB serial adapter is "
                              "plugged in, or choose another port on the \"Port\" tab.")
            .arg(devicePath);
    case Kind::PermissionDenied:
        return QStringLiteral("%1: permission denied. Your user may not use serial ports: add it to the "
                              "\"dialout\" group (sudo usermod -aG dialout $USER), then log out and in "
                              "again.")
            .arg(devicePath);
    case Kind::Busy:
        return QStringLiteral("%1: the port is busy: another program is using it. Close that program, then "
                              "try again.")
            .arg(devicePath);
    case Kind::Other:
        break;
    }
    return systemError.isEmpty() ? devicePath : QStringLiteral("%1: %2").arg(devicePath, systemError);
}

QString WithReason(const QString& message) {
    const SerialPortService& port = SerialPortService::instance();
    return message + QStringLiteral("\n\n") + Explain(port.DevicePath(), port.LastError());
}

} // namespace PortProblem
