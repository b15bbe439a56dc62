#pragma once
// Why the serial port could not be opened, in words a radio owner can act on: the device
// path and the system's reason (no such device, no permission, in use), added to the
// program's own "Unable to open serial port" and "Error opening serial port" boxes.

#include <QString>

namespace PortProblem {

// What stands in the way of opening devicePath, judged from the device itself and the
// system's error text `systemError` (SerialPortService::LastError()).
enum class Kind { NoPortChosen, NoSuchDevice, PermissionDenied, Busy, Other };
Kind Classify(const QString& devicePath, const QString& systemError);

// "/dev/ttyUSB0: ..." with the reason and what to do about it; one paragraph.
QString Explain(const QString& devicePath, const QString& systemError);

// `message` (kept as it stands), a blank line, then Explain() for the service's port.
QString WithReason(const QString& message);

} // namespace PortProblem
