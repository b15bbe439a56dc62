#pragma once
// The tests' own waits on the serial port service, outside any radio operation: letting
// late bytes arrive (and the event loop run) before a test looks at what came; and the raw
// port, which nothing in the program reaches.

#include "radio/SerialPortService.h"

struct SerialPortServiceTestAccess {
    static bool WaitForData(int msTimeout) { return SerialPortService::instance().WaitForData(msTimeout); }
    static QByteArray LookAhead() { return SerialPortService::instance().LookAhead(); }
    static qint64 BytesAvailable() { return SerialPortService::instance().BytesAvailable(); }
    static void Pause(int ms) { SerialPortService::Pause(ms); }
    // Drops what arrived unread (a case's start on a line an earlier case used).
    static void Flush() { SerialPortService::instance().Flush(); }
    static QSerialPort& Port() { return SerialPortService::instance().port(); }
};
using ServiceAccess = SerialPortServiceTestAccess;
