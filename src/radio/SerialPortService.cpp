#include "radio/SerialPortService.h"

#include "app/Globals.h"

#include <QCoreApplication>
#include <QSerialPortInfo>
#include <QThread>

#include <linux/serial.h>
#include <sys/ioctl.h>

SerialPortService& SerialPortService::instance() {
    static SerialPortService* service = new SerialPortService; // lives for the whole run
    return *service;
}

SerialPortService::SerialPortService() {
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortService::DataAvailable);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortService::onError);
}

// The simulated radio's pseudo-terminal is not a system serial port; when the
// launcher provides one ($Z6_SIM_PORT) it is listed last under a fixed name so the
// port menu and the remembered port work against it as with a real adapter.
QString SerialPortService::SimulatorPortName() {
    return QStringLiteral("Z6 simulator");
}

QStringList SerialPortService::PortNames() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    if (!qEnvironmentVariable("Z6_SIM_PORT").isEmpty())
        names << SimulatorPortName();
    return names;
}

QStringList SerialPortService::PortSystemPaths() {
    QStringList paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        paths << info.systemLocation();
    const QString sim = qEnvironmentVariable("Z6_SIM_PORT");
    if (!sim.isEmpty())
        paths << sim;
    return paths;
}

void SerialPortService::SetPort(const QString& pathOrName) {
    if (m_port.isOpen())
        Close();
    if (pathOrName == SimulatorPortName())
        m_path = qEnvironmentVariable("Z6_SIM_PORT");
    else
        m_path = pathOrName.startsWith(QLatin1Char('/')) ? pathOrName : QStringLiteral("/dev/") + pathOrName;
    m_name = pathOrName;
    m_port.setPortName(m_path);
}

QString SerialPortService::PortName() const {
    return m_name;
}
QString SerialPortService::DevicePath() const {
    return m_path;
}

bool SerialPortService::Open() {
    if (m_port.isOpen())
        m_port.close();
    m_lineLost = false;
    m_lastError.clear();
    if (m_path.isEmpty()) {
        m_lastError = QStringLiteral("no port chosen");
        return false;
    }
    m_port.setBaudRate(m_baud);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_lastError = m_port.errorString();
        return false;
    }
    // DTR off as the radio expects; a pseudo-terminal refuses the ioctl, which is harmless.
    if (!m_port.setDataTerminalReady(false))
        m_port.clearError();
    RequestToSendOff();
    requestLowLatency();
    return true;
}

void SerialPortService::RequestToSendOff() {
    if (!m_port.isOpen())
        return;
    if (!m_port.setRequestToSend(false)) {
        Globals::SetStatusText(
            QStringLiteral("Could not turn RTS off on %1 (%2)").arg(m_path, m_port.errorString()), true);
        m_port.clearError();
    }
}

// USB adapters otherwise hold each reply back for up to 16 ms.
void SerialPortService::requestLowLatency() {
    const int fd = static_cast<int>(m_port.handle());
    if (fd < 0)
        return;
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) == 0) {
        ss.flags |= ASYNC_LOW_LATENCY;
        (void)::ioctl(fd, TIOCSSERIAL, &ss); // a refusal only costs latency
    }
}

void SerialPortService::Close() {
    if (m_port.isOpen())
        m_port.close();
}

bool SerialPortService::IsOpen() const {
    return m_port.isOpen();
}

bool SerialPortService::Reset() {
    if (!m_port.isOpen())
        return false;
    if (!m_port.setBaudRate(m_baud)) {
        m_lastError = m_port.errorString();
        m_port.clearError();
        return false;
    }
    return true;
}

void SerialPortService::Write(const QByteArray& data) {
    if (!m_port.isOpen() || data.isEmpty())
        return;
    m_port.write(data);
    // Hand the bytes to the driver now: the radio loops wait for replies right after.
    m_port.waitForBytesWritten(0);
}

bool SerialPortService::XmitWait(int msTimeout) {
    if (!m_port.isOpen())
        return false;
    QElapsedTimer t;
    t.start();
    while (m_port.bytesToWrite() > 0) {
        const int left = msTimeout - static_cast<int>(t.elapsed());
        if (left <= 0)
            return false;
        if (!m_port.waitForBytesWritten(qMin(left, 20)) && m_lineLost)
            return false;
    }
    return true;
}

void SerialPortService::Flush() {
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Input);
}

void SerialPortService::DrainUntilQuiet(int quietMs, int maxMs) {
    QElapsedTimer t;
    t.start();
    Flush();
    while (t.elapsed() < maxMs && WaitForData(quietMs))
        Flush();
}

QByteArray SerialPortService::LookAhead() const {
    return m_port.isOpen() ? const_cast<QSerialPort&>(m_port).peek(m_port.bytesAvailable()) : QByteArray();
}

QByteArray SerialPortService::Read(int count) {
    return m_port.isOpen() ? m_port.read(count) : QByteArray();
}

QByteArray SerialPortService::ReadAll() {
    return m_port.isOpen() ? m_port.readAll() : QByteArray();
}

qint64 SerialPortService::BytesAvailable() const {
    return m_port.isOpen() ? m_port.bytesAvailable() : 0;
}

struct WaitScope {
    WaitScope() { ++SerialPortService::s_waitDepth; }
    ~WaitScope() { --SerialPortService::s_waitDepth; }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};

bool SerialPortService::WaitForData(int msTimeout) {
    if (!m_port.isOpen())
        return false;
    const WaitScope inWait;
    const qint64 before = m_port.bytesAvailable();
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (m_port.bytesAvailable() > before)
            return true;
        if (m_lineLost)
            return false;
        const int left = msTimeout - static_cast<int>(t.elapsed());
        if (left <= 0)
            return false;
        // Returns the moment bytes arrive; the slice only bounds how long the window
        // goes without its own events.
        m_port.waitForReadyRead(qMin(left, 10));
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
}

bool SerialPortService::WaitForTerminator(char terminator, int msTimeout) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        const QByteArray data = LookAhead();
        if (!data.isEmpty() && data.endsWith(terminator))
            return true;
        const int left = msTimeout - static_cast<int>(t.elapsed());
        if (left <= 0 || !WaitForData(left))
            return !LookAhead().isEmpty() && LookAhead().endsWith(terminator);
    }
}

void SerialPortService::Pause(int ms) {
    const WaitScope inWait;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 left = ms - t.elapsed();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, 5)));
    }
}

// A cut line shows as a resource error, or as a read error when the device reports
// end of file (a pseudo-terminal whose other side went away).
void SerialPortService::onError(QSerialPort::SerialPortError e) {
    if ((e == QSerialPort::ResourceError || e == QSerialPort::ReadError) && m_port.isOpen() && !m_lineLost) {
        m_lineLost = true;
        m_lastError = m_port.errorString();
        emit LineCut();
    }
}
