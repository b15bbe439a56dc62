/*
 * Hands port selection, opening and rate changes straight to the SerialPortService instance that
 * RadioLine also uses, so a change made here acts on the line of a running operation too; unlike
 * RadioLine, nothing here checks who holds it.
 */
#include "radio/RadioPort.h"

#include "radio/SerialPortService.h"

namespace {
SerialPortService& service() {
    return SerialPortService::instance();
}
} // namespace

namespace RadioPort {
QStringList PortNames() {
    return SerialPortService::PortNames();
}
QStringList PortSystemPaths() {
    return SerialPortService::PortSystemPaths();
}
QString SimulatorPortName() {
    return SerialPortService::SimulatorPortName();
}
void SetPort(const QString& pathOrName) {
    service().SetPort(pathOrName);
}
QString PortName() {
    return service().PortName();
}
QString DevicePath() {
    return service().DevicePath();
}
bool Open() {
    return service().Open();
}
void Close() {
    service().Close();
}
bool IsOpen() {
    return service().IsOpen();
}
QString LastError() {
    return service().LastError();
}
bool LineLost() {
    return service().LineLost();
}
void SetBaudRate(int baud) {
    service().SetBaudRate(baud);
}
int BaudRate() {
    return service().BaudRate();
}
bool Reset() {
    return service().Reset();
}
void OnDataAvailable(QObject* context, std::function<void()> received) {
    // `context` is the receiver, so Qt drops the connection when it is destroyed. Each call adds a
    // connection: registering twice runs the handler twice per signal.
    QObject::connect(&service(), &SerialPortService::DataAvailable, context, std::move(received));
}
} // namespace RadioPort
