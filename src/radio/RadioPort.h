#pragma once
// Choosing, opening and closing the serial port, for the Port tab and the start-up: no
// exchange with the radio goes through here (that is a held operation's line, RadioLine).
// Changing the port while an operation runs is the caller's to prevent (it takes the
// radio guard first).

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace RadioPort {
// The system's serial ports in a stable order (pseudo-terminals are not listed; a typed
// device path reaches them), as names for menus ("ttyUSB0") and as device paths.
QStringList PortNames();
QStringList PortSystemPaths();
// The name under which the simulated radio's pseudo-terminal ($Z6_SIM_PORT) is listed.
QString SimulatorPortName();

// Chooses the device by path ("/dev/ttyUSB0") or by name ("ttyUSB0"); closes first.
void SetPort(const QString& pathOrName);
QString PortName();
QString DevicePath();
bool Open();
void Close();
bool IsOpen();
QString LastError();
bool LineLost();
// Rate in bit/s (4800, 9600, 19200 or 38400), applied to an open port by Reset().
void SetBaudRate(int baud);
int BaudRate();
bool Reset();

// Calls `received` (on the UI thread, while `context` lives) whenever the radio sent
// something; what arrived is read through a held operation's line.
void OnDataAvailable(QObject* context, std::function<void()> received);
} // namespace RadioPort
